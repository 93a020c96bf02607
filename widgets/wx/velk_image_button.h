// Owner-drawn buttons: an image button with five images, and a labelled button that draws its
// images from the current theme.
//
// A push button acts on press: the command event (wxEVT_BUTTON with the button's id) goes out when
// the left button goes down; releasing sends nothing. A toggle button flips on any button-down.
#pragma once

#include <string>

#include "widgets/core/velk_button_images.h"
#include "widgets/core/velk_button_model.h"
#include "widgets/wx/velk_embedded_window.h"

class velk_image_button : public velk_embedded_window {
  public:
    // 20 x 20, no border, named "image button".
    velk_image_button(wxWindow* parent, wxWindowID id);

    void set_image_normal(const velk_bitmap& image);
    void set_image_hover(const velk_bitmap& image);
    void set_image_pressed(const velk_bitmap& image);
    void set_image_pressed_hover(const velk_bitmap& image);
    void set_image_disabled(const velk_bitmap& image);

    void set_state(int state);
    int get_state() const { return model_.state; }
    void set_enabled(bool enabled);
    void set_toggle_mode(bool toggle) { model_.toggle_mode = toggle; }
    bool toggle_mode() const { return model_.toggle_mode; }
    void set_accept_when_disabled(bool accept) { model_.accept_when_disabled = accept; }
    bool hovering() const { return model_.hovering; }
    // The keyboard's focus on this button (F6 and the arrows), drawn as a ring inside its edge.
    void set_focus_mark(bool marked);
    bool focus_mark() const { return focus_mark_; }
    // The ring, for a derived button that draws its own frame over the images.
    void draw_focus_mark(velk_bitmap& bitmap) const;

    void draw(velk_bitmap& bitmap) override;
    bool Show(bool show = true) override;

    // The mouse steps, public so that tests and derived buttons can drive them without a pointer.
    void handle_mouse_enter();
    void handle_mouse_leave();
    void handle_left_down();
    void handle_left_up();
    void handle_other_down();

  protected:
    // Sends the command event with the button's id. Derived buttons may act first.
    virtual void send_command();
    velk_button_model model_;
    velk_button_image_set images_;

  private:
    bool focus_mark_ = false;
    void on_mouse(wxMouseEvent& event);
    void after(velk_button_model::result result);
};

class velk_button : public velk_image_button {
  public:
    velk_button(wxWindow* parent, wxWindowID id);

    // Up to 400 bytes; rebuilds the images.
    void set_label(const std::string& label);
    const std::string& label() const { return label_; }
    void set_alignment(int alignment);
    void set_normal_colors(bool normal);
    void set_toggle_mode(bool toggle);

    void theme_changed() override { rebuild_images(); }
    void button_font_changed() override { rebuild_images(); }
    void size_changed(bool bitmap_recreated) override;

    // Draws the five images for the client size from the theme and the button font. Tab buttons
    // and paging buttons draw their own.
    virtual void rebuild_images();

  protected:
    std::string label_;
    int alignment_ = 0;
    bool normal_colors_ = true;
};
