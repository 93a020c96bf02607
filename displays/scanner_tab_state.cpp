/*
 * Holds one scanner tab's state apart from its windows. set_rectangle stores the rectangle and
 * calls lay_out, which computes the three areas with compute_tab_layout and then rebuilds the
 * action buttons from plan_action_buttons. Buttons are reused by index, and unused slots are
 * emptied. Every change to the list bumps buttons_generation_ so the window can mirror it. A click
 * either switches the in-system mode and rebuilds, or sends the command with this tab's id, so
 * route_command_output can hand the answer back to the tab whose id matches.
 */
#include "displays/scanner_tab_state.h"

#include <algorithm>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "displays/action_button_set.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "widgets/core/display_text_scale.h"

namespace {

// Commands and tab ids are cut to 399 bytes, and the in-system centre locator is compared on its
// first 5999 bytes only.
constexpr size_t most_command_bytes = 399;
constexpr size_t most_center_bytes = 5999;

// Process-wide: each constructed tab takes the next number, and only reset_tab_counter_for_tests
// sets it back to zero.
int next_tab_number = 0;

// substr clamps its count, so a text shorter than `most` is copied whole.
std::string bounded(std::string_view text, size_t most) {
    return std::string(text.substr(0, most));
}

// Log lines quote texts from the network; keep them short and printable.
std::string printable(std::string_view text) {
    std::string out;
    // Only the first 200 bytes are quoted, and every byte outside 32..126 becomes '?'.
    for (unsigned char c : text.substr(0, 200)) out += (c >= 32 && c < 127) ? char(c) : '?';
    return out;
}

}  // namespace

tab_layout compute_tab_layout(const tab_rect& tab, int column_width, int min_output_width) {
    tab_layout layout;
    // The scanner square's side is the tab height capped at half the width, never negative.
    // Example: an 800 x 400 tab with a 120 column gives side 400 and an output width of 280.
    int side = std::max(0, std::min(tab.height, tab.width / 2));
    // With large text the button column widens: the map gives way, down to half its size, so that
    // the answers keep a readable width.
    if (min_output_width > 0 && tab.width - side - column_width < min_output_width)
        side = std::max(side / 2, tab.width - column_width - min_output_width);
    layout.scanner = {tab.x, tab.y, side, side};
    layout.button_x = tab.x + side;
    layout.button_y = tab.y;
    layout.button_width = column_width;
    // When the side and the column together are wider than the tab, the output width is clamped at
    // zero.
    layout.output = {tab.x + side + column_width, tab.y, std::max(0, tab.width - side - column_width),
                     std::max(0, tab.height)};
    return layout;
}

bool send_game_command(game_server_port* port, std::string_view command, std::string_view tab_id) {
    // A null port fails without a log line; only a failed send is logged.
    if (!port)
        return false;
    velk_client_rpc::text_block block;
    block.set_text(std::string(command));
    if (!tab_id.empty())
        block.set_extra_info(std::string(tab_id));
    if (port->send_game_packet("command", block))
        return true;
    if (log_level >= 1)
        log_printf("Error sending command '%s', not connected.\n", printable(command).c_str());
    return false;
}

scanner_tab_state::scanner_tab_state(game_model& model, game_server_port* port)
    : model_(model), port_(port), tab_id_("tab" + std::to_string(next_tab_number++)) {}

scanner_tab_state::~scanner_tab_state() = default;

void scanner_tab_state::reset_tab_counter_for_tests() {
    next_tab_number = 0;
}

void scanner_tab_state::set_active(bool active) {
    active_ = active;
    // Null slots left by delete_action_buttons_from are skipped.
    for (auto& button : buttons_)
        if (button)
            button->shown = active;
    buttons_generation_++;
}

void scanner_tab_state::set_rectangle(const tab_rect& rect) {
    rect_ = rect;
    lay_out();
}

void scanner_tab_state::lay_out() {
    // The column width comes from the label measure, and the least output width is grown by the
    // display text scale.
    layout_ = compute_tab_layout(rect_, action_column_width(label_width_), display_scaled(min_output_width));
    rebuild_action_buttons();
}

bool scanner_tab_state::lay_out_if_buttons_stale() {
    const DisplayShip* ship = model_.ships.controlled_ship();
    if (!ship)
        return false;
    std::string_view reference;
    // The centre counts only in-system; anywhere else the reference is empty, so leaving or
    // entering a system changes it too.
    if (ship->location_type == SHIP_INSYSTEM)
        reference = std::string_view(ship->system_center_locator).substr(0, most_center_bytes);
    // When the centre and the type both changed, this call records only the centre, so the next
    // call sees the type change and lays out again.
    if (reference != last_center_) {
        last_center_ = std::string(reference);
        lay_out();
        return true;
    }
    if (ship->location_type != last_location_type_) {
        last_location_type_ = ship->location_type;
        lay_out();
        return true;
    }
    return false;
}

