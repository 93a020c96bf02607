// The control-change column for the ear: each row says ship or crew member, which one is controlled
// and why a row is greyed out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displays/control_change_list.h"
#include "tests/displays/display_test_support.h"

namespace {

// The fixture turns each of the list's buttons into the words a screen reader gets, in column
// order.
class control_change_words_test : public display_fixture {
  protected:
    std::vector<std::string> spoken() const {
        std::vector<std::string> rows;
        for (const auto& button : list.buttons()) rows.push_back(control_change_spoken(button));
        return rows;
    }
    control_change_list list;
};

TEST_F(control_change_words_test, rows_say_kind_control_and_greyed_out) {
    add_ship(7, 4, "Wren");
    add_ship(9, 1, "Kite");
    send_ships();
    add_crew(1, 7, 7, "ada");  // aboard Wren
    add_crew(2, 9, 0, "bo");   // on a starport
    add_crew(3, 0, 0, "cy");   // no home ship, on foot
    send_crew();
    // Each case sets a control context and lists the spoken rows expected after a rebuild; the
    // order of the rows stays the same, and only the "controlled" word moves.
    const struct {
        int ship, crew;
        std::vector<std::string> rows;
    } cases[] = {
        {7,
         0,
         {"Cy Lee, crew member, on foot", "Wren, ship, controlled",
          "Ada Lee, crew member, aboard Wren, greyed out", "Kite, ship, greyed out, nobody aboard",
          "Bo Lee, crew member, on foot"}},
        {0,
         2,
         {"Cy Lee, crew member, on foot", "Wren, ship", "Ada Lee, crew member, aboard Wren, greyed out",
          "Kite, ship, greyed out, nobody aboard", "Bo Lee, crew member, on foot, controlled"}},
    };
    for (const auto& c : cases) {
        control(c.ship, c.crew);
        list.rebuild(model);
        // The case's ship and crew numbers are streamed so that a failure names its case.
        EXPECT_EQ(spoken(), c.rows) << c.ship << " " << c.crew;
    }
}

TEST_F(control_change_words_test, a_crew_member_aboard_an_unknown_ship_and_a_bare_row) {
    // Ship 5 is never added, so the name of the ship is unknown: the row says "aboard a ship" and
    // is still greyed out.
    add_crew(4, 5, 5, "di");
    send_crew();
    list.rebuild(model);
    ASSERT_EQ(list.buttons().size(), 1u);
    EXPECT_EQ(control_change_spoken(list.buttons()[0]), "Di Lee, crew member, aboard a ship, greyed out");
    // A default state with only a label set is spoken as the label alone, with no kind or state
    // words.
    control_change_button_state bare;
    bare.label = "Wren";
    EXPECT_EQ(control_change_spoken(bare), "Wren");
}

}  // namespace
