/*
 * Builds the control-change column and the tabbed display under one parent, and puts a refresher
 * between them that the main window feeds model changes through. place sets both rectangles and
 * shows the tabs, and command output is routed only to the main tab.
 */
#include "displays/wx/game_half.h"

#include "displays/wx/control_change_window.h"
#include "displays/wx/main_tabbed_display.h"

game_half::game_half(wxWindow* parent, game_model& model, game_server_port* port, game_half_links links)
    : column_(new control_change_window(parent, model, port, std::move(links.column_focus_back),
                                        std::move(links.backdrop))),
      tabs_(std::make_unique<main_tabbed_display>(parent, model, port, std::move(links.focus_back))),
      refresher_(std::make_unique<game_display_refresher>(*tabs_, *column_)) {
    tabs_->set_star_map_scale_listener(links.star_map_scale);
}

game_half::~game_half() = default;

main_scanner_window* game_half::scanner() const {
    return tabs_->scanner();
}

void game_half::place(int column_x, int column_y, int column_width, int column_height, int tabs_x, int tabs_y,
                      int tabs_width, int tabs_height) {
    column_->set_position_and_size(column_x, column_y, column_width, column_height);
    tabs_->set_rect(tabs_x, tabs_y, tabs_width, tabs_height);
    tabs_->layout();
    tabs_->show(true);
}

void game_half::backdrop_changed() {
    column_->refresh();
    tabs_->panel_parent()->refresh();
}

bool game_half::show_command_output(std::string_view tab_id, std::string_view text) {
    main_scanner_window_tab* tab = tabs_->main_tab();
    scanner_tab_state* const candidates[] = {tab != nullptr ? &tab->state() : nullptr};
    return route_command_output(candidates, tab_id, text);
}
