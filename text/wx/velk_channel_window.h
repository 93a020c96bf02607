// The tabbed channel window above the main text window: one tab per chat channel, created on
// first use and kept in name order, plus "(all)" collecting every channel.
#pragma once

#include <string>
#include <vector>

#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_tabbed_window.h"

class velk_channel_window_panel : public velk_tabbed_window_single_panel {
  public:
    velk_channel_window_panel(velk_tabbed_window* owner, const std::string& name);
    ~velk_channel_window_panel() override;
    void set_content_rect(int x, int y, int width, int height) override;
    void show_content(bool flag) override;

    velk_channel_display* display = nullptr;
};

class velk_channel_window : public velk_tabbed_window {
  public:
    explicit velk_channel_window(wxWindow* parent);

    void display_tilde_text(const char* channel, const char* text, size_t length);
    velk_channel_window_panel* find_or_create_channel(const std::string& name, bool is_all);
    bool current_following();
    void current_clear_selection();
    void current_jump_to_bottom(bool newest);
    void clear_new_text_marks();
    void refresh_all();
    void clear_tabs() override;

    velk_channel_window_panel* all_panel() const { return all_panel_; }
    // The display of the current tab, or of the default panel while there is none.
    velk_channel_display* current_display();
    // Selects the next (step 1) or previous (step -1) tab of the page shown, round the ends.
    void cycle_tab(int step);
    const std::vector<velk_channel_window_panel*>& channels() const { return channels_; }

  private:
    void highlight_unless_current(velk_channel_window_panel* panel);

    std::vector<velk_channel_window_panel*> channels_;  // sorted by name, byte order
    velk_channel_window_panel* all_panel_ = nullptr;
};
