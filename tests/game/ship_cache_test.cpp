/*
 * Tests a cache of the player's ships built from ship list and ship position messages.
 * apply_ship_list adds or updates ships by id. It copies names and centre locators only when they
 * are present, tracks the controlled ship and enforces a count limit. apply_ship_pos updates an
 * existing ship, copying only the fields its location type uses. Zero or unknown ids are logged
 * and change nothing, and an oversized locator is refused. The fixture provides a log capture and
 * the port that mining surface caches need.
 */
#include "game/ship_cache.h"

#include "game/mining_surface_cache.h"
#include "game/model_limits.h"
#include "tests/game/game_test_support.h"

namespace {

class ship_cache_test : public game_fixture {
  protected:
    // A message with every field set, so that a test sees which ones were copied.
    static qvclient_rpc::ship_data full(int id, int type) {
        qvclient_rpc::ship_data s;
        s.set_ship_id(id);
        s.set_location_type(type);
        s.set_fuel(777);
        s.set_universe(2);
        s.set_interstellar_x(40.5);
        s.set_interstellar_y(41.5);
        s.set_heading(90);
        s.set_insystem_x(1e9);
        s.set_insystem_y(-1e9);
        s.set_system_center_locator("u2 40 41 1");
        s.set_claim_vnum(12);
        s.set_landed_x(3);
        s.set_landed_y(4);
        s.set_spider_x(5);
        s.set_spider_y(6);
        s.set_spider_depth(7);
        return s;
    }
    // Lists ship 5 as docked with centre u1 8 8 3 and returns the cache's own entry, so a test can
    // watch later messages change it in place.
    DisplayShip* listed_ship() {
        qvclient_rpc::ship_data_list list;
        auto* s = list.add_ships();
        s->set_ship_id(5);
        s->set_location_type(SHIP_DOCKED);
        s->set_system_center_locator("u1 8 8 3");
        ships.apply_ship_list(list);
        return ships.find(5);
    }

    ship_cache ships;
};

TEST_F(ship_cache_test, a_position_copies_the_fields_of_its_location_type_only) {
    struct position_case {
        int type;
        bool interstellar, insystem, landed, spider;
    } cases[] = {
        {SHIP_INTERSTELLAR, true, false, false, false},
        {SHIP_INSYSTEM, true, true, false, false},
        {SHIP_CLOSE_ORBIT, false, true, false, false},
        {SHIP_DOCKED, false, false, false, false},
        {SHIP_LANDED, false, false, true, false},
        {SHIP_MINING, false, false, false, true},
        {9, false, false, false, false},
    };
    // Each case starts from a freshly listed ship, and fuel and location_type are taken in every
    // case. SHIP_INSYSTEM takes both the interstellar and in-system fields, while the unknown type
    // 9 takes neither.
    for (const auto& c : cases) {
        ships.clear();
        DisplayShip* ship = listed_ship();
        ships.apply_ship_pos(full(5, c.type));
        EXPECT_EQ(ship->location_type, c.type);
        EXPECT_EQ(ship->fuel, 777);
        EXPECT_EQ(ship->interstellar_x == 40.5 && ship->universe == 2 && ship->heading == 90, c.interstellar)
            << c.type;
        EXPECT_EQ(ship->insystem_x == 1e9 && ship->system_center_locator == "u2 40 41 1", c.insystem)
            << c.type;
        EXPECT_EQ(ship->landed_x == 3 && ship->claim_vnum == 12, c.landed) << c.type;
        EXPECT_EQ(ship->spider_depth == 7, c.spider) << c.type;
    }
}

TEST_F(ship_cache_test, a_zero_id_in_a_list_keeps_the_ships_before_it_and_drops_the_rest) {
    qvclient_rpc::ship_data_list list;
    *list.add_ships() = full(1, SHIP_DOCKED);
    // Ship 1 carries the name and the controlled flag. Ship 0 then stops the list, so ship 3 after
    // it is never stored.
    list.mutable_ships(0)->set_ship_insult("Wanderer");
    list.mutable_ships(0)->set_is_controlled(1);
    *list.add_ships() = full(0, SHIP_DOCKED);
    *list.add_ships() = full(3, SHIP_DOCKED);
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.count(), 1);
    EXPECT_STREQ(ships.controlled_ship()->display_name(), "Wanderer");
    EXPECT_EQ(ships.find(3), nullptr);
    EXPECT_TRUE(log.contains("Error in update_ship_list(), received bad ship data.\n"));
}

