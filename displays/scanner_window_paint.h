#pragma once
// The scanner window's own painting (its frame, the line under the status bar and the blue circle the
// displays cover) and its status bar, into bitmaps; and where the status bar and the displays go.

#include <string>

#include "widgets/core/velk_color.h"

class velk_bitmap;
class velk_glyph_set;
struct status_bar_text;

struct scanner_window_layout {
    int status_x = 1, status_y = 1, status_width = 0, status_height = 0;
    int display_x = 1, display_y = 0, display_width = 0, display_height = 0;
};

// For a window W x H and the height h of "A" in the button font: the status bar is three lines high.
scanner_window_layout compute_scanner_window_layout(int width, int height, int glyph_height);

void paint_scanner_window(velk_bitmap& bitmap, int status_bar_height, velk_color accent);

// One status line in a window `width` wide: the left text at x = 3 and the right text ending 4 pixels
// before the edge. When they do not both fit, the longer gives way: it is cut, at a character, and
// ends in "..."; the two never overlap and neither runs past the edge.
struct status_line_fit {
    std::string left, right;
    int right_x = 0;
};
status_line_fit fit_status_line(const velk_glyph_set& font, const std::string& left, const std::string& right,
                                int width);

// White texts on black; with no ship, only the game name centred on the middle line.
void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font);