action_button_state* scanner_tab_state::get_or_create_action_button(int index, const std::string& label,
                                                                    const std::string& command,
                                                                    const char* tab_id, bool is_mode_toggle) {
    // Indices 0..1000 are accepted, which matches most_action_buttons.
    if (index > 1000 || index < 0) {
        if (log_level >= 1)
            log_printf("Error in main_scanner_window_tab::get_or_create_action_button(), index was %d.",
                       index);
        return nullptr;
    }
    // The list only grows here, and the new slots stay null until filled.
    if (buttons_.size() <= size_t(index))
        buttons_.resize(size_t(index) + 1);
    auto& entry = buttons_[size_t(index)];
    // An existing entry is kept and overwritten, so its rect survives until the caller sets a new
    // one.
    if (!entry)
        entry = std::make_unique<action_button_state>();
    entry->label = label;
    entry->command = bounded(command, most_command_bytes);
    entry->command_tab_id = tab_id ? bounded(tab_id, most_command_bytes) : std::string();
    entry->is_mode_toggle = is_mode_toggle;
    entry->enabled = true;
    // A new or refilled button is shown only if the tab is active.
    entry->shown = active_;
    buttons_generation_++;
    return entry.get();
}

void scanner_tab_state::delete_action_buttons_from(size_t k) {
    // Entries are reset to null but the length is kept, so the indices of earlier buttons stay
    // valid.
    for (size_t i = k; i < buttons_.size(); i++) buttons_[i].reset();
    buttons_generation_++;
}

void scanner_tab_state::rebuild_action_buttons() {
    const action_button_plan plan = plan_action_buttons(model_, use_scanners_ != 0);
    // leave_as_is keeps the current buttons and does not bump the generation.
    if (plan.leave_as_is)
        return;
    size_t used = 0;
    for (const planned_action_button& planned : plan.buttons) {
        action_button_state* button = get_or_create_action_button(
            int(used), planned.label, planned.command, planned.with_tab_id ? tab_id_.c_str() : nullptr,
            planned.is_mode_toggle);
        // The first rejected index ends the loop, and every later planned button is dropped by the
        // delete below.
        if (!button)
            break;
        // The plan's offsets and heights are at 100 %; a larger button font takes taller rows.
        button->rect = {layout_.button_x, layout_.button_y + display_scaled(planned.offset),
                        layout_.button_width, display_scaled(ACTION_BUTTON_HEIGHT)};
        used++;
    }
    delete_action_buttons_from(used);
}

void scanner_tab_state::click_action_button(size_t index) {
    if (index >= buttons_.size() || !buttons_[index])
        return;
    const action_button_state& button = *buttons_[index];
    if (!button.enabled)
        return;
    if (log_level >= 2)
        log_printf("action_button::clicked(), display '%s', cmd '%s'.\n", button.label.c_str(),
                   button.command.c_str());
    if (button.command.empty())
        return;
    if (button.is_mode_toggle) {
        // Any other toggle command leaves the mode as it was but still rebuilds when in-system.
        if (button.command == "scanmode")
            use_scanners_ = 1;
        else if (button.command == "gotomode")
            use_scanners_ = 0;
        const DisplayShip* ship = model_.ships.controlled_ship();
        // Outside a system only the mode is remembered; it takes effect at the next lay-out that
        // builds in-system buttons.
        if (ship && ship->location_type == SHIP_INSYSTEM)
            rebuild_action_buttons();  // `button` may be gone from here on
        return;
    }
    const std::string command = button.command, tab_id = button.command_tab_id;
    send_game_command(port_, command, tab_id);
}

void scanner_tab_state::clear_output() {
    if (sink_)
        sink_->clear_output();
}

void scanner_tab_state::disconnect_clear() {
    clear_output();
    // Unlike delete_action_buttons_from, this empties the list entirely.
    buttons_.clear();
    buttons_generation_++;
}

bool scanner_tab_state::take_command_output(std::string_view tab_id, std::string_view text) {
    // The match is exact and byte for byte.
    if (tab_id_ != tab_id)
        return false;
    // Without a sink the output is still claimed, so routing stops here and the text is dropped.
    if (sink_) {
        sink_->clear_output();
        sink_->show_output(text);
    }
    return true;
}

bool route_command_output(std::span<scanner_tab_state* const> tabs, std::string_view tab_id,
                          std::string_view text) {
    // The first tab whose id matches wins, and null entries are skipped.
    for (scanner_tab_state* tab : tabs) {
        if (tab != nullptr && tab->take_command_output(tab_id, text))
            return true;
    }
    if (log_level >= 1)
        log_printf(
            "Error in main_scanner_window_tab::notify_of_rx_command_output(), no tab with id '%s' found.\n",
            printable(tab_id).c_str());
    return false;
}
