// A toolkit font with its glyph cache, and the two process-wide fonts.
//
// The glyphs (widgets/core/velk_glyph_set.h) are rendered once per font change with the toolkit,
// white on black; text drawing then copies them and never calls the toolkit's text renderer. A
// velk_font is a velk_glyph_set, so it can be handed straight to velk_bitmap::draw_text.
#pragma once

#include <wx/font.h>

#include "widgets/core/velk_glyph_set.h"

class velk_font : public wxFont, public velk_glyph_set {
  public:
    // Point size 9, teletype family, normal style and weight, no underline, no face name.
    velk_font();
    explicit velk_font(const wxFont& font);

    // Renders every glyph 32 to 126 from the toolkit font.
    void rebuild_glyphs();
    // Copies a font (the font chooser's result) and rebuilds.
    void copy_font(const wxFont& font);
    // Changes the point size and rebuilds; false when the size was already that.
    bool change_point_size(int points);

  protected:
    // A character beyond ASCII, drawn by the toolkit on demand; false when no font on the system
    // has it (the glyph set then draws its box).
    bool render_glyph(uint32_t code_point, velk_bitmap* out) const override;
};

// Created on first use (the toolkit must be running).
velk_font* get_button_font();
velk_font* get_text_font();

// No-op when unchanged; otherwise resize, rebuild and broadcast the matching font change. The
// button font is drawn at the player's size grown by the display text scale, which follows the
// main font (widgets/core/display_text_scale.h): a change of the main font may change it too.
void set_text_font_size(int points);
void set_button_font_size(int points);
int get_text_font_size();
// The button font's size as the player chose it (before the display text scale).
int get_button_font_size();
// Copy the font, rebuild and broadcast.
void set_text_font(const wxFont& font);
void set_button_font(const wxFont& font);
// The button font at the size the player chose: what the configuration keeps and the chooser shows.
wxFont button_font_as_chosen();
// Stores the line-spacing adjustment on the text font and broadcasts text-font-changed.
void set_compact(int compact);

// Deletes both fonts (they are made again on next use), for tests and shutdown.
void velk_fonts_reset();
