/*
 * Tests for crew_roster, run against the recording port and log capture from game_fixture. They
 * cover names built from the first roster that names a member, full lists and single-position
 * updates, the controlled member, per-member camera positions, a capacity limit and clear. The
 * helper member() builds one crewmember message and roster() applies a set of them as one list, so
 * each test states only the fields it checks.
 */
#include "game/crew_roster.h"

#include "game/ship_cache.h"
#include "tests/game/game_test_support.h"

namespace {

class crew_roster_test : public game_fixture {
  protected:
    // Every member gets the same names and home ship 1. Only id, aboard ship, starport string and
    // room vary, and these are the fields the tests compare against location and room.
    static qvclient_rpc::crewmember_data member(int id, int aboard, const char* starport = "", int room = 0) {
        qvclient_rpc::crewmember_data data;
        data.set_crewmember_id(id);
        data.set_first_name("ann");
        data.set_last_name("lee");
        data.set_home_ship_id(1);
        data.set_aboard_ship_id(aboard);
        data.set_starport_location(starport);
        data.set_room(room);
        return data;
    }
    // Members go into the list in the given order, which matters where a bad entry partway through
    // stops the list.
    void roster(std::initializer_list<qvclient_rpc::crewmember_data> members) {
        qvclient_rpc::crewmember_data_list list;
        for (const auto& m : members) *list.add_crewmembers() = m;
        crew.apply_crew_list(list);
    }

