// The game as scripts see it: real game packets go into a game_model through game_model_updates, and
// scripts read ships, crew, bodies and star map cells through qv.game, and hear the model's events.
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "scripting/game_model_read_adapter.h"
#include "scripting/model_completion_words.h"
#include "scripting/tab_completion.h"
#include "tests/game/game_test_support.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Wiring: packets go through updates into the model, and the listener turns model changes into
// script events on game_core. The reader gives scripts read-only access through qv.game. server
// records what the model sends, separately from port, which records what scripts send and echo.
// Members are built in declaration order, and each takes ones declared above it.
class game_scripts_test : public scripting_fixture {
  protected:
    void feed(const char* name, const google::protobuf::MessageLite& message) {
        const std::string bytes = message.SerializeAsString();
        // A packet the updates refuse fails the test. ASSERT inside this void helper returns only
        // from the helper, not from the test that called it.
        ASSERT_TRUE(updates.apply_packet(name, bytes.data(), bytes.size())) << name;
    }
    // Two ships: 7 is controlled and has a position, a system and fuel; 9 is docked, unnamed and
    // has fuel 50. The expectations below show scripts reading fuel divided by 100 (12345 becomes
    // 123.45, 50 becomes 0.5), and the unnamed ship read as "(unchristened ship)".
    void feed_ships(double x, int location_type) {
        qvclient_rpc::ship_data_list list;
        auto* scout = list.add_ships();
        scout->set_ship_id(7);
        scout->set_ship_insult("Dusty Scout");
        scout->set_is_controlled(1);
        scout->set_location_type(location_type);
        scout->set_universe(1);
        scout->set_interstellar_x(x);
        scout->set_interstellar_y(-3.5);
        scout->set_system_center_locator("u1 8 8");
        scout->set_fuel(12345);
        auto* hauler = list.add_ships();
        hauler->set_ship_id(9);
        hauler->set_location_type(SHIP_DOCKED);
        hauler->set_fuel(50);
        feed("ship_list", list);
    }
    // Every line the script echoes.
    std::string lua_echo(const std::string& code) {
        port.echoed.clear();
        EXPECT_TRUE(core.run_lua(code)) << code << " -> " << ::testing::PrintToString(port.echoed);
        std::string out;
        // The lines are joined with "|" so that several echoed lines compare as one string. The
        // tabs come from Lua's print separating its arguments.
        for (const auto& line : port.echoed) out += (out.empty() ? "" : "|") + line;
        return out;
    }

    recording_port server;
    game_model model{&server};
    game_model_read_adapter reader{model};
    scripting_core game_core{port, &reader};
    scripting_model_listener listener{model, game_core, nullptr};
    game_model_updates updates{model, &listener};
    // Code in this fixture that names core runs on game_core, the core wired to the model.
    scripting_core& core = game_core;
};

TEST_F(game_scripts_test, scripts_read_ships_crew_bodies_and_the_star_map) {
    game_core.set_character("", dir + "/scripts");
    // Before any packet arrives, there is no controlled ship and both lists are empty.
    EXPECT_EQ(lua_echo("print(qv.game.controlled_ship(), #qv.game.ships(), #qv.game.bodies())"), "nil\t0\t0");

    feed_ships(12.5, SHIP_INSYSTEM);
    qvclient_rpc::crewmember_data_list crew;
    auto* pilot = crew.add_crewmembers();
    pilot->set_crewmember_id(3);
    pilot->set_first_name("ada");
    pilot->set_last_name("vance");
    pilot->set_is_controlled(1);
    pilot->set_aboard_ship_id(7);
    pilot->set_starport_location("u1 8 8 2");
    feed("crew_list", crew);
    qvclient_rpc::system_scanner_body_data system;
    // Three bodies lie under u1 8 8, the controlled ship's system, and one lies elsewhere. The
    // expected bodies() listing below holds only the three.
    for (const char* where : {"u1 8 8", "u1 8 8 1", "u1 8 8 2", "u1 99 99"}) {
        auto* body = system.add_bodies();
        body->set_body_locator_string(where);
        body->set_body_kind(std::string(where) == "u1 8 8" ? BODY_KIND_STAR : BODY_KIND_PLANET);
        body->set_temperature(300);
    }
    feed("star_system_data", system);
    qvclient_rpc::interstellar_scanner_data scan;
    auto* sector = scan.add_sectors();
    sector->set_x(16);
    sector->set_y(32);
    sector->set_z(1);
    // The sector gets 256 cells holding the values 0 to 255, so each cell's value is distinct.
    for (int i = 0; i < 256; i++) sector->add_cells(static_cast<uint32_t>(i));
    feed("int_scan_data", scan);

    EXPECT_EQ(lua_echo("local s = qv.game.controlled_ship() "
                       "print(s.id, s.name, s.location, s.system, s.x, s.y, s.fuel, s.controlled)"),
              "7\tDusty Scout\tIn System Travel\tu1 8 8\t12.5\t-3.5\t123.45\ttrue");
    EXPECT_EQ(lua_echo("for _, s in ipairs(qv.game.ships()) do print(s.id, s.name, s.location, s.fuel) end"),
              "7\tDusty Scout\tIn System Travel\t123.45|9\t(unchristened ship)\tDocked\t0.5");
    EXPECT_EQ(lua_echo("local c = qv.game.controlled_crew() "
                       "print(c.name, c.aboard_ship, c.location, c.location_name)"),
              "Ada Vance\t7\tu1 8 8 2\t8, 8 orbit 2");
    EXPECT_EQ(lua_echo("for _, b in ipairs(qv.game.bodies()) do print(b.location, b.kind) end"),
              "u1 8 8\tstar|u1 8 8 1\tplanet|u1 8 8 2\tplanet");
    // The cell as the star map reads it (the cache's own cell order).
    const uint32_t cell = model.sectors.find_sector(16, 32, 1)->cells[2 * 16 + 5];
    EXPECT_EQ(lua_echo("print(qv.game.star_map_cell(16 + 2, 32 + 5, 1), qv.game.star_map_cell(0, 0, 1), "
                       "qv.game.star_map_cell(1e15, 0))"),
              std::to_string(cell) + "\tnil\tnil");
    // Reading never asks the server for anything.
    EXPECT_TRUE(server.sent.empty());
    // A copy: changing it changes nothing in the model.
    lua_echo("qv.game.controlled_ship().fuel = 0");
    // Fuel is still the raw 12345 here, even though the script set its copy to 0.
    EXPECT_EQ(model.ships.find(7)->fuel, 12345);
}