TEST_F(ship_cache_test, list_updates_keep_names_centres_and_ships_missing_from_the_list) {
    DisplayShip* ship = listed_ship();
    EXPECT_EQ(ship->name, "(unchristened ship)");
    qvclient_rpc::ship_data_list list;
    // Ship 9 is new, and ship 5 gets a full interstellar entry with its centre locator cleared.
    list.add_ships()->set_ship_id(9);
    *list.add_ships() = full(5, SHIP_INTERSTELLAR);
    list.mutable_ships(1)->clear_system_center_locator();
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.count(), 2);
    EXPECT_EQ(ship->system_center_locator, "u1 8 8 3");  // an empty one does not replace it
    EXPECT_EQ(ship->name, "(unchristened ship)");
    // A list entry sets claim_vnum even for an interstellar ship, which a position update of that
    // type would not copy.
    EXPECT_EQ(ship->claim_vnum, 12);
    // No entry in this list sets is_controlled, so afterwards no ship is controlled.
    EXPECT_EQ(ships.controlled_ship(), nullptr);
    ship->name.clear();
    // With an empty name, display_name falls back to a fixed text rather than the list's
    // placeholder.
    EXPECT_STREQ(ship->display_name(), "unnamed ship");
    std::vector<int> ids;
    ships.for_each([&](DisplayShip* s) { ids.push_back(s->ship_id); });
    // The existing ship 5 is visited before the newly added ship 9.
    EXPECT_EQ(ids, (std::vector<int>{5, 9}));
}

TEST_F(ship_cache_test, bad_positions_are_logged_and_change_nothing) {
    // Id 0 and the unknown id 8 are each logged, and neither creates a ship.
    ships.apply_ship_pos(full(0, SHIP_DOCKED));
    ships.apply_ship_pos(full(8, SHIP_DOCKED));
    EXPECT_TRUE(log.contains("Error in update_ship_position(), received bad ship data.\n"));
    EXPECT_TRUE(log.contains("Error in update_ship_position(), no ship with id 8.\n"));
    DisplayShip* ship = listed_ship();
    // A close-orbit position would copy the centre, but a 10000-byte locator is refused and the
    // old centre stays.
    auto junk = full(5, SHIP_CLOSE_ORBIT);
    junk.set_system_center_locator(std::string(10000, '7'));
    ships.apply_ship_pos(junk);
    EXPECT_EQ(ship->system_center_locator, "u1 8 8 3");
    EXPECT_EQ(ships.count(), 1);
}

TEST_F(ship_cache_test, a_list_of_100000_ships_stops_at_the_limit) {
    qvclient_rpc::ship_data_list list;
    // With ids 1 to 100000 and a limit of 4096, 95904 are skipped and reported in a single log
    // line.
    for (int i = 1; i <= 100000; i++) list.add_ships()->set_ship_id(i);
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.count(), MOST_SHIPS);
    EXPECT_EQ(log.count("new ships skipped"), 1);
    EXPECT_TRUE(log.contains("already 4096 ships; 95904 new ships skipped."));
    // clear also resets the controlled ship id to 0.
    ships.clear();
    EXPECT_EQ(ships.count(), 0);
    EXPECT_EQ(ships.controlled_ship_id(), 0);
}

