#pragma once
// The player's crew members, which one the player controls, and the starport camera position kept
// per crew member.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/velk_void_pointer_intmap.h"
#include "game/body_location.h"
#include "game/model_limits.h"

namespace qvclient_rpc {
class crewmember_data;
class crewmember_data_list;
class control_context_data;
}  // namespace qvclient_rpc
class ship_cache;

class personnel_entry_base {
  public:
    virtual ~personnel_entry_base() = default;

    int32_t crewmember_id = 0;
    std::string first_name, last_name;
    std::string display_name;  // both names capitalised, joined by one space
    int32_t home_ship_id = 0;
    int32_t aboard_ship_id = 0;
    body_location location;  // the starport the crew member is on
    int room = 0;
};

// Where the starport camera looks for one crew member.
struct crew_view_position {
    double x = 0, y = 0;
};

struct control_change_result {
    bool ship_changed = false;
    bool crew_changed = false;
};

// Skips leading blanks and tilde colour codes, then makes a lower-case a..z upper case; the rest
// stays as it is.
std::string capitalize_name(const std::string& name);

class crew_roster {
  public:
    explicit crew_roster(int most_crew = MOST_CREW) : most_crew_(most_crew) {}
    ~crew_roster() { clear(); }
    crew_roster(const crew_roster&) = delete;
    crew_roster& operator=(const crew_roster&) = delete;

    void apply_crew_list(const qvclient_rpc::crewmember_data_list& message);
    void apply_crew_pos(const qvclient_rpc::crewmember_data& message);
    // Sets the controlled ship (in `ships`) and crew member; reports which changed.
    control_change_result apply_control_change(const qvclient_rpc::control_context_data& message,
                                               ship_cache& ships);

    personnel_entry_base* find(int32_t id) const {
        return static_cast<personnel_entry_base*>(roster_.find(id));
    }
    // Null when no crew member is controlled or the id names no roster entry.
    personnel_entry_base* controlled_crew() const {
        return controlled_crew_id_ ? find(controlled_crew_id_) : nullptr;
    }
    int32_t controlled_crew_id() const { return controlled_crew_id_; }
    int count() const { return roster_.count(); }
    template <class Visit>
    void for_each(Visit visit) {  // visit(personnel_entry_base* member), by ascending id
        const pointer_vector& sorted = roster_.sorted_list();
        for (int i = 0; i < sorted.count(); i++) visit(static_cast<personnel_entry_base*>(sorted.get(i)));
    }

    // The starport camera position of a crew member, or null.
    crew_view_position* view_position(int32_t id);
    // Created at (x, y) when missing.
    crew_view_position& get_or_create_view_position(int32_t id, double x, double y);

    // Deletes every entry and camera position; no crew member is controlled.
    void clear();

  private:
    // Copies the position fields; a starport text that does not parse leaves the uninitialised location.
    static void take_position(personnel_entry_base* member, const qvclient_rpc::crewmember_data& data);
    static void log_position(const char* method, const qvclient_rpc::crewmember_data& data);

    const int most_crew_;
    velk_void_pointer_intmap roster_;
    int32_t controlled_crew_id_ = 0;
    std::unordered_map<int32_t, crew_view_position> view_positions_;
};
