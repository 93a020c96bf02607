#pragma once
// The scanner window of the "Main Window" tab: a three-line status bar over whichever game display the
// player's situation calls for (displays/scanner_display_choice.h), framed in the theme's accent.

#include <functional>
#include <vector>

#include "displays/scanner_display_choice.h"
#include "widgets/wx/velk_embedded_window.h"

class game_model;

class main_scanner_status_bar : public velk_embedded_window {
  public:
    main_scanner_status_bar(wxWindow* parent, const wxString& name, const game_model& model);
    void draw(velk_bitmap& bitmap) override;
    void button_font_changed() override { refresh(); }

  private:
    const game_model& model_;
};

class main_scanner_window : public velk_embedded_window {
  public:
    // focus_back: gives the keyboard focus to the main input line.
    main_scanner_window(wxWindow* parent, const wxString& name, game_model& model,
                        std::function<void()> focus_back);

    // Refreshes the status bar and shows the display for the current situation.
    void update();
    void disconnect_clear();
    scanner_display shown_display() const { return shown_; }
    // The map-size commands; they change the scale of what is shown, not the window.
    void zoom_in();
    void zoom_out();
    void set_pixels_per_ly(int pixels_per_ly) { pixels_per_ly_ = pixels_per_ly; }
    int pixels_per_ly() const { return pixels_per_ly_; }

    void draw(velk_bitmap& bitmap) override;
    void size_changed(bool bitmap_recreated) override;
    void button_font_changed() override { size_changed(false); }
    void theme_changed() override { refresh(); }

    main_scanner_status_bar* status_bar() const { return status_bar_; }
    velk_embedded_window* display(scanner_display which) const;

  private:
    void on_focus(wxFocusEvent& event);
    int status_bar_height() const;

    game_model& model_;
    std::function<void()> focus_back_;
    main_scanner_status_bar* status_bar_ = nullptr;
    // In the order of scanner_display after `none`.
    std::vector<velk_embedded_window*> displays_;
    scanner_display shown_ = scanner_display::none;
    int pixels_per_ly_ = 41;
};
