// Game packets from a hostile server, applied to one model in sequence, with the displays' reads
// in between: every cache, the globes, the batch requests and the disconnect clear.
//
// Input: records of [packet selector byte][payload length, 2 bytes little-endian][payload].
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "client_rpc/packet_table.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"

namespace {

class counting_port : public game_server_port {
  public:
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite& message) override {
        sent_bytes += message.ByteSizeLong();
        return true;
    }
    size_t sent_bytes = 0;
};

// What the displays do on a repaint: read around what the packets just described.
void read_like_the_displays(game_model& model) {
    model.bodies.for_each([&model](const char*, Body* body) {
        gl_color color;
        body->get_insystem_gl_color(&color);
        body->light_color(&color);
        (void)body->light_output();
        (void)body->get_inner_influence_radius();
        model.bodies.ensure_surface(body);
        if (const gl_mesh* globe = model.bodies.get_globe(body))
            for (const auto& layer : globe->layers())
                for (const gl_triangle& t : layer.triangles)
                    if (!globe->get_vertex(t.a) || !globe->get_vertex(t.b) || !globe->get_vertex(t.c))
                        __builtin_trap();  // a globe must never name a vertex it lacks
        (void)model.starports.find(body->location);
    });
    model.ships.for_each([&model](DisplayShip* ship) {
        const int64_t x = ship->landed_x, y = ship->landed_y;
        for (int64_t cy = y - 2; cy <= y + 2; cy++)
            for (int64_t cx = x - 2; cx <= x + 2; cx++)
                if (cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX)
                    (void)model.sectors.get_sector_cell(static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                                        ship->universe);
        (void)model.fluxes.find_flux(x, y, ship->universe);
        if (ship->claim_vnum != 0) {
            mining_surface_cache* cache = ship->get_mining_surface_cache(model.mining);
            (void)model.mining.request_mining_cube_data(cache, ship->spider_x, ship->spider_y,
                                                        ship->spider_depth);
            (void)model.mining.is_exposed(cache, ship->spider_x, ship->spider_y, ship->spider_depth);
        }
        (void)model.bodies.find(ship->system_center_locator.c_str());
    });
    model.crew.for_each([&model](personnel_entry_base* member) {
        (void)model.starports.find(member->location);
        model.crew.get_or_create_view_position(member->crewmember_id, 0, 0);
    });
}

// The game packets of the packet table, picked by one input byte.
const std::vector<const char*> game_packets = [] {
    std::vector<const char*> names;
    for (const packet_row& row : packet_table()) {
        if (row.group == packet_group::game)
            names.push_back(row.name);
    }
    return names;
}();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velk_log_sink().open("/dev/null");
    log_level = 3;  // every log line is formatted, with whatever texts arrived
    velk_test_clock_set_ms(1000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    counting_port port;
    {
        game_model model(&port);
        game_model_updates updates(model, nullptr);
        size_t at = 0;
        while (at + 3 <= size) {
            const char* name = game_packets[data[at] % game_packets.size()];
            size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
            at += 3;
            if (length > size - at)
                length = size - at;
            updates.apply_packet(name, data + at, length);
            at += length;
            read_like_the_displays(model);
            velk_test_clock_advance_ms(100);
            velk_event_queue::instance().run_due();
        }
        updates.disconnect();
        read_like_the_displays(model);
        if (model.bodies.count() || model.ships.count() || model.crew.count() || model.sectors.count() ||
            model.fluxes.count() || model.starports.count())
            __builtin_trap();  // the disconnect clear left something behind
    }
    velk_event_queue::instance().run_due();  // batches of the gone model must do nothing
    return 0;
}
