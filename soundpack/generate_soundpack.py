#!/usr/bin/env python3
"""Makes the test soundpack: one Ogg Vorbis file (44100 Hz; mono, or stereo for ambient sounds) per
sound name the game server sends, plus the gzip file list in the updater's format.

The names are read from server/sound_names.h. The client looks a sound up as <name>.ogg inside the
soundpack, so that is the file each name gets.

usage: generate_soundpack.py SOUND_NAMES_H OUTPUT_DIR
"""
import gzip
import hashlib
import os
import re
import subprocess
import sys
import tempfile

MANIFEST = "file_manifest_audio.txt.gz"


def sound_names(header):
    text = open(header, encoding="utf-8").read()
    return re.findall(r'inline constexpr const char\* \w+ = "([^"]+)";', text)


def make_sound(name, index, path, work):
    stereo = name.startswith("ambient/")
    wav = os.path.join(work, "sound.wav")
    frequency = 220 + 55 * index
    seconds = "0.6" if stereo else "0.25"
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-b", "16", "-c", "2" if stereo else "1", wav,
                    "synth", seconds, "sine", str(frequency), "fade", "0.01", seconds, "0.05", "vol", "0.5"],
                   check=True)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["oggenc", "-Q", "-q", "2", "-o", path, wav], check=True)


def main():
    header, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    lines = ["# Quorvane soundpack file list: hash size name"]
    with tempfile.TemporaryDirectory() as work:
        for index, name in enumerate(sound_names(header)):
            relative = name + ".ogg"
            path = os.path.join(output, relative)
            make_sound(name, index, path, work)
            data = open(path, "rb").read()
            lines.append("%s %d %s" % (hashlib.sha256(data).hexdigest(), len(data), relative))
    with gzip.open(os.path.join(output, MANIFEST), "wb") as out:
        out.write(("\n".join(lines) + "\n").encode())


if __name__ == "__main__":
    main()
