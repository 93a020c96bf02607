/*
 * Builds a starport's floor plan and converts it for the client and for walking commands.
 * make_starport_layout seeds every random choice from the seed and a hash of the location text. It
 * places rooms column by column on a grid of 3 or 4 columns and 3 rows, links grid neighbours
 * through the eight direction slots, then makes every exit two-way. fill_message copies the
 * finished plan into a message, and direction_slot and direction_name translate through the same
 * slot name table.
 */
#include "server/starport_layout.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "server/world_random.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

struct room_kind {
    int type;
    const char* title;
    const char* description;
};

// Rooms other than the dock and corridors draw one entry uniformly; the type numbers are sent as
// listed and skip 9, 10 and 13.
const room_kind room_kinds[] = {
    {1, "Security Checkpoint", "Guards in grey armour check papers beside a humming scanner arch."},
    {2, "Equipment Sales", "Racks of sensors, drills and hull patches line the walls."},
    {3, "Personnel Office", "A clerk looks up from a stack of crew contracts."},
    {4, "Commodities Market", "Prices for ore and ice scroll across a wall of screens."},
    {5, "Fuel Depot", "Thick hoses snake across the floor towards the docking clamps."},
    {6, "Training Center", "Simulator pods blink in neat rows."},
    {7, "Repair Bay", "Sparks fly where a mechanic is welding a hull plate."},
    {8, "Hull Reseller", "Scale models of second-hand hulls hang from the ceiling."},
    {11, "Ore Processing", "A crusher thunders behind a thick window."},
    {12, "Storage Lockers", "Rows of numbered lockers, most of them dented."},
    {14, "Datamart", "Terminals offer charts of the nearby fluxes for a price."},
};

// Indexed by slot, clockwise from north, so (slot + 4) % 8 is always the opposite direction.
const char* const slot_names[8] = {"north", "northeast", "east", "southeast",
                                   "south", "southwest", "west", "northwest"};

// Grid steps per slot for square rooms (all eight directions) and for flat-topped hexagons, whose columns
// are offset by half a room: the neighbour step then depends on whether the column is odd.
std::pair<int, int> square_step(int slot) {
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    return {dx[slot], dy[slot]};
}

// East and west (slots 2 and 6) and out-of-range slots return false, so hex rooms never get exits
// there. Example: odd column 1 sits s/2 higher, so its north-east neighbour is column 2 one row
// up, (1, 1); from even column 0 it is column 1 in the same row, (1, 0).
bool hex_step(int slot, int column, std::pair<int, int>* step) {
    bool odd = (column & 1) != 0;
    switch (slot) {
        case 0:
            *step = {0, 1};
            return true;
        case 4:
            *step = {0, -1};
            return true;
        case 1:
            *step = {1, odd ? 1 : 0};
            return true;
        case 3:
            *step = {1, odd ? 0 : -1};
            return true;
        case 5:
            *step = {-1, odd ? 0 : -1};
            return true;
        case 7:
            *step = {-1, odd ? 1 : 0};
            return true;
        default:
            return false;
    }
}

}  // namespace

