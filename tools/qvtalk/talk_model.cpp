/*
 * Keeps a game_model up to date through game_model_updates and prints a summary line after each
 * packet those updates apply. kv_pair sets the login state that is_playing reports to the model. A
 * "//map" line stores the wanted window and reads it. When sectors are missing, star_map_changed
 * re-reads the window as answers arrive and prints it once all are held or none are still queued.
 * disconnected clears the updates and any pending map.
 */
#include "tools/qvtalk/talk_model.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/star_colors.h"

namespace {

// The map window: 64 columns by 24 rows of cells.
constexpr int map_columns = 64, map_rows = 24;

// One character per cell word: blank unknown, a star's class letter, '#' dead zone, '@' flux end,
// '.' scanned space, ':' partly scanned space.
char cell_glyph(uint32_t word) {
    if (word == 0)
        return ' ';
    int content = static_cast<int>(word & 15);
    if (content >= 1 && content <= 9)
        return star_class_letter(content);
    if (content == 14)
        return '#';
    if (content == 15)
        return '@';
    return ((word >> 24) & 3) == 2 ? '.' : ':';
}

// Clamps a coordinate so that the window around it stays inside the 32-bit range.
int window_start(long long centre, int size) {
    long long start = centre - size / 2;
    if (start < INT_MIN)
        start = INT_MIN;
    if (start > static_cast<long long>(INT_MAX) - size)
        start = static_cast<long long>(INT_MAX) - size;
    return static_cast<int>(start);
}

}  // namespace

talk_model::talk_model(output print, sender send)
    : print_(std::move(print)), send_(std::move(send)), model_(this), updates_(model_, this) {}

bool talk_model::send_game_packet(const char* name, const google::protobuf::MessageLite& message) {
    // Only packets the sender accepted are counted.
    if (!send_ || !send_(name, message))
        return false;
    requests_sent_++;
    return true;
}

void talk_model::game_packet(const std::string& name, const std::string& payload) {
    // Packets the updates do not apply print nothing.
    if (!updates_.apply_packet(name.c_str(), payload.data(), payload.size()))
        return;
    print_("[model] " + name + ": " + summary() + "\n");
}

void talk_model::kv_pair(const std::string& key, const std::string& value) {
    // 0 after a disconnect, 1 after "newcreate", 2 after a "login" key of any value, 3 after
    // "logoff"; only 2 counts as playing.
    if (key == "login")
        login_state_ = 2;
    else if (key == "event" && value == "newcreate")
        login_state_ = 1;
    else if (key == "event" && value == "logoff")
        login_state_ = 3;
}

void talk_model::disconnected() {
    login_state_ = 0;
    // A map still being waited for is dropped along with the connection.
    map_wanted_ = false;
    updates_.disconnect();
    print_("[model] disconnected: " + summary() + "\n");
}

std::string talk_model::summary() const {
    char text[400];
    std::string out;
    // summary is const but reaches the model's lookups through a non-const reference.
    game_model& model = const_cast<game_model&>(model_);
    if (const DisplayShip* ship = model.ships.controlled_ship()) {
        std::snprintf(text, sizeof text, "ship %d '%s' %s, fuel %.2f", ship->ship_id, ship->display_name(),
                      ship_location_name(ship->location_type), ship->fuel / 100.0);
        out += text;
        // Coordinates appear only for these two locations; otherwise the system locator is shown,
        // cut to 40 characters.
        if (ship->location_type == SHIP_INTERSTELLAR || ship->location_type == SHIP_INSYSTEM) {
            std::snprintf(text, sizeof text, " at %.1f, %.1f u%d", ship->interstellar_x, ship->interstellar_y,
                          ship->universe);
            out += text;
        } else if (!ship->system_center_locator.empty()) {
            out += " at '" + ship->system_center_locator.substr(0, 40) + "'";
        }
    } else if (const personnel_entry_base* member = model.crew.controlled_crew()) {
        out += "crew " + std::to_string(member->crewmember_id) + " '" + member->display_name.substr(0, 40) +
               "' at " + member->location.display_text();
    } else {
        out += "nothing controlled";
    }
    std::snprintf(
        text, sizeof text,
        " | %d ships, %d crew | %d bodies | %d sectors, %d fluxes | %d starports | %lld mining blocks",
        model.ships.count(), model.crew.count(), model.bodies.count(), model.sectors.count(),
        model.fluxes.count(), model.starports.count(), model.mining.block_count());
    return out + text;
}

