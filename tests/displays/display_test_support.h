/*
 * Builds a game model from the same protobuf messages the server sends, so display tests start
 * from real model state. Ship and crew entries build up in two list messages that persist in the
 * fixture; send_ships and send_crew apply the whole list gathered so far, so a test adds entries
 * and then sends them, and clears the list itself when it wants a fresh set. The other helpers
 * each build one message and apply it to the model at once. The model is built on the base
 * fixture's port, which is also where tests read what was sent.
 */
#pragma once
// A game model fed through the same packets the server sends, with short builders for the cases.

#include <string>

#include "game/game_model.h"
#include "tests/game/game_test_support.h"

class display_fixture : public game_fixture {
  protected:
    game_model model{&port};

    // Returns the entry inside ships_ so that a test can set more fields; changes reach the model
    // only at the next send_ships.
    qvclient_rpc::ship_data& add_ship(int id, int location_type, const char* name = "Ship") {
        auto* ship = ships_.add_ships();
        ship->set_ship_id(id);
        ship->set_ship_insult(name);
        ship->set_location_type(location_type);
        return *ship;
    }
    // Applies every ship added since the list was last cleared, not only the newest.
    void send_ships() { model.ships.apply_ship_list(ships_); }

    // Every crew member gets the last name "lee"; home and aboard take ship ids, and the tests use
    // 0 for none.
    qvclient_rpc::crewmember_data& add_crew(int id, int home, int aboard, const char* first = "ann") {
        auto* member = crew_.add_crewmembers();
        member->set_crewmember_id(id);
        member->set_first_name(first);
        member->set_last_name("lee");
        member->set_home_ship_id(home);
        member->set_aboard_ship_id(aboard);
        return *member;
    }
    void send_crew() { model.crew.apply_crew_list(crew_); }

    // Builds the control-context message the server sends; ship_index and crew_index carry ids,
    // and the tests pass 0 where nothing of that kind is controlled. The model needs the ships to
    // apply it.
    void control(int ship, int crew) {
        qvclient_rpc::control_context_data message;
        message.set_ship_index(ship);
        message.set_crew_index(crew);
        model.crew.apply_control_change(message, model.ships);
    }

    // A body at (x, y) in its system.
    void add_body(const char* locator, double x, double y) {
        qvclient_rpc::system_scanner_body_data message;
        auto* body = message.add_bodies();
        body->set_body_locator_string(locator);
        body->set_body_kind(2);
        body->set_pos_x(x);
        body->set_pos_y(y);
        model.bodies.apply_star_system_data(message);
    }

    void add_starport(const char* location, const char* name) {
        qvclient_rpc::starport_data message;
        message.set_starport_location(location);
        message.set_printable_name(name);
        // The starport is given a single room.
        message.add_rooms()->set_short_desc("Hangar Bay");
        model.starports.apply_starport_data(message);
    }

    // A whole 4 x 4 x 4 block of a claim; cube(x, y, z) gives each cube by its map position.
    template <class Cube>
    void set_block(int claim, int x0, int y0, int z0, Cube cube) {
        qvclient_rpc::mining_surface_data message;
        auto* block = message.add_blocks();
        block->set_x(x0);
        block->set_y(y0);
        block->set_z(z0);
        block->set_claim_vnum(claim);
        // The wire order runs x fastest, then y, then z.
        for (int k = 0; k < 64; k++) block->add_cubes(cube(x0 + k % 4, y0 + k / 4 % 4, z0 + k / 16));
        model.mining.apply_mblock_data(message);
    }
    // Like set_block, but all 64 cubes take the same value.
    void fill_block(int claim, int x0, int y0, int z0, unsigned fill) {
        qvclient_rpc::mining_surface_data message;
        auto* block = message.add_blocks();
        block->set_x(x0);
        block->set_y(y0);
        block->set_z(z0);
        block->set_claim_vnum(claim);
        for (int i = 0; i < 64; i++) block->add_cubes(fill);
        model.mining.apply_mblock_data(message);
    }

    // These persist across sends, which is why the tests call Clear before rebuilding a company.
    qvclient_rpc::ship_data_list ships_;
    qvclient_rpc::crewmember_data_list crew_;
};