    crew_roster crew;
    ship_cache ships;
};

// Before the first letter, blanks (space, tab, newline) and two-character "~X" colour codes are
// skipped, and only that one letter is uppercased. A digit, an existing capital, a non-ASCII first
// byte, an empty string or a lone "~" comes back unchanged, and later words keep their case ("mary
// ann" gives "Mary ann").
TEST(capitalize_name_test, only_the_first_letter_after_blanks_and_colour_codes_changes) {
    struct name_case {
        const char* in;
        const char* out;
    } cases[] = {
        {"maria", "Maria"},
        {" ~Gmaria", " ~GMaria"},
        {"\t\n~H~Ylopez", "\t\n~H~YLopez"},
        {"Maria", "Maria"},
        {"3po", "3po"},
        {"", ""},
        {"~", "~"},
        {" ", " "},
        {"élan", "élan"},
        {"mary ann", "Mary ann"},
    };
    // The input is streamed on failure so the failing case is named.
    for (const auto& c : cases) EXPECT_EQ(capitalize_name(c.in), c.out) << c.in;
}

// The first list builds " ~GMaria Lopez" from the capitalised first and last names. A second list
// for the same id with a new first name keeps that display name while still taking the new aboard
// ship id.
TEST_F(crew_roster_test, display_names_are_built_once_from_the_first_roster) {
    auto maria = member(4, 1);
    maria.set_first_name(" ~Gmaria");
    maria.set_last_name("lopez");
    roster({maria});
    EXPECT_EQ(crew.find(4)->display_name, " ~GMaria Lopez");
    maria.set_first_name("someone");
    maria.set_aboard_ship_id(2);
    roster({maria});
    EXPECT_EQ(crew.find(4)->display_name, " ~GMaria Lopez");
    EXPECT_EQ(crew.find(4)->aboard_ship_id, 2);
}

// Id 0 in third place ends the list, so member 3 after it is never applied and the count is 2.
// Applying a list that names only member 3 then gives 3, so members a list leaves out stay held.
// An unreadable starport string leaves the location uninitialised.
TEST_F(crew_roster_test, a_zero_id_stops_the_list_and_missing_members_stay) {
    auto controlled = member(2, 0, "u1 8 8 3", 4);
    controlled.set_is_controlled(1);
    roster({member(1, 1), controlled, member(0, 1), member(3, 1)});
    EXPECT_EQ(crew.count(), 2);
    EXPECT_TRUE(log.contains("Error in update_crewmember_list(), received bad crewmember data.\n"));
    ASSERT_NE(crew.controlled_crew(), nullptr);
    EXPECT_EQ(crew.controlled_crew()->location.text(), "u1 8 8 3");
    EXPECT_EQ(crew.controlled_crew()->room, 4);
    roster({member(3, 1)});
    EXPECT_EQ(crew.count(), 3);
    roster({member(5, 0, "junk")});
    EXPECT_TRUE(crew.find(5)->location.is_uninitialized);
}

// A position update never creates a member: an unknown id is logged by its number and id 0 as bad
// data, and the roster stays empty.
TEST_F(crew_roster_test, positions_for_unknown_or_zero_ids_are_rejected) {
    crew.apply_crew_pos(member(9, 0));
    crew.apply_crew_pos(member(0, 0));
    EXPECT_TRUE(log.contains("Error in update_crewmember_position(), no crewmember with id 9.\n"));
    EXPECT_TRUE(log.contains("Error in update_crewmember_position(), received bad crewmember data.\n"));
    EXPECT_EQ(crew.count(), 0);
}

// Of the five moves, only leaving a ship for a starport (5 to 0) removes the member's camera
// position. Staying put, staying off ship, boarding and switching ships all keep it.
TEST_F(crew_roster_test, leaving_a_ship_drops_the_starport_camera_position) {
    struct leave_case {
        int aboard_before, aboard_after;
        bool keeps_view;
    } cases[] = {{5, 0, false}, {0, 0, true}, {5, 5, true}, {0, 5, true}, {5, 6, true}};
    for (const auto& c : cases) {
        crew.clear();
        roster({member(7, c.aboard_before)});
        // Position 10, 20 is created for member 7 before each move, so the check after the move
        // shows whether it survived.
        crew.get_or_create_view_position(7, 10, 20);
        crew.apply_crew_pos(member(7, c.aboard_after, c.aboard_after ? "" : "u1 8 8 3 1", 2));
        EXPECT_EQ(crew.view_position(7) != nullptr, c.keeps_view)
            << c.aboard_before << " -> " << c.aboard_after;
        EXPECT_EQ(crew.find(7)->aboard_ship_id, c.aboard_after);
    }
    // A camera position can exist for an id the roster does not hold. A second call for id 8
    // returns the stored position, so x stays 1 and the new 5, 5 is ignored.
    EXPECT_EQ(crew.get_or_create_view_position(8, 1, 2).y, 2);
    EXPECT_EQ(crew.get_or_create_view_position(8, 5, 5).x, 1);  // kept
}

// Each flag compares the new id with the one held before the message: ship 0 to 1 changes the ship
// only, and repeating it changes nothing. Ship 1 to 0 with crew 0 to 3 changes both, and ship 0 to
// 2 with crew 3 kept changes the ship only. The ship id lands in the ship_cache that was passed
// in.
TEST_F(crew_roster_test, control_change_reports_which_ids_changed) {
    struct control_case {
        int ship, crew;
        bool ship_changed, crew_changed;
    } cases[] = {{1, 0, true, false},
                 {1, 0, false, false},
                 {0, 3, true, true},
                 {0, 3, false, false},
                 {2, 3, true, false}};
    for (const auto& c : cases) {
        qvclient_rpc::control_context_data message;
        message.set_ship_index(c.ship);
        message.set_crew_index(c.crew);
        control_change_result result = crew.apply_control_change(message, ships);
        EXPECT_EQ(result.ship_changed, c.ship_changed) << c.ship << "/" << c.crew;
        EXPECT_EQ(result.crew_changed, c.crew_changed) << c.ship << "/" << c.crew;
        EXPECT_EQ(ships.controlled_ship_id(), c.ship);
        EXPECT_EQ(crew.controlled_crew_id(), c.crew);
    }
    EXPECT_EQ(crew.controlled_crew(), nullptr);  // id 3 names no roster entry
}

// With room for 4, a list of 10 leaves 4 held. The next list names 2 new ids, and 4 held plus 2
// new would not fit, so the 4 it leaves out are dropped and 2 remain. In a crowd of 10, the
// controlled member is the last entry, yet it is among the 4 kept.
TEST_F(crew_roster_test, a_list_replaces_what_it_no_longer_names_when_its_members_do_not_fit) {
    crew_roster few(4);
    qvclient_rpc::crewmember_data_list hostile;
    for (int i = 1; i <= 10; i++) hostile.add_crewmembers()->set_crewmember_id(i);
    few.apply_crew_list(hostile);
    ASSERT_EQ(few.count(), 4);
    qvclient_rpc::crewmember_data_list own;
    own.add_crewmembers()->set_crewmember_id(50);
    auto* controlled = own.add_crewmembers();
    controlled->set_crewmember_id(51);
    controlled->set_is_controlled(1);
    few.apply_crew_list(own);
    EXPECT_EQ(few.count(), 2);
    ASSERT_NE(few.controlled_crew(), nullptr);
    EXPECT_EQ(few.controlled_crew()->crewmember_id, 51);
    // The controlled member of a list too long to hold is held.
    qvclient_rpc::crewmember_data_list crowd;
    for (int i = 100; i < 110; i++) crowd.add_crewmembers()->set_crewmember_id(i);
    crowd.mutable_crewmembers(9)->set_is_controlled(1);
    few.apply_crew_list(crowd);
    EXPECT_EQ(few.count(), 4);
    EXPECT_EQ(few.controlled_crew_id(), 109);
    EXPECT_NE(few.controlled_crew(), nullptr);
}

// Names are capped at 255 bytes. The first name is 254 'a' plus a two-byte character (256 bytes),
// and the cut drops the whole character, leaving 254 rather than a broken byte. 300 'b' become
// 255.
TEST_F(crew_roster_test, long_names_are_cut_at_a_character_boundary) {
    qvclient_rpc::crewmember_data_list list;
    auto* member = list.add_crewmembers();
    member->set_crewmember_id(4);
    member->set_first_name(std::string(254, 'a') + "\xc3\xa9");
    member->set_last_name(std::string(300, 'b'));
    crew.apply_crew_list(list);
    EXPECT_EQ(crew.find(4)->first_name, std::string(254, 'a'));
    EXPECT_EQ(crew.find(4)->last_name, std::string(255, 'b'));
}

// Clear also resets the controlled id to 0 and drops the camera position created for member 2.
TEST_F(crew_roster_test, clear_forgets_members_control_and_camera_positions) {
    auto controlled = member(2, 0);
    controlled.set_is_controlled(1);
    roster({controlled});
    crew.get_or_create_view_position(2, 1, 1);
    crew.clear();
    EXPECT_EQ(crew.count(), 0);
    EXPECT_EQ(crew.controlled_crew_id(), 0);
    EXPECT_EQ(crew.view_position(2), nullptr);
}

}  // namespace
