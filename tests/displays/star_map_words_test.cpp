// The star map for the ear: each kind of cell in words, the zoom, the course's end, and the one line
// Enter answers where the game cannot take a course.

#include <gtest/gtest.h>

#include "displays/star_map_view.h"
#include "displays/star_map_words.h"
#include "tests/displays/star_map_fixture.h"

namespace {

using namespace star_map_words;

// Each test builds sectors, ships and crew through the fixture, and words() forwards to
// star_map_cell_words with universe 1 and a default, unset course end unless a case gives others.
class star_map_words_test : public star_map_fixture {
  protected:
    std::string words(int64_t x, int64_t y, int universe = 1, star_map_course_end course = {}) {
        return star_map_cell_words(model, x, y, universe, course);
    }
};

// The same cells as the text box test, each kind read as one comma-separated phrase; cell (8, 1)
// is left out here.
TEST_F(star_map_words_test, each_kind_of_cell_in_words) {
    set_sector(1, 0, 0, scanned,
               {{{1, 1}, star(7, 2)},
                {{2, 1}, partial | star(3, 0) | nebula(1, 0, 2)},
                {{3, 1}, dead_zone | nebula(0, 3, 0)},
                {{4, 1}, 0},
                {{5, 1}, flux_end(0)},
                {{6, 1}, flux_end(1)},
                {{7, 1}, flux_end(2)},
                {{9, 1}, partial_odd}});
    set_sector(2, 0, 0, scanned, {{{3, 4}, flux_end(2)}});
    // Read from the expected answers: a cell's flux names the exit given by the last numbers, so
    // (6, 1) reads "flux to 9, 5", and (3, 4) in universe 2 names the flux that starts there.
    add_flux(6, 1, 1, 9, 5, 1);
    add_flux(7, 1, 1, 3, 4, 2);
    add_flux(3, 4, 2, 8, 1, 1);
    const struct {
        int64_t x, y;
        int universe;
        const char* text;
    } cases[] = {
        {1, 1, 1, "Cell 1, 1: star class A, mass type III"},
        {2, 1, 1,
         "Cell 2, 1: partially scanned, star class M, mass type I, thin red nebula, thick blue nebula"},
        {3, 1, 1, "Cell 3, 1: dead zone, thick green nebula"},
        {4, 1, 1, "Cell 4, 1: unexplored"},
        {5, 1, 1, "Cell 5, 1: unexplored flux"},
        {6, 1, 1, "Cell 6, 1: flux to 9, 5"},
        {7, 1, 1, "Cell 7, 1: attic flux to 3, 4"},
        {3, 4, 2, "Cell 3, 4: basement flux to 8, 1"},
        {9, 1, 1, "Cell 9, 1: partially scanned, empty space"},
        {10, 10, 1, "Cell 10, 10: empty space"},
        {-20, -20, 1, "Cell -20, -20: unexplored"},  // not held: requested
        {int64_t(1) << 40, 0, 1, "Cell 1099511627776, 0: outside the map"},
    };
    // (10, 10) lies in the scanned sector with no entry, so it is empty space; (-20, -20) lies in
    // no held sector, so it reads unexplored, and 2^40 is far enough out to read "outside the
    // map".
    for (const auto& c : cases) EXPECT_EQ(words(c.x, c.y, c.universe), c.text);
    // Asking about a cell that is not held queues its sector, so the count is above zero after the
    // (-20, -20) case.
    EXPECT_GT(model.sectors.queued_count(), 0);
}

TEST_F(star_map_words_test, ships_crew_starports_and_the_course_end_are_named) {
    set_sector(1, 0, 0, scanned, {{{10, 8}, star(5, 1)}});
    auto& wren = add_ship(7, 1, "Wren");
    wren.set_universe(1);
    wren.set_interstellar_x(10.25);
    wren.set_interstellar_y(8.75);
    auto& docked = add_ship(8, 4, "Kite");
    docked.set_universe(1);
    docked.set_interstellar_x(3.5);
    docked.set_interstellar_y(2.5);
    send_ships();
    // The crew member's starport location "u1 3 2 1" and the docked ship at (3.5, 2.5) both fall
    // in cell (3, 2) of universe 1, so one phrase names the starport, the ship and the crew
    // member.
    add_crew(2, 8, 0, "ada").set_starport_location("u1 3 2 1");
    send_crew();
    add_starport("u1 3 2 1", "Vela Station");
    control(7, 0);
    star_map_course_end course;
    // The course end counts only when set is true; the default in words() leaves it unset.
    course.set = true;
    course.x = 12;
    course.y = 9;
    course.universe = 1;
    EXPECT_EQ(words(10, 8, 1, course), "Cell 10, 8: star class G, mass type II, your ship Wren");
    EXPECT_EQ(words(3, 2, 1, course), "Cell 3, 2: starport Vela Station, ship Kite, crew member Ada Lee");
    EXPECT_EQ(words(12, 9, 1, course), "Cell 12, 9: course end");
    // Universe 2 has no sector and no ships here, so the same coordinates read unexplored.
    EXPECT_EQ(words(10, 8, 2), "Cell 10, 8: unexplored") << "another universe";
}

// Light-years shown are the window divided by the scale, rounded down but at least 1: 400 / 41 =
// 9.76 gives 9 and 300 / 41 = 7.3 gives 7, while 100 / 195 still gives 1; a zero-sized window
// drops that clause.
TEST(star_map_zoom_words, pixels_and_light_years_shown) {
    EXPECT_EQ(star_map_zoom_words(41, 400, 300), "Zoom 41 pixels a light-year, 9 by 7 light-years shown");
    EXPECT_EQ(star_map_zoom_words(1, 400, 300), "Zoom 1 pixel a light-year, 400 by 300 light-years shown");
    EXPECT_EQ(star_map_zoom_words(195, 100, 50), "Zoom 195 pixels a light-year, 1 by 1 light-years shown");
    EXPECT_EQ(star_map_zoom_words(20, 0, 0), "Zoom 20 pixels a light-year");
}

TEST_F(star_map_words_test, enter_sets_a_course_from_either_map_or_says_what_to_do) {
    star_map_view free_view(model, &port, false, 20);
    EXPECT_EQ(free_view.set_course_by_keys(), "No cell selected: move with the arrow keys first");
    free_view.set_center(3.5, 4.5, 1);
    // From centre (3.5, 4.5) in cell (3, 4), one step right selects (4, 4).
    ASSERT_TRUE(free_view.move_selection(1, 0));
    const struct {
        int location_type;
        int ship, crew;
        const char* answer;
    } cases[] = {
        {1, 0, 0, "No ship under your control: take one with the buttons on the left"},
        {1, 0, 2, "On foot: type return to board a docked ship, then set the course"},
        {4, 7, 0, "Docked: type undock, then course leave, then set the course"},
        {2, 7, 0, "In a system: type course leave, then set the course"},
        {3, 7, 0, "In a system: type course leave, then set the course"},
        {5, 7, 0, "On a planet: type launch, then course leave, then set the course"},
        {6, 7, 0, "On a planet: type launch, then course leave, then set the course"},
        {1, 7, 0, "Course set to 4, 4"},
    };
    add_crew(2, 7, 0).set_starport_location("u1 3 4 1");
    send_crew();
    // Every case rebuilds the ship list with ship 7 at that location type; only the last, a
    // controlled ship in interstellar space, may send a course.
    for (const auto& c : cases) {
        ships_.Clear();
        add_ship(7, c.location_type, "Wren").set_universe(1);
        send_ships();
        control(c.ship, c.crew);
        EXPECT_EQ(free_view.set_course_by_keys(), c.answer) << c.location_type;
    }
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "set_interstellar_course");
    const auto sent = port.sent_as<qvclient_rpc::ship_data>(0);
    // The course aims at the selected cell's centre, 4 + 0.5.
    EXPECT_DOUBLE_EQ(sent.interstellar_x(), 4.5);
    EXPECT_DOUBLE_EQ(sent.interstellar_y(), 4.5);
    EXPECT_EQ(free_view.selection_description(), "Cell 4, 4: unexplored, course end");
}

}  // namespace
