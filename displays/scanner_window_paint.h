#pragma once
// The scanner window's own painting (its frame, the line under the status bar and the blue circle the
// displays cover) and its status bar, into bitmaps; and where the status bar and the displays go.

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

// White texts on black; with no ship, only the game name centred on the middle line.
void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font);
