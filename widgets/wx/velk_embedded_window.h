// The base of every owner-drawn child window.
//
// The window draws into its own off-screen velk_bitmap in draw() and the paint event copies it to
// the screen (only the bands the drawing changed; widgets/wx/velk_screen_image.h). The window is a
// velk_widget_listener, so font, theme, style and tooltip broadcasts reach it.
#pragma once

#include <string>

#include <wx/window.h>

#include "widgets/core/velk_accessible_role.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_widget_registry.h"
#include "widgets/wx/velk_screen_image.h"

class velk_embedded_window : public wxWindow, public velk_widget_listener {
  public:
    velk_embedded_window(wxWindow* parent, wxWindowID id, const wxString& name,
                         const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = 0);
    ~velk_embedded_window() override;

    // Called after every resize, with whether the backing bitmap was recreated.
    virtual void size_changed(bool bitmap_recreated) {}
    // Paint the window's content into the backing bitmap.
    virtual void draw(velk_bitmap& bitmap) {}
    virtual void button_font_changed() {}
    virtual void theme_changed() {}
    virtual void text_font_changed() {}
    virtual void style_changed() {}
    // Both clamp to at least 1 x 1, recreate the bitmap when the size differs, move the window and
    // call size_changed.
    virtual void set_size(int width, int height);
    virtual void set_position_and_size(int x, int y, int width, int height);
    // size_changed(true).
    virtual void relayout();

    // Asks for a repaint of the whole window; every widget calls it after a change.
    void refresh() { Refresh(false); }
    // Any asked-for repaint draws the content anew. A repaint the toolkit starts on its own (a parent
    // or sibling repainted, the window uncovered) only copies the last drawing to the screen: under GTK
    // every child change repaints the windows under it too.
    void Refresh(bool erase_background = true, const wxRect* rect = nullptr) override;

    // Empty text or none removes it; shown only while tooltips are on and the window allows them.
    void set_tooltip(const std::wstring& text);
    void set_tooltip_allowed(bool allowed);
    const std::wstring& tooltip_text() const { return tooltip_text_; }

    // What a screen reader announces for the window. Until set, the toolkit sees a bare drawing area.
    void set_accessible(velk_accessible_role role, const std::string& name);
    void set_accessible_name(const std::string& name);
    void set_accessible_description(const std::string& description);
    velk_accessible_role accessible_role() const { return accessible_role_; }
    const std::string& accessible_name() const { return accessible_name_; }

    velk_bitmap& backing_bitmap() { return backing_bitmap_; }
    // Runs draw() into the backing bitmap without touching the screen (screenshots, tests).
    const velk_bitmap& render();
    // Strips converted by the last paint, for checking that unchanged windows convert nothing.
    int strips_converted_last_paint() const { return screen_.strips_converted_last_paint(); }

    kind_t listener_kind() const override { return embedded_window; }
    void on_button_font_changed() override { button_font_changed(); }
    void on_text_font_changed() override { text_font_changed(); }
    void on_theme_changed() override { theme_changed(); }
    void on_style_changed() override { style_changed(); }
    void on_tooltips_changed() override { apply_tooltip(); }

  protected:
    // Recreates the backing bitmap when the size differs; true when it did.
    bool ensure_bitmap_size(int width, int height);

  private:
    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void on_show(wxShowEvent& event);
    void apply_tooltip();
    void expose_accessible();

    velk_bitmap backing_bitmap_{1, 1};
    velk_screen_image screen_;
    std::wstring tooltip_text_;
    velk_accessible_role accessible_role_ = velk_accessible_role::panel;
    std::string accessible_name_;
    std::string accessible_description_;
    bool accessible_set_ = false;
    bool tooltip_allowed_ = true;
    bool in_set_size_ = false;
    bool drawing_current_ = false;  // the backing bitmap shows the window as draw() would now
};
