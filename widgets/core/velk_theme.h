// Button colour themes, background colour themes and background styles.
//
// Both sets are built-in constant tables; the current theme of each is process-wide. Changing the
// button theme notifies every registered widget (widgets/core/velk_widget_registry.h).
#pragma once

#include "widgets/core/velk_color.h"

class velk_bitmap;

// Slot numbers of a button theme's 21 colours.
enum velk_theme_slot : int {
    theme_accent = 0,
    theme_normal_fill = 1,
    theme_normal_label = 2,
    theme_hover_outline = 3,
    theme_hover_fill = 4,
    theme_hover_label = 5,
    theme_alt_normal_fill = 6,
    theme_alt_normal_label = 7,
    theme_alt_hover_outline = 8,
    theme_alt_hover_fill = 9,
    theme_alt_hover_label = 10,
    theme_push_pressed_hover_outline = 11,
    theme_push_pressed_fill = 12,
    theme_push_pressed_label = 13,
    theme_toggle_pressed_fill = 14,
    theme_toggle_pressed_label = 15,
    theme_toggle_pressed_hover_outline = 16,
    theme_toggle_pressed_hover_fill = 17,
    theme_toggle_pressed_hover_label = 18,
    theme_disabled_fill = 19,
    theme_disabled_label = 20,
    theme_slot_count = 21,
};

struct velk_button_theme {
    velk_color colors[theme_slot_count];
    int index = 0;
    const char* name = "";
    // Every button framed two pixels wide in its label's colour, whatever its state: for players
    // who cannot find a button's edge by its shading.
    bool strong_borders = false;
};

// The background styles, the values of the configuration key theme_bg_setting.
enum velk_background_style : int {
    background_none = 0,
    background_solid = 1,
    background_maze1 = 2,
    background_maze2 = 3,
    background_bubbles = 4,
    background_maze3 = 5,
};

struct velk_background_theme {
    velk_color a;
    velk_color b;
    velk_color c;
    int style = 0;  // the style in force; kept when the colour theme changes
    int index = 0;
    const char* name = "";
};

// The nine theme indices in table order, and their number.
constexpr int velk_theme_count = 9;
extern const int velk_theme_indices[velk_theme_count];
// The high-contrast theme for low vision (white and yellow on black, strong borders), both a button
// and a background theme, outside the nine colour themes of the menus' radio groups.
constexpr int velk_high_contrast_theme = 100;

// Button themes. The tables are made on first use with grey (90) current.
const velk_button_theme& get_button_theme();
// The table entry for an index, or null when there is none.
const velk_button_theme* find_button_theme(int index);
// Selects a theme; an unknown index is logged and selects grey. Broadcasts theme_changed when the
// current theme changed.
void set_button_theme_color(int index);

// Background themes. Made on first use with grey (90) current.
const velk_background_theme& get_background_theme();
const velk_background_theme* find_background_theme(int index);
// Selects the colours, keeping the style; an unknown index is logged and selects blue.
void set_background_theme_color(int index);
void set_background_style(int style);
// Fills a bitmap with the current style and colours. The same on every redraw and every size.
void draw_background(velk_bitmap& bitmap);
// The same for an explicit theme and style (the gallery draws every style side by side).
void draw_background(velk_bitmap& bitmap, const velk_background_theme& theme, int style);

// The label colours of the tabs behind the selected one, drawn on the theme's toggle-pressed fill: a
// tab with new text is marked in a red that stays readable on that fill (at least readable_contrast),
// the others in a quiet grey (the pressed label where borders are strong).
struct tab_behind_labels {
    velk_color marked;
    velk_color other;
};
tab_behind_labels tab_labels_behind(const velk_button_theme& theme);

// Back to the start state (grey button theme, grey background, style 0), for tests.
void velk_themes_reset_for_tests();
