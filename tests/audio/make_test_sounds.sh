#!/bin/sh
# Test sounds for the decoder and the soundpack: made with sox and oggenc at build time.
set -e
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make() {  # name rate channels seconds
    sox -q -n -r "$2" -b 16 -c "$3" "$work/s.wav" synth "$4" sine 440 vol 0.5
    oggenc -Q -o "$out/$1.ogg" "$work/s.wav"
}
make mono 44100 1 0.5
make stereo 44100 2 0.5
make other_stereo 44100 2 0.2
make rate22050 22050 1 0.5
make long_stereo 44100 2 10.5
# A damaged file: the headers survive, the audio pages are overwritten with noise.
cp "$out/stereo.ogg" "$out/damaged.ogg"
size=$(stat -c %s "$out/damaged.ogg")
dd if=/dev/urandom of="$out/damaged.ogg" bs=1 seek=$((size / 2)) count=$((size / 2)) conv=notrunc status=none
head -c 3000 "$out/stereo.ogg" > "$out/truncated.ogg"
printf 'not an ogg file at all' > "$out/garbage.ogg"
