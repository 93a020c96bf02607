/*
 * Writes one fixed sample of scrollback text through two callbacks, using ANSI
 * select-graphic-rendition codes. It sends fourteen older log lines, a title, one line per colour
 * palette in each of the four palette modes, and lines with wrapping, a URL, tabs and reverse
 * video. It ends with the palette set back to mode 0.
 */
#include "tools/gallery/gallery_sample.h"

namespace {

// Entry c names the colour of code 31 + c, so the seven names follow ANSI foreground codes 31 to
// 37.
const char* const colour_names[] = {"red", "green", "yellow", "blue", "purple", "cyan", "white"};

// Wraps one code in a select-graphic-rendition sequence; for example, esc("33") gives ESC [ 33 m.
std::string esc(const std::string& code) {
    return "\x1b[" + code + "m";
}

}  // namespace

void feed_gallery_sample(const std::function<void(const std::string&)>& ansi,
                         const std::function<void(int mode)>& set_palette) {
    const char* const palette_names[] = {"default", "bright", "ZMud-style", "GMud-style"};
    // Older traffic first, so that scrolling back a few rows still shows everything below.
    for (int i = 1; i <= 14; ++i) {
        // The colours cycle through 31 + i % 7: entry 1 uses 32, entry 6 uses 37, and entry 7
        // wraps to 31.
        const std::string code = std::to_string(31 + i % 7);
        ansi(esc(code) + "Log entry " + std::to_string(i) + esc("0") + ": routine traffic on channel " +
             std::to_string(100 + i * 7) + ", nothing to report.\n");
    }
    ansi(esc("1") + esc("33") + "Quorvane widget gallery - scrollback sample" + esc("0") + "\n");
    for (int mode = 0; mode < 4; ++mode) {
        // The palette is switched before the line that shows it. Each colour is then shown normal
        // (22), bold as "B" (1) and dim as "d" (2).
        set_palette(mode);
        std::string line = esc("0") + "Palette " + std::to_string(mode) + " (" + palette_names[mode] + "): ";
        for (int c = 0; c < 7; ++c) {
            const std::string code = std::to_string(31 + c);
            line += esc("22") + esc(code) + colour_names[c] + " " + esc("1") + esc(code) + "B" + esc("2") +
                    esc(code) + "d ";
        }
        ansi(line + esc("0") + "default\n");
    }
    // Back to palette 0, so the lines after the palette rows and any later text use the default
    // palette.
    set_palette(0);
    ansi(esc("0") + "A long line that wraps at word boundaries: the freighter " + esc("36") + "Kestrel Dawn" +
         esc("0") + " drops out of hyperspace near " + esc("1") + esc("33") + "Tarsis Prime" + esc("0") +
         ", scans the belt for ore, finds iridium and platinum in three asteroids, and sets course for the"
         " starport while the crew argue about who gets the next shore leave.\n");
    ansi("Visit https://www.example.com/quorvane/news for the patch notes (or www.example.org/help).\n");
    ansi(esc("32") + "Scanner:" + esc("0") + "\tsector 12\tflux 0.44\tbodies 7\n");
    ansi(esc("31") + "ALERT" + esc("0") + " hull integrity " + esc("1") + esc("31") + "62%" + esc("0") +
         ", shields " + esc("34") + "holding" + esc("0") + ".\n");
    ansi(esc("7") + "Reverse video turns the whole background grey" + esc("0") + " until it ends.\n");
    ansi(esc("1") + esc("37") + "End of sample." + esc("0") + "\n");
}
