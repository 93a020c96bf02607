// How large the owner-drawn texts are: buttons, tabs, status lines and the control-change column
// grow with the main text. Above its default size the main font's size over that default is the
// scale, so the one size a player already changes (Ctrl+= and Ctrl+-, Bigger and Smaller Font,
// Change Font) serves every text on the screen. Below the default the scale stays 100 %: a smaller
// main text for more scrollback never makes the buttons harder to read.
//
// The fonts are process-wide (widgets/wx/velk_font.h) and so is their scale; the layouts that
// place owner-drawn rows (action buttons, the control-change column) read it through
// display_scaled.
#pragma once

// The main font's default size in points.
constexpr int default_text_font_points = 9;
constexpr int largest_display_text_scale = 400;

// The scale for a main font of `text_points`, in percent: 100 up to the default size, then
// proportional, at most largest_display_text_scale.
int display_text_scale_for(int text_points);
// The button font's size at a scale: the player's own button size, grown by the scale.
int scaled_button_points(int button_points, int scale_percent);
// `pixels` at a scale, rounded to the nearest pixel; never below `pixels`.
int scaled_pixels(int pixels, int scale_percent);

// The scale in force (100 until the main font changes).
int display_text_scale_percent();
void set_display_text_scale_percent(int percent);
// `pixels` at the scale in force.
int display_scaled(int pixels);
