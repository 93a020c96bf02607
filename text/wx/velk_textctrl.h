// The owner-drawn, read-only scrollback window. All state lives in velk_textctrl_model; this class
// feeds it toolkit events (size, font, mouse, scroll bar, capture) and paints it through
// velk_text_renderer into the backing bitmap. Create it with a parent, then add text.
#pragma once

#include <string>

#include <wx/scrolbar.h>
#include <wx/timer.h>

#include "text/scrollback_accessible_text.h"
#include "text/velk_text_renderer.h"
#include "text/velk_textctrl_model.h"
#include "widgets/core/repaint_pacer.h"
#include "widgets/wx/velk_embedded_window.h"

class velk_textctrl : public velk_embedded_window, public velk_textctrl_host {
  public:
    velk_textctrl(wxWindow* parent, wxWindowID id, const wxString& name,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~velk_textctrl() override;

    velk_textctrl_model& model() { return model_; }
    const velk_textctrl_model& model() const { return model_; }

    void add_text(const char* text) { model_.add_text(text); }
    void set_colors(velk_color text_color, velk_color background) {
        model_.set_colors(text_color, background);
    }
    // Text arrived: repaints paced by repaint_pacer, so that a flood of text is drawn about 30 times a
    // second and a line after a quiet spell at once.
    static constexpr int new_text_spacing_ms = 33;
    void refresh_for_new_text();
    void clear_text() {
        model_.clear_text();
        refresh();
    }
    void scroll_by_lines(int delta) { model_.scroll_by_lines(delta); }
    void scroll_up(int n) { model_.scroll_up(n); }
    void scroll_down(int n) { model_.scroll_down(n); }
    void page_up() { model_.page_up(); }
    void page_down() { model_.page_down(); }
    void freeze_scrollback() { model_.freeze_scrollback(); }
    void jump_to_bottom() { model_.jump_to_bottom(); }
    int get_scroll_lock_state() const { return model_.get_scroll_lock_state(); }
    void set_scrollbar_shown(bool shown);
    bool scrollbar_shown() const { return scrollbar_shown_; }
    void set_border_style(const velk_border_style& style) { model_.set_border_style(style); }
    void clear_border_style() { model_.clear_border_style(); }
    void flash() { model_.flashes().blink_border(); }
    void parse_colorflash(const char* text) { model_.flashes().parse_colorflash(text); }
    bool copy_selection_to_clipboard() const { return model_.selection().copy_to_clipboard(); }
    wxScrollBar* scroll_bar() { return scroll_bar_; }
    // The text as a screen reader reads it.
    accessible_text& reader_text() { return accessible_.text(); }

    // velk_embedded_window
    void size_changed(bool bitmap_recreated) override;
    void draw(velk_bitmap& bitmap) override;
    void text_font_changed() override;
    void style_changed() override;

    // velk_textctrl_host
    void request_refresh() override { refresh(); }
    void scrollbar_changed(int range, int thumb, int position) override;
    void capture_mouse() override;
    void release_mouse() override;

  protected:
    wxSize DoGetBestSize() const override;

  private:
    void on_mouse(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_scroll(wxScrollEvent& event);
    void on_key(wxKeyEvent& event);
    void on_new_text_timer(wxTimerEvent& event);
    int scrollbar_width() const;
    bool scrollbar_fits(const wxSize& client) const;

    velk_textctrl_model model_;
    // What a screen reader reads of the window, synced at each repaint.
    scrollback_accessible_text accessible_{model_};
    velk_text_renderer renderer_;
    wxScrollBar* scroll_bar_ = nullptr;
    bool scrollbar_shown_ = true;
    int wheel_rotation_ = 0;
    wxTimer new_text_timer_;
    repaint_pacer new_text_pacer_{new_text_spacing_ms};
};
