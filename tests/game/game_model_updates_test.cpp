/*
 * Tests for game_model_updates, which decodes a named packet into the game_model and notifies
 * listeners of what changed. They check the listener call made for each game packet name and the
 * refusal of unknown names and unparseable bytes. They also check that a disconnect empties the
 * model without sending queued requests, and that listeners are added once, called in order and
 * removable. The model sends through the fixture's recording port, so any outgoing batch shows up
 * in port.sent.
 */
#include "game/game_model_updates.h"

#include <string>
#include <vector>

#include "client_rpc/packet_table.h"
#include "game/game_model_listener.h"
#include "tests/game/game_test_support.h"

namespace {

// Records each notification as a string. control_changed writes its two flags as "ship"/"-" and
// "crew"/"-", so one string shows both.
class recording_listener : public game_model_listener {
  public:
    void ships_changed() override { calls.push_back("ships"); }
    void ship_moved() override { calls.push_back("ship_moved"); }
    void crew_changed() override { calls.push_back("crew"); }
    void control_changed(bool ship, bool crew) override {
        calls.push_back(std::string("control ") + (ship ? "ship" : "-") + (crew ? " crew" : " -"));
    }
    void star_map_changed() override { calls.push_back("star_map"); }
    void mining_or_starports_changed() override { calls.push_back("mining_or_starports"); }
    void model_cleared() override { calls.push_back("cleared"); }

