/*
 * Keeps the scrolling list of control-change buttons: one per ship and one per crew member, each
 * crew member sorted under its home ship. rebuild reads ships and crew from the model, sorts them,
 * scrolls the controlled entry into view and calls lay_out. lay_out sets each row's position,
 * visibility, colours, enabled state and spoken words from the current window height and crew
 * locations. scroll_rows and hit_test depend on first_row_ and window_height_ as lay_out last left
 * them. click sends a control_change packet for a row's target.
 */
#include "displays/control_change_list.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "widgets/core/display_text_scale.h"

namespace {

// A ship sorts as (id, 0, 0) and a crew member as (home ship, 1, id): each ship comes right before its
// crew, and the key gives a strict order however odd the ids are.
std::tuple<int64_t, int, int64_t> order_key(const control_change_button_state& button) {
    if (button.is_ship)
        return {button.target_id, 0, 0};
    // A crew member with home ship 7 and id 3 keys as (7, 1, 3), right after ship 7's (7, 0, 0); a
    // home ship of 0 sorts ahead of every ship with a positive id.
    return {button.home_ship_id, 1, button.target_id};
}

// Why a row looks as it does: a ship without crew aboard, or a crew member aboard a ship, cannot be
// switched to, and is greyed out.
std::string state_words(const game_model& model, const control_change_button_state& button) {
    std::string words = button.is_ship ? "ship" : "crew member";
    if (!button.is_ship) {
        const personnel_entry_base* member = model.crew.find(button.target_id);
        if (member && member->aboard_ship_id != 0) {
            const DisplayShip* ship = model.ships.find(member->aboard_ship_id);
            // An unknown ship falls back to "a ship"; an unknown member gets no location words at
            // all.
            words += std::string(", aboard ") + (ship ? ship->display_name() : "a ship");
        } else if (member) {
            words += ", on foot";
        }
    }
    // Being controlled takes precedence over being greyed out, giving for example "crew member, on
    // foot, controlled" or "ship, greyed out, nobody aboard".
    if (button.normal_colors)
        words += ", controlled";
    else if (!button.enabled)
        words += button.is_ship ? ", greyed out, nobody aboard" : ", greyed out";
    return words;
}

}  // namespace

std::string control_change_spoken(const control_change_button_state& button) {
    if (button.state_words.empty())
        return button.label;
    return button.label + ", " + button.state_words;
}

bool control_change_order(const control_change_button_state& a, const control_change_button_state& b) {
    return order_key(a) < order_key(b);
}

void control_change_list::rebuild(const game_model& model) {
    buttons_.clear();
    buttons_.reserve(size_t(model.ships.count() + model.crew.count()));
    // for_each is called through non-const references, hence the casts; the callbacks only read.
    auto& ships = const_cast<ship_cache&>(model.ships);
    auto& crew = const_cast<crew_roster&>(model.crew);
    ships.for_each([this](DisplayShip* ship) {
        control_change_button_state button;
        button.is_ship = true;
        button.target_id = ship->ship_id;
        button.label = ship->display_name();
        buttons_.push_back(std::move(button));
    });
    crew.for_each([this](personnel_entry_base* member) {
        control_change_button_state button;
        button.target_id = member->crewmember_id;
        button.home_ship_id = member->home_ship_id;
        button.label = member->display_name;
        buttons_.push_back(std::move(button));
    });
    // A stable sort keeps insertion order among equal keys, which arise only from repeated ids.
    std::stable_sort(buttons_.begin(), buttons_.end(), control_change_order);

    // Bring the controlled button into view.
    for (size_t i = 0; i < buttons_.size(); i++) {
        const auto& button = buttons_[i];
        const bool controlled = button.is_ship ? button.target_id == model.ships.controlled_ship_id()
                                               : button.target_id == model.crew.controlled_crew_id();
        // An id of 0 never counts as controlled.
        if (!controlled || button.target_id == 0)
            continue;
        const int row = int(i);
        // With 5 visible rows, first_row_ 0 and the controlled entry at row 8, first_row_ becomes
        // 4, showing rows 4 to 8.
        if (row < first_row_)
            first_row_ = row;
        else if (row >= first_row_ + visible_rows())
            first_row_ = row - visible_rows() + 1;
        break;
    }
    lay_out(model, window_height_);
}