bool talk_model::handle_line(const std::string& line) {
    if (line.rfind("//map", 0) != 0)
        return false;
    std::istringstream words(line.substr(5));
    double x = 0, y = 0;
    int universe = 0;
    const DisplayShip* ship = model_.ships.controlled_ship();
    // Without X and Y, the map centres on the controlled ship; with no ship either, only the usage
    // is printed.
    if (!(words >> x >> y)) {
        if (!ship) {
            print_("[model] usage: //map X Y [UNIVERSE] (no ship to centre on)\n");
            return true;
        }
        x = ship->interstellar_x;
        y = ship->interstellar_y;
    }
    // After a failed X/Y read the stream stays failed, so a bare "//map" also takes the ship's
    // universe, or 1 without a ship; "//map 5 6 2" uses universe 2.
    if (!(words >> universe))
        universe = ship ? ship->universe : 1;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        print_("[model] //map needs finite coordinates\n");
        return true;
    }
    // Rounded down and clamped into int range: -3.5 becomes -4.
    x = std::fmax(std::fmin(std::floor(x), INT_MAX), INT_MIN);
    y = std::fmax(std::fmin(std::floor(y), INT_MAX), INT_MIN);
    map_x_ = static_cast<int>(x);
    map_y_ = static_cast<int>(y);
    map_universe_ = universe;
    map_wanted_ = true;
    // The rise in pending sectors across the read is how many sectors it asked for.
    const int pending_before = model_.sectors.pending_count();
    std::string picture;
    if (read_map_window(&picture)) {
        map_wanted_ = false;
        print_(picture);
        return true;
    }
    char text[200];
    std::snprintf(text, sizeof text, "[model] map around %d, %d u%d: %d sectors asked for%s\n", map_x_,
                  map_y_, map_universe_, model_.sectors.pending_count() - pending_before,
                  is_playing() ? "" : " (none: not playing)");
    print_(text);
    // When not playing, no sectors are asked for, so nothing would ever complete the map.
    if (!is_playing())
        map_wanted_ = false;
    return true;
}

void talk_model::star_map_changed() {
    // Sectors outside the universe are never answered: once every request is out, the first answer
    // shows what there is.
    std::string picture;
    if (!map_wanted_)
        return;
    // When nothing is still queued, the picture prints as it stands, with unknown cells left
    // blank.
    if (read_map_window(&picture) || model_.sectors.queued_count() == 0) {
        map_wanted_ = false;
        print_(picture);
    }
}

bool talk_model::read_map_window(std::string* picture) {
    const int left = window_start(map_x_, map_columns), bottom = window_start(map_y_, map_rows);
    bool complete = true;
    std::string rows;
    // Rows run from the highest y down, so north is up; the centre cell shows '+'.
    for (int row = map_rows - 1; row >= 0; row--) {
        std::string line = "  |";
        for (int column = 0; column < map_columns; column++) {
            const int x = left + column, y = bottom + row;
            const uint32_t word = model_.sectors.get_sector_cell(x, y, map_universe_);
            // x & ~15 is the origin of the 16-wide sector holding x: 37 gives 32, and -5 gives
            // -16.
            if (!model_.sectors.find_sector(x & ~15, y & ~15, map_universe_))
                complete = false;
            line += (x == map_x_ && y == map_y_) ? '+' : cell_glyph(word);
        }
        rows += line + "|\n";
    }
    char header[200];
    std::snprintf(header, sizeof header, "[model] map around %d, %d u%d (x %d..%d, y %d..%d, north up):\n",
                  map_x_, map_y_, map_universe_, left, left + map_columns - 1, bottom, bottom + map_rows - 1);
    *picture = header + rows;
    return complete;
}
