// The widget gallery's own windows: buttons in every theme and state, labels, background styles and
// a board of drawing primitives.
#pragma once

#include <string>

#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_image_button.h"

// A labelled button that keeps one theme (not the current one) and shows a fixed state.
class gallery_button : public velk_button {
  public:
    gallery_button(wxWindow* parent, int theme_index, int state, bool hovering, bool toggle,
                   bool normal_colors);
    void rebuild_images() override;

  private:
    int theme_index_;
};

// Text in the button font, left-aligned on black.
class gallery_label : public velk_embedded_window {
  public:
    gallery_label(wxWindow* parent, const std::string& text, velk_color color = velk_color(255, 255, 255));
    void draw(velk_bitmap& bitmap) override;

  private:
    std::string text_;
    velk_color color_;
};

// One background style in one colour theme, with its name written on it.
class gallery_background : public velk_embedded_window {
  public:
    gallery_background(wxWindow* parent, int theme_index, int style, const std::string& caption);
    void draw(velk_bitmap& bitmap) override;

  private:
    int theme_index_;
    int style_;
    std::string caption_;
};

// Gradients, circles, lines, frames, outlines, additive pixels and text on one board.
class gallery_primitives : public velk_embedded_window {
  public:
    explicit gallery_primitives(wxWindow* parent);
    void draw(velk_bitmap& bitmap) override;
};

// A plain patch of one colour.
class gallery_swatch : public velk_embedded_window {
  public:
    gallery_swatch(wxWindow* parent, velk_color color)
        : velk_embedded_window(parent, wxID_ANY, "gallery swatch"), color_(color) {}
    void draw(velk_bitmap& bitmap) override {
        bitmap.Clear(color_);
        bitmap.draw_outline(velk_color(255, 255, 255));
    }

  private:
    velk_color color_;
};
