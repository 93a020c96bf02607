#pragma once
// Starport floor plans: rooms on a square or hexagonal grid with typed rooms and exits in eight direction
// slots (0 north, then clockwise to 7 north-west).
#include <cstdint>
#include <string>
#include <vector>

namespace qvclient_rpc {
class starport_data;
}

struct starport_room_record {
    int room_type = 0;
    std::string short_desc;
    std::string long_desc;
    int grid_x = 0, grid_y = 0;
    int exits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

struct starport_layout {
    std::string location;
    std::string printable_name;
    bool hex_layout = false;
    int room_size = 0;
    std::vector<starport_room_record> rooms;

    void fill_message(qvclient_rpc::starport_data* message) const;
};

starport_layout make_starport_layout(uint64_t seed, const std::string& location,
                                     const std::string& body_name);
// Direction slot of a walking word ("n", "northeast", "sw", ...), or -1.
int direction_slot(const std::string& word);
const char* direction_name(int slot);