    std::vector<std::string> calls;
};

class game_model_updates_test : public game_fixture {
  protected:
    // Members are initialised in declaration order, so model and listener already exist when
    // updates is bound to them.
    game_model model{&port};
    recording_listener listener;
    game_model_updates updates{model, &listener};
};

TEST_F(game_model_updates_test, each_game_packet_tells_the_listener_what_changed) {
    struct packet_case {
        const char* name;
        std::string bytes;
        const char* call;  // null: nothing
    };
    qvclient_rpc::ship_data ship;
    ship.set_ship_id(1);
    qvclient_rpc::ship_data_list ships;
    *ships.add_ships() = ship;
    qvclient_rpc::control_context_data control;
    control.set_ship_index(1);
    // An empty byte string parses as an empty message, so most cases need no payload. The same
    // control_change is sent twice: the first moves the controlled ship from 0 to 1 and the second
    // changes nothing. The body, mesh and surface packets notify no listener.
    const packet_case cases[] = {
        {"ship_list", ships.SerializeAsString(), "ships"},
        {"SHIP_POS extra words", ship.SerializeAsString(), "ship_moved"},
        {"crew_pos", "", "crew"},
        {"crew_list", "", "crew"},
        {"control_change", control.SerializeAsString(), "control ship -"},
        {"control_change", control.SerializeAsString(), "control - -"},
        {"int_scan_data", "", "star_map"},
        {"flux_data", "", "star_map"},
        {"star_system_data", "", nullptr},
        {"planet_gl_mesh", "", nullptr},
        {"planet_surface_data", "", nullptr},
        {"mblock_data", "", "mining_or_starports"},
        {"mclaim_reset", "", "mining_or_starports"},
        {"starport_data", "", "mining_or_starports"},
        {"starport_clear", "", "mining_or_starports"},
    };
    for (const auto& c : cases) {
        listener.calls.clear();
        EXPECT_TRUE(updates.apply_packet(c.name, c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(listener.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << c.name;
    }
    // The ship list and the first control_change together leave ship 1 as the controlled ship.
    EXPECT_EQ(model.ships.controlled_ship()->ship_id, 1);
    // With zero bytes, every name in the packet table is accepted exactly when its row belongs to
    // the game group.
    for (const packet_row& row : packet_table()) {
        std::string empty;
        EXPECT_EQ(updates.apply_packet(row.name, empty.data(), 0), row.group == packet_group::game)
            << row.name;
    }
}

TEST_F(game_model_updates_test, unknown_names_and_bytes_that_do_not_parse_are_refused) {
    const std::string junk = "\x0a\xff\xff\xff";  // a length running past the end
    // None of the three refusals reaches the listener. The parse failure is logged with the packet
    // name and payload size, and the non-game name is logged too.
    EXPECT_FALSE(updates.apply_packet("ship_list", junk.data(), junk.size()));
    EXPECT_FALSE(updates.apply_packet("text_block", "", 0));
    EXPECT_FALSE(updates.apply_packet(nullptr, "", 0));
    EXPECT_TRUE(log.contains(
        "Error in game_model_updates::apply_packet(), 'ship_list' payload of 4 bytes does not parse.\n"));
    EXPECT_TRUE(log.contains("'text_block' is no game packet"));
    EXPECT_TRUE(listener.calls.empty());
}

// Every part of the model is filled first.
TEST_F(game_model_updates_test, disconnect_empties_the_model_but_keeps_the_globe_template) {
    qvclient_rpc::ship_data_list ships;
    ships.add_ships()->set_ship_id(1);
    ships.mutable_ships(0)->set_is_controlled(1);
    updates.ship_list(ships);
    qvclient_rpc::crewmember_data_list crew;
    crew.add_crewmembers()->set_crewmember_id(2);
    crew.mutable_crewmembers(0)->set_is_controlled(1);
    updates.crew_list(crew);
    qvclient_rpc::system_scanner_body_data bodies;
    bodies.add_bodies()->set_body_locator_string("u1 8 8");
    updates.star_system(bodies);
    qvclient_rpc::gl_mesh mesh;
    updates.planet_mesh(mesh);
    qvclient_rpc::interstellar_scanner_data sectors;
    sectors.add_sectors()->set_z(1);
    updates.interstellar_scan(sectors);
    qvclient_rpc::interstellar_flux_data fluxes;
    fluxes.add_fluxes()->set_x1(1);
    updates.flux_data(fluxes);
    qvclient_rpc::starport_data port_data;
    port_data.set_starport_location("u1 8 8 3 1");
    updates.starport(port_data);
    qvclient_rpc::mining_surface_data blocks;
    blocks.add_blocks()->set_claim_vnum(4);
    updates.mining_blocks(blocks);
    // An uncached sector cell and an uncached mining block are read, so each leaves a request
    // queued.
    model.sectors.get_sector_cell(100, 100, 1);
    model.mining.request_mining_cube_data(model.mining.find(4), 100, 100, 100);

    listener.calls.clear();
    updates.disconnect();
    // Disconnect sends the listener one "cleared" call and nothing else. It empties every cache
    // and both controlled ids, plus the sector requests still pending, yet the globe template
    // stays.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"cleared"});
    EXPECT_EQ(model.bodies.count(), 0);
    EXPECT_EQ(model.crew.count(), 0);
    EXPECT_EQ(model.crew.controlled_crew_id(), 0);
    EXPECT_EQ(model.fluxes.count(), 0);
    EXPECT_EQ(model.sectors.count(), 0);
    EXPECT_EQ(model.sectors.pending_count(), 0);
    EXPECT_EQ(model.ships.count(), 0);
    EXPECT_EQ(model.ships.controlled_ship_id(), 0);
    EXPECT_EQ(model.starports.count(), 0);
    EXPECT_EQ(model.mining.claim_count(), 0);
    EXPECT_NE(model.bodies.globe_template(), nullptr);
    run_events();  // the batches posted before the clear find nothing to send
    EXPECT_TRUE(port.sent.empty());
}

}  // namespace

// The second listener writes its ship_moved into the first listener's vector, so the order of
// entries is the order of notification. Adding it twice registers it once, and null is ignored.
// After removal only the first listener is told.
TEST_F(game_model_updates_test, every_listener_is_told_in_the_order_it_was_added_until_it_is_removed) {
    // A listener that writes into the first one's record, so the record shows the order of the calls.
    class tagged_listener : public recording_listener {
      public:
        explicit tagged_listener(std::vector<std::string>& into) : into_(into) {}
        void ship_moved() override { into_.push_back("second ship_moved"); }

      private:
        std::vector<std::string>& into_;
    } second(listener.calls);

    updates.add_listener(&second);
    updates.add_listener(&second);  // once only
    updates.add_listener(nullptr);
    qvclient_rpc::ship_data moved;
    moved.set_ship_id(1);
    updates.ship_position(moved);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ship_moved", "second ship_moved"}));

    listener.calls.clear();
    updates.remove_listener(&second);
    updates.ship_position(moved);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"ship_moved"});
}