// Each handler reads the controlled ship when the event arrives, so the message shows the state
// after the change. Feeding the same place twice adds nothing. The move sends ship_position and
// then location_changed. The control change to ship 9 sends control_changed, then location_changed
// with "Docked".
TEST_F(game_scripts_test, model_events_reach_the_scripts) {
    write_file("scripts/events.lua",
               "for _, e in ipairs({'location_changed', 'control_changed', 'ship_position'}) do\n"
               "  qv.on(e, function(event) local s = qv.game.controlled_ship()\n"
               "    qv.send(event .. ' ' .. (s and s.location or 'none')) end)\n"
               "end\n");
    game_core.set_character("", dir + "/scripts");
    feed_ships(1, SHIP_INSYSTEM);
    feed_ships(1, SHIP_INSYSTEM);  // the same place again: no new location event
    qvclient_rpc::ship_data moved;
    moved.set_ship_id(7);
    moved.set_location_type(SHIP_INTERSTELLAR);
    feed("ship_pos", moved);
    qvclient_rpc::control_context_data control;
    control.set_ship_index(9);
    feed("control_change", control);
    EXPECT_EQ(port.sent, (strings{"location_changed In System Travel", "ship_position Interstellar Space",
                                  "location_changed Interstellar Space", "control_changed Docked",
                                  "location_changed Docked"}));
}

// Tab completion offers the names the model knows (fed by game packets) before the words of recent
// text, whole names first; command words where the line's first word is typed.
TEST_F(game_scripts_test, tab_completion_offers_the_models_names_before_recent_words) {
    feed_ships(1, SHIP_DOCKED);
    qvclient_rpc::crewmember_data_list crew;
    auto* pilot = crew.add_crewmembers();
    pilot->set_crewmember_id(3);
    pilot->set_first_name("dusan");
    pilot->set_last_name("vance");
    feed("crew_list", crew);
    qvclient_rpc::starport_data starport;
    starport.set_starport_location("u1 8 8 2");
    starport.set_printable_name("Dunmore Orbital");
    feed("starport_data", starport);
    // The model's words are the ship's name, the crew member's name with capitals, and the
    // starport's name, in that order.
    EXPECT_EQ(model_completion_words(model), (strings{"Dusty Scout", "Dusan Vance", "Dunmore Orbital"}));

    tab_completion tab;
    // The lambda reads the model anew on every completion, so packets that arrive later are
    // offered too.
    tab.set_model_words([this] { return model_completion_words(model); });
    // Command words are taken from the text after each "//" in the help lines, which lets "//im"
    // complete to "//import".
    tab.set_client_words(tab_completion::words_after_slashes({"//alias {pattern}", "//export file, //import file"}));
    tab.add_received_text("Dust storms ahead; the dunes shift.");
    tab.add_history("dock Dunmore");
    tab.add_history("scan");
    struct completion_case {
        const char* typed;
        strings offered;  // each Tab in turn, ending back at what was typed
    } cases[] = {
        {"hail du", {"hail Dusty Scout", "hail Dusan Vance", "hail Dunmore Orbital", "hail Dusty", "hail Dusan",
                     "hail Dunmore", "hail dunes", "hail Dust", "hail du"}},
        {"hail Vanc", {"hail Vance", "hail Vanc"}},
        {"sc", {"Scout", "scan", "sc"}},
        {"//im", {"//import", "//im"}},
        {"say sc", {"say Scout", "say scan", "say sc"}},
    };
    for (const completion_case& c : cases) {
        strings got;
        std::string line = c.typed;
        // Each Tab completes the previous result, not what was typed, and the last Tab comes back
        // to the typed text. Matching ignores case: "sc" offers "Scout". Single words of names
        // come after whole names, for example "Vance" from "Dusan Vance".
        for (size_t i = 0; i < c.offered.size(); i++) got.push_back(line = tab.complete(line));
        EXPECT_EQ(got, c.offered) << c.typed;
        // This clears the cycle so the next case starts fresh.
        tab.reset();
    }
}

}  // namespace
