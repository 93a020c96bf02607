// The long coloured sample the gallery feeds to its scrollback: every palette, long wrapped lines,
// a URL, tabs and tilde codes.
#pragma once

#include <functional>
#include <string>

// Calls `ansi` with ANSI-coded text pieces and `set_palette` between the palettes, in order.
void feed_gallery_sample(const std::function<void(const std::string&)>& ansi,
                         const std::function<void(int mode)>& set_palette);