int control_change_list::row_height() {
    return display_scaled(base_row_height);
}

int control_change_list::visible_rows() const {
    // At least one row counts as visible even when the window is shorter than a row.
    return std::max(1, window_height_ / row_height());
}

void control_change_list::clamp_scroll() {
    // The largest first row puts the last button at the bottom: 12 buttons and 5 visible rows give
    // 7.
    const int most = std::max(0, int(buttons_.size()) - visible_rows());
    first_row_ = std::clamp(first_row_, 0, most);
}

bool control_change_list::scroll_rows(int rows) {
    const int before = first_row_;
    first_row_ += rows;
    clamp_scroll();
    // Returns false when clamping leaves the scroll where it was, for example when scrolling up
    // while already at the top.
    if (first_row_ == before)
        return false;
    for (size_t i = 0; i < buttons_.size(); i++) {
        auto& button = buttons_[i];
        button.y = (int(i) - first_row_) * row_height();
        // Only positions and visibility change here. A row is shown when it fits wholly in the
        // window, or, when the window is shorter than a row, only the row at y = 0.
        button.shown = button.y >= 0 && button.y + row_height() <= std::max(window_height_, row_height());
    }
    return true;
}

void control_change_list::lay_out(const game_model& model, int window_height) {
    window_height_ = std::max(0, window_height);
    clamp_scroll();
    std::unordered_set<int32_t> ships_with_crew_aboard;
    // Collecting the ships with crew aboard first means each ship row needs only a set lookup.
    const_cast<crew_roster&>(model.crew).for_each([&](personnel_entry_base* member) {
        if (member->aboard_ship_id != 0)
            ships_with_crew_aboard.insert(member->aboard_ship_id);
    });
    for (size_t i = 0; i < buttons_.size(); i++) {
        auto& button = buttons_[i];
        const bool indented = !button.is_ship && button.home_ship_id != 0;
        button.x = indented ? display_scaled(16) : 0;
        // Crew rows under a home ship are indented by 16 scaled px and narrowed by the same
        // amount, so every row ends at the same right edge.
        button.width = display_scaled(120) - button.x;
        button.height = row_height();
        button.y = (int(i) - first_row_) * row_height();
        button.shown = button.y >= 0 && button.y + row_height() <= std::max(window_height_, row_height());
        if (button.is_ship) {
            button.normal_colors =
                button.target_id != 0 && button.target_id == model.ships.controlled_ship_id();
            if (!button.normal_colors)
                button.enabled = ships_with_crew_aboard.count(button.target_id) != 0;
        } else {
            button.normal_colors =
                button.target_id != 0 && button.target_id == model.crew.controlled_crew_id();
            if (!button.normal_colors) {
                const personnel_entry_base* member = model.crew.find(button.target_id);
                button.enabled = member && member->aboard_ship_id == 0;
            }
        }
        if (button.normal_colors)
            button.enabled = true;
        button.marked = button.normal_colors;
        button.state_words = state_words(model, button);
    }
}

int control_change_list::hit_test(int x, int y) const {
    if (y < 0)
        return -1;
    // With a row height of 20 and first_row_ 3, y = 45 gives row 5.
    const size_t row = size_t(first_row_) + size_t(y / row_height());
    if (row >= buttons_.size())
        return -1;
    const auto& button = buttons_[row];
    // x must fall inside the row's own span, which for an indented row starts at its indent.
    const bool inside = button.shown && x >= button.x && x < button.x + button.width;
    return inside ? int(row) : -1;
}

bool control_change_list::click(size_t index, game_server_port* port) const {
    if (index >= buttons_.size())
        return false;
    const auto& button = buttons_[index];
    if (log_level >= 2)
        log_printf("control_change_button::clicked(), display '%s'.\n", button.label.c_str());
    qvclient_rpc::control_context_data message;
    // The packet carries the target id as ship_index or as crew_index, depending on the row's
    // kind.
    if (button.is_ship)
        message.set_ship_index(button.target_id);
    else
        message.set_crew_index(button.target_id);
    // Returns true only when there is a port and the send succeeds; otherwise it logs at level 1
    // and returns false.
    if (port && port->send_game_packet("control_change", message))
        return true;
    if (log_level >= 1)
        log_printf("Error sending control_change, not connected.\n");
    return false;
}