// A list names the player's ships; one that does not fit makes room by dropping the ships it no
// longer names, so a hostile list cannot keep later ships out for the rest of the connection.
TEST_F(ship_cache_test, a_list_replaces_what_it_no_longer_names_when_its_ships_do_not_fit) {
    qvclient_rpc::ship_data_list hostile;
    // 150000 new ids fill the cache up to the limit.
    for (int i = 1; i <= 150000; i++) hostile.add_ships()->set_ship_id(i);
    ships.apply_ship_list(hostile);
    ASSERT_EQ(ships.count(), MOST_SHIPS);

    qvclient_rpc::ship_data_list fleet;
    auto* own = fleet.add_ships();
    own->set_ship_id(200000);
    own->set_is_controlled(1);
    fleet.add_ships()->set_ship_id(200001);
    fleet.add_ships()->set_ship_id(7);  // named again: stays
    // The full cache has no room for two of this list's ids, so every ship the list does not name
    // is dropped. Ids 7, 200000 and 200001 remain, and 200000 becomes controlled.
    ships.apply_ship_list(fleet);
    ASSERT_NE(ships.find(200000), nullptr);
    EXPECT_EQ(ships.controlled_ship_id(), 200000);
    EXPECT_NE(ships.find(200001), nullptr);
    EXPECT_NE(ships.find(7), nullptr);
    EXPECT_EQ(ships.find(8), nullptr);
    EXPECT_EQ(ships.count(), 3);
    EXPECT_TRUE(log.contains("ships not in the list dropped to make room."));

    // Below the limit a list still only adds: missing ships stay.
    qvclient_rpc::ship_data_list one;
    one.add_ships()->set_ship_id(9);
    // Ship 9 fits under the limit, so the cache grows to 4 without dropping ships the list leaves
    // out.
    ships.apply_ship_list(one);
    EXPECT_NE(ships.find(200001), nullptr);
    EXPECT_EQ(ships.count(), 4);
}

TEST_F(ship_cache_test, the_controlled_ship_of_a_list_too_long_to_hold_is_held) {
    // With a limit of 4 and ten ids, the controlled one comes last. It is still held, and the
    // count stays 4.
    ship_cache few(4);
    qvclient_rpc::ship_data_list list;
    for (int i = 1; i <= 10; i++) list.add_ships()->set_ship_id(i);
    list.mutable_ships(9)->set_is_controlled(1);
    few.apply_ship_list(list);
    EXPECT_EQ(few.count(), 4);
    ASSERT_NE(few.find(10), nullptr);
    EXPECT_EQ(few.controlled_ship_id(), 10);
    EXPECT_EQ(few.controlled_ship()->ship_id, 10);
}

TEST_F(ship_cache_test, long_names_are_cut_at_a_character_boundary) {
    qvclient_rpc::ship_data_list list;
    auto* s = list.add_ships();
    s->set_ship_id(3);
    // 254 ASCII bytes, then two-byte characters: the one at bytes 254..255 does not fit whole.
    s->set_ship_insult(std::string(254, 'a') + "\xc3\xa9\xc3\xa9");
    // 254 + 2 bytes exceed the 255-byte limit, so the whole character goes and 254 bytes remain.
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.find(3)->name, std::string(254, 'a'));
    // 253 + 2 = 255 bytes fits, so one whole two-byte character is kept.
    s->set_ship_insult(std::string(253, 'a') + "\xc3\xa9\xc3\xa9");
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.find(3)->name, std::string(253, 'a') + "\xc3\xa9");
    // 252 + 3 = 255 bytes fits one three-byte character, while the second would run past the
    // limit.
    s->set_ship_insult(std::string(252, 'a') + "\xe2\x82\xac\xe2\x82\xac");  // three-byte characters
    ships.apply_ship_list(list);
    EXPECT_EQ(ships.find(3)->name, std::string(252, 'a') + "\xe2\x82\xac");
}

TEST_F(ship_cache_test, mining_cache_of_a_ship_needs_a_claim) {
    mining_surface_caches mining(&port);
    DisplayShip ship;
    // With no claim vnum the lookup fails and logs. Once claim 4 is set, the first call creates
    // the cache and the next call returns the same one.
    EXPECT_EQ(ship.get_mining_surface_cache(mining), nullptr);
    EXPECT_TRUE(log.contains("Error in DisplayShip::get_mining_surface_cache(), no mining claim vnum?\n"));
    ship.claim_vnum = 4;
    mining_surface_cache* cache = ship.get_mining_surface_cache(mining);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->claim_vnum, 4);
    EXPECT_EQ(ship.get_mining_surface_cache(mining), cache);
    // A known location type maps to its text, and 0 falls back to the unknown-location text.
    EXPECT_STREQ(ship_location_name(SHIP_DOCKED), "Docked");
    EXPECT_STREQ(ship_location_name(0), "Unknown Ship Location");
}

}  // namespace
