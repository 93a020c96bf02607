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

// For a window W x H and the height h of "A" in the button font: the status bar is `status_rows`
// lines high (three, or more when a large font splits its lines; status_bar_rows).
scanner_window_layout compute_scanner_window_layout(int width, int height, int glyph_height,
                                                    int status_rows = 3);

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

// Whether a line's two texts fit side by side in a status bar `width` wide.
bool status_line_fits(const velk_glyph_set& font, const std::string& left, const std::string& right,
                      int width);
// The rows the status bar needs: three, or more when a line's texts do not fit side by side (at a
// large display text scale): that line then takes two rows, the right text under the left one, so
// that neither is cut while a row can hold it; and one more for each extra line.
int status_bar_rows(const status_bar_text& text, const velk_glyph_set& font, int width);

// White texts on black; with no ship, only the game name centred on the middle line. The extra lines
// follow the game's, one row each: the text at the left, and a gauge as a bar at the right (a third
// of the width at most) with its numbers before it. With
// `split_lines`, a line whose texts do not fit side by side takes two rows while the bitmap has
// them (sized by status_bar_rows); otherwise the texts are cut as fit_status_line cuts them.
void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font,
                      bool split_lines = false);