// Rooms are stored in visit order, column 0 first and row 0 first within it. index_of maps each
// placed (column, row) to that position; skipped places have no key, so no exit can lead into
// them.
starport_layout make_starport_layout(uint64_t seed, const std::string& location,
                                     const std::string& body_name) {
    world_rng rng(world_hash(seed, 5000, static_cast<int64_t>(world_hash_text(location.c_str()))));
    starport_layout layout;
    layout.location = location;
    layout.printable_name = body_name + " Orbital";
    layout.hex_layout = rng.below(2) == 1;
    layout.room_size = layout.hex_layout ? 30 : 20;
    int columns = 3 + rng.below(2);
    int rows = 3;
    std::map<std::pair<int, int>, int> index_of;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            // The dock (first room) is always there; other places are sometimes left empty.
            if (!index_of.empty() && rng.below(6) == 0)
                continue;
            starport_room_record room;
            if (index_of.empty()) {
                room.room_type = 5;
                room.short_desc = "Docking Ring";
                room.long_desc = "Ships lie in their clamps beyond a row of airlocks.";
            } else if (rng.below(4) == 0) {
                room.room_type = 0;
                room.short_desc = "Corridor";
                room.long_desc = "A bare corridor with scuffed deck plates.";
            } else {
                const room_kind& kind = room_kinds[rng.below(static_cast<int>(std::size(room_kinds)))];
                room.room_type = kind.type;
                room.short_desc = kind.title;
                room.long_desc = kind.description;
            }
            if (layout.hex_layout) {
                // Flat-topped hexagons of height s: columns 0.866 s apart, odd columns raised by s/2.
                room.grid_x = column * layout.room_size * 866 / 1000;
                // Integer maths with room_size 30: column 1 gives grid_x 25 (25980 / 1000), column
                // 2 gives 51, and odd columns add 15 to grid_y.
                room.grid_y = row * layout.room_size + ((column & 1) ? layout.room_size / 2 : 0);
            } else {
                room.grid_x = column * layout.room_size;
                room.grid_y = row * layout.room_size;
            }
            index_of[{column, row}] = static_cast<int>(layout.rooms.size());
            layout.rooms.push_back(room);
        }
    }
    for (const auto& [place, index] : index_of) {
        for (int slot = 0; slot < 8; ++slot) {
            std::pair<int, int> step;
            if (layout.hex_layout) {
                if (!hex_step(slot, place.first, &step))
                    continue;
            } else {
                step = square_step(slot);
                // Diagonal doors only now and then, so square starports are mostly corridors and rooms.
                if ((slot & 1) && world_hash(seed, 5100, index, slot) % 3 != 0)
                    continue;
            }
            // A step off the grid, such as west from column 0, finds no key and leaves the exit at
            // -1.
            auto neighbour = index_of.find({place.first + step.first, place.second + step.second});
            if (neighbour == index_of.end())
                continue;
            layout.rooms[index].exits[slot] = neighbour->second;
        }
    }
    // Diagonal doors must be two-way.
    for (size_t index = 0; index < layout.rooms.size(); ++index)
        for (int slot = 0; slot < 8; ++slot) {
            // Each exit sets its target's opposite slot, so a north-east door from room 3 to room
            // 7 puts 3 in room 7's south-west slot; doors are only added here, never removed.
            int other = layout.rooms[index].exits[slot];
            if (other >= 0)
                layout.rooms[other].exits[(slot + 4) % 8] = static_cast<int>(index);
        }
    return layout;
}

// Exits go out in slot order, eight per room, with -1 where there is no door.
void starport_layout::fill_message(qvclient_rpc::starport_data* message) const {
    message->set_starport_location(location);
    message->set_printable_name(printable_name);
    message->set_long_desc("A busy orbital station.");
    message->set_hex_layout(hex_layout ? 1 : 0);
    message->set_room_size(room_size);
    for (const starport_room_record& room : rooms) {
        auto* out = message->add_rooms();
        out->set_room_type(room.room_type);
        out->set_short_desc(room.short_desc);
        out->set_long_desc(room.long_desc);
        out->set_grid_x(room.grid_x);
        out->set_grid_y(room.grid_y);
        for (int exit : room.exits) out->add_exits(exit);
    }
}

// Only ASCII A to Z are lowered, so "NE" and "NorthEast" both give 1; an empty or unknown word
// gives -1.
int direction_slot(const std::string& word) {
    static const char* const short_names[8] = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
    std::string lower;
    for (char c : word) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (int slot = 0; slot < 8; ++slot)
        if (lower == short_names[slot] || lower == slot_names[slot])
            return slot;
    return -1;
}

const char* direction_name(int slot) {
    // Any slot outside 0 to 7, such as -1 from direction_slot, reads "nowhere".
    return slot >= 0 && slot < 8 ? slot_names[slot] : "nowhere";
}
