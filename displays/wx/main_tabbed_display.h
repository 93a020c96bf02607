#pragma once
// The game half of the main window: a tabbed display with the "Main Window" tab (scanner window,
// action-button column, command output) and the "Starmap" tab.

#include <functional>
#include <memory>
#include <vector>

#include "displays/scanner_tab_state.h"
#include "displays/wx/main_scanner_window.h"
#include "displays/wx/newbie_flashable_button.h"
#include "widgets/wx/keyboard_region.h"
#include "widgets/wx/velk_tabbed_window.h"

class game_model;
class game_server_port;
class interstellar_scanner_display;
class main_scanner_window_tab;
class velk_ansi_display;

class action_button : public newbie_flashable_button {
  public:
    action_button(wxWindow* parent, main_scanner_window_tab* owner, size_t index);

  protected:
    void send_command() override;

  private:
    main_scanner_window_tab* owner_;
    size_t index_;
};

// The main tab's action buttons are a keyboard region while the tab is in view: the buttons shown.
class main_scanner_window_tab : public velk_tabbed_window_single_panel,
                                public command_output_sink,
                                public keyboard_region {
  public:
    main_scanner_window_tab(velk_tabbed_window* owner, const std::string& title, game_model& model,
                            game_server_port* port, std::function<void()> focus_back);
    ~main_scanner_window_tab() override;

    void set_content_rect(int x, int y, int width, int height) override;
    void show_content(bool flag) override;

    // The scanner chooses its display again and the tab lays out (buttons rebuilt).
    void update_and_lay_out();
    // After a ship moved: lays out only when the buttons are stale.
    void ship_moved();
    void clear_output() override;
    void show_output(std::string_view text) override;
    void disconnect_clear();
    void action_button_clicked(size_t index);

    main_scanner_window* scanner() const { return scanner_; }
    velk_ansi_display* output() const { return output_; }
    scanner_tab_state& state() { return state_; }
    // The wx buttons, by index, as last mirrored from the state (entries may be null).
    const std::vector<action_button*>& buttons() const { return buttons_; }

    // keyboard_region
    bool region_shown() const override;
    size_t item_count() const override { return shown_buttons().size(); }
    std::string item_words(size_t item) const override;
    wxWindow* item_window(size_t item) const override;
    void mark_item(size_t item) override;
    void press_item(size_t item) override;

  private:
    std::vector<action_button*> shown_buttons() const;
    void place();
    void mirror_buttons();

    scanner_tab_state state_;
    main_scanner_window* scanner_ = nullptr;
    velk_ansi_display* output_ = nullptr;
    std::vector<action_button*> buttons_;
};

class starmap_tab : public velk_tabbed_window_single_panel {
  public:
    starmap_tab(velk_tabbed_window* owner, const std::string& title, game_model& model,
                game_server_port* port);
    ~starmap_tab() override;
    void set_content_rect(int x, int y, int width, int height) override;
    void show_content(bool flag) override;

    interstellar_scanner_display* display() const { return display_; }

  private:
    interstellar_scanner_display* display_ = nullptr;  // free view, dragged with the mouse
};

class main_tabbed_display : public velk_tabbed_window {
  public:
    main_tabbed_display(wxWindow* parent, game_model& model, game_server_port* port,
                        std::function<void()> focus_back);

    main_scanner_window* scanner() const { return main_tab_->scanner(); }
    main_scanner_window_tab* main_tab() const { return main_tab_; }
    starmap_tab* star_map_tab() const { return starmap_tab_; }

    // The refreshes the model's changes call for.
    void update_and_lay_out() { main_tab_->update_and_lay_out(); }
    // Ships move on both maps: the follow-ship one through the scanner's update, the free one here.
    void ship_moved();
    void clear_outputs() { main_tab_->clear_output(); }
    void disconnect_clear() { main_tab_->disconnect_clear(); }
    // New sectors or fluxes, or a cleared model: both star maps render anew and repaint.
    void drop_star_map_images();
    // After a control change: the "Starmap" tab looks at where the player now is.
    void recentre_star_map_tab();
    // Every scale the player picks on either star map goes here (the character setting).
    void set_star_map_scale_listener(const std::function<void(int)>& listener);

  private:
    game_model& model_;
    main_scanner_window_tab* main_tab_ = nullptr;
    starmap_tab* starmap_tab_ = nullptr;
};
