/*
 * Applies the server's crew messages to a roster keyed by crew member id, which holds owned
 * personnel_entry_base pointers, and to a separate map of starport camera positions per member. A
 * crew list adds new members up to the roster limit, evicting members it no longer names when they
 * do not fit. A position update only changes members already present. The controlled id comes from
 * crew lists, position updates or control changes, and clear deletes every entry before emptying
 * the map.
 */
#include "game/crew_roster.h"

#include <unordered_set>
#include <vector>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/model_limits.h"
#include "game/ship_cache.h"

std::string capitalize_name(const std::string& name) {
    std::string out = name;
    size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            i++;
        } else if (c == '~') {
            // A tilde skips itself and the following code character, so "~3bob" becomes "~3Bob". A
            // trailing tilde moves i past the end, which the check below handles.
            i += 2;
        } else {
            break;
        }
    }
    // An empty name, or one made only of blanks and codes, comes back unchanged.
    if (i < out.size() && out[i] >= 'a' && out[i] <= 'z')
        out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return out;
}

void crew_roster::log_position(const char* method, const qvclient_rpc::crewmember_data& data) {
    if (log_level < 2)
        return;
    if (!data.starport_location().empty())
        log_printf("%s() crewmember %d, on starport '%s', room %d\n", method, data.crewmember_id(),
                   data.starport_location().c_str(), data.room());
    else
        log_printf("%s() crewmember %d, aboard ship %d\n", method, data.crewmember_id(),
                   data.aboard_ship_id());
}

void crew_roster::take_position(personnel_entry_base* member, const qvclient_rpc::crewmember_data& data) {
    member->home_ship_id = data.home_ship_id();
    member->aboard_ship_id = data.aboard_ship_id();
    // An empty starport text keeps whatever location the member had before.
    if (!data.starport_location().empty())
        member->location.parse(data.starport_location().c_str());
    member->room = data.room();
}

void crew_roster::apply_crew_list(const qvclient_rpc::crewmember_data_list& message) {
    if (log_level >= 2)
        log_printf("update_crewmember_list() - got %d crewmembers\n", message.crewmembers_size());
    // The entries before the first bad one.
    int usable = 0;
    while (usable < message.crewmembers_size() && message.crewmembers(usable).crewmember_id() != 0) usable++;
    // A list names the player's crew: when its new members do not fit, the members it no longer
    // names (except the controlled one) give their places to them.
    std::unordered_set<int32_t> listed;
    // Counts ids that are new to this list, since a duplicate fails insert, and also absent from
    // the roster.
    int arriving = 0;
    for (int i = 0; i < usable; i++)
        if (listed.insert(message.crewmembers(i).crewmember_id()).second &&
            !find(message.crewmembers(i).crewmember_id()))
            arriving++;
    // Every unlisted member except the controlled one goes, not just enough to make room. For
    // example, with a limit of 10, 9 held and 3 arriving, all unlisted members are removed.
    if (roster_.count() + arriving > most_crew_) {
        std::vector<int32_t> unlisted;
        roster_.for_each([&](int32_t id, void*) {
            if (!listed.count(id) && id != controlled_crew_id_)
                unlisted.push_back(id);
        });
        for (int32_t id : unlisted) {
            // The roster holds raw pointers, so removing an entry must be followed by deleting it.
            // Its camera position goes with it.
            delete static_cast<personnel_entry_base*>(roster_.remove(id));
            view_positions_.erase(id);
        }
        if (!unlisted.empty() && log_level >= 1)
            log_printf(
                "Warning in update_crewmember_list(), %d crewmembers not in the list dropped to make room.\n",
                int(unlisted.size()));
    }
    int skipped = 0;
    std::vector<int32_t> added;
    for (int i = 0; i < usable; i++) {
        const qvclient_rpc::crewmember_data& data = message.crewmembers(i);
        personnel_entry_base* member = find(data.crewmember_id());
        if (!member) {
            // The controlled member always gets a place: one this list added before gives it up.
            if (roster_.count() >= most_crew_ && data.is_controlled() != 0 && !added.empty()) {
                delete static_cast<personnel_entry_base*>(roster_.remove(added.back()));
                added.pop_back();
                skipped++;
            }
            if (roster_.count() >= most_crew_) {
                skipped++;
                continue;
            }
            member = new personnel_entry_base();
            member->crewmember_id = data.crewmember_id();
            member->first_name = cut_name(data.first_name());
            member->last_name = cut_name(data.last_name());
            member->display_name =
                capitalize_name(member->first_name) + " " + capitalize_name(member->last_name);
            roster_.store(member, member->crewmember_id);
            // Remembered so that a later controlled member can take this place.
            added.push_back(member->crewmember_id);
        }
        // A list without a controlled entry leaves the previous controlled id in place.
        if (data.is_controlled() != 0)
            controlled_crew_id_ = member->crewmember_id;
        log_position("set_crewmember_position_data", data);
        // Names are set only on creation; for an existing member only the position fields are
        // refreshed.
        take_position(member, data);
    }
    if (usable < message.crewmembers_size() && log_level >= 1)
        log_printf("Error in update_crewmember_list(), received bad crewmember data.\n");
    if (skipped > 0 && log_level >= 1)
        log_printf("Error in update_crewmember_list(), already %d crew; %d new crewmembers skipped.\n",
                   most_crew_, skipped);
}

void crew_roster::apply_crew_pos(const qvclient_rpc::crewmember_data& data) {
    if (data.crewmember_id() == 0) {
        if (log_level >= 1)
            log_printf("Error in update_crewmember_position(), received bad crewmember data.\n");
        return;
    }
    personnel_entry_base* member = find(data.crewmember_id());
    if (!member) {
        if (log_level >= 1)
            log_printf("Error in update_crewmember_position(), no crewmember with id %d.\n",
                       data.crewmember_id());
        return;
    }
    log_position("update_crewmember_position_data", data);
    if (data.is_controlled() != 0)
        controlled_crew_id_ = member->crewmember_id;
    // Computed before take_position overwrites aboard_ship_id. Stepping off a ship drops the
    // camera position, so the next get_or_create_view_position starts at its given coordinates.
    const bool left_ship = member->aboard_ship_id != 0 && data.aboard_ship_id() == 0;
    take_position(member, data);
    if (left_ship)
        view_positions_.erase(member->crewmember_id);
}

control_change_result crew_roster::apply_control_change(const qvclient_rpc::control_context_data& message,
                                                        ship_cache& ships) {
    control_change_result result;
    // Both comparisons happen before the overwrite. Repeating the current ids therefore reports
    // two false values.
    result.crew_changed = controlled_crew_id_ != message.crew_index();
    result.ship_changed = ships.controlled_ship_id() != message.ship_index();
    controlled_crew_id_ = message.crew_index();
    ships.set_controlled_ship_id(message.ship_index());
    return result;
}

crew_view_position* crew_roster::view_position(int32_t id) {
    auto found = view_positions_.find(id);
    return found == view_positions_.end() ? nullptr : &found->second;
}

crew_view_position& crew_roster::get_or_create_view_position(int32_t id, double x, double y) {
    // try_emplace leaves an existing position untouched, so x and y are used only when the entry
    // is missing.
    return view_positions_.try_emplace(id, crew_view_position{x, y}).first->second;
}

void crew_roster::clear() {
    // Entries are deleted before the map is cleared, because the map only holds the pointers.
    roster_.for_each([](int32_t, void* value) { delete static_cast<personnel_entry_base*>(value); });
    roster_.clear();
    controlled_crew_id_ = 0;
    view_positions_.clear();
}
