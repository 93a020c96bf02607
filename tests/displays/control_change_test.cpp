// The control-change column: order, indent, colours, enabling, clicks and a column too long to fit.

#include <gtest/gtest.h>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/control_change_list.h"
#include "tests/displays/display_test_support.h"
#include "widgets/core/display_text_scale.h"

namespace {

// Each test fills the fixture's model through the server's packets, rebuilds this list from it and
// checks the rows that come out; the list keeps no link to the model between rebuilds.
class control_change_test : public display_fixture {
  protected:
    // "S7 C3> ..." in column order: S ship, C crew, '>' indented, '*' highlighted, '-' disabled.
    std::string describe() const {
        std::string out;
        for (const auto& b : list.buttons()) {
            out += out.empty() ? "" : " ";
            out += (b.is_ship ? "S" : "C") + std::to_string(b.target_id);
            // Indentation is read from the x position, and 16 is the crew indent only at the
            // default text scale, so a scaled test gets no '>' from this.
            if (b.x == 16)
                out += ">";
            if (b.normal_colors)
                out += "*";
            if (!b.enabled)
                out += "-";
        }
        return out;
    }
    control_change_list list;
};

// The crew member with no home ship comes first, then each ship by id with its own crew by id
// beneath it; ships with nobody aboard and crew still aboard a ship are disabled, and only the
// controlled ship is highlighted.
TEST_F(control_change_test, ships_are_followed_by_their_crew) {
    add_ship(9, 4);
    add_ship(7, 4);
    add_ship(2, 4);
    send_ships();
    add_crew(5, 7, 7);  // aboard its ship
    add_crew(4, 9, 0);  // on a starport
    add_crew(1, 7, 7);
    add_crew(8, 0, 0);  // no home ship: first
    send_crew();
    control(7, 0);
    list.rebuild(model);
    EXPECT_EQ(describe(), "C8 S2- S7* C1>- C5>- S9- C4>");
    // Row 3 is C1, the first crew member under ship 7: y 48 is 3 rows of 16 pixels, and its
    // 16-pixel indent plus 104 of width give 120.
    const auto& crew = list.buttons()[3];
    EXPECT_EQ(crew.x, 16);
    EXPECT_EQ(crew.width, 104);
    EXPECT_EQ(crew.y, 48);
    // "Ship" is add_ship's default name, and "Ann Lee" is add_crew's default first name "ann" and
    // fixed last name "lee", each capitalised.
    EXPECT_EQ(list.buttons()[2].label, "Ship");
    EXPECT_EQ(crew.label, "Ann Lee");

    // Crew member and ship both controlled: both highlighted.
    control(7, 4);
    list.rebuild(model);
    EXPECT_EQ(describe(), "C8 S2- S7* C1>- C5>- S9- C4>*");
}

// control_change_order has to be a strict ordering for the sort: a ship comes before its own crew,
// a crew member with no home ship comes before any ship, and crew order follows their ships'
// order, not their own ids.
TEST_F(control_change_test, order_is_strict_whatever_the_ids) {
    control_change_button_state ship{true, 7}, crew_of_7{false, 3, 7}, orphan{false, 9, 0},
        crew_of_8{false, 1, 8};
    EXPECT_TRUE(control_change_order(ship, crew_of_7));
    EXPECT_FALSE(control_change_order(crew_of_7, ship));
    EXPECT_TRUE(control_change_order(orphan, ship));
    EXPECT_TRUE(control_change_order(crew_of_7, crew_of_8));
    // Irreflexive: no row is ordered before itself.
    EXPECT_FALSE(control_change_order(ship, ship));
}

TEST_F(control_change_test, a_disabled_button_still_sends) {
    add_ship(7, 4);
    add_ship(8, 4);
    send_ships();
    control(7, 0);
    list.rebuild(model);
    ASSERT_FALSE(list.buttons()[1].enabled);
    // Row 1 is ship 8, disabled because nobody is aboard, yet the click still sends ship 8 with
    // crew index 0.
    EXPECT_TRUE(list.click(1, &port));
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "control_change");
    const auto message = port.sent_as<qvclient_rpc::control_context_data>(0);
    EXPECT_EQ(message.ship_index(), 8);
    EXPECT_EQ(message.crew_index(), 0);
    // Row 2 is past the two rows, so nothing is sent.
    EXPECT_FALSE(list.click(2, &port));
    port.connected = false;
    // With the port disconnected, the click fails and logs instead of sending.
    EXPECT_FALSE(list.click(0, &port));
    EXPECT_TRUE(log.contains("Error sending control_change, not connected."));
}

TEST_F(control_change_test, a_thousand_ships_scroll_and_the_controlled_one_stays_in_view) {
    for (int id = 1; id <= 1000; id++) add_ship(id, 4);
    for (int id = 1; id <= 1000; id++) add_crew(id, id, id);
    send_ships();
    send_crew();
    control(900, 0);
    // A 480-pixel column holds 480 / 16 = 30 rows.
    list.lay_out(model, 480);
    list.rebuild(model);
    ASSERT_EQ(list.buttons().size(), 2000u);
    EXPECT_EQ(list.visible_rows(), 30);
    // Each of ships 1 to 899 is followed by its one crew member, so ship 900 sits at row 1798.
    const int row = 2 * 899;  // ship 900 follows 899 ships and their crew
    EXPECT_EQ(list.buttons()[size_t(row)].target_id, 900);
    EXPECT_TRUE(list.buttons()[size_t(row)].shown);
    // A point 3 pixels below the row's top maps back to that row.
    EXPECT_EQ(list.hit_test(5, list.buttons()[size_t(row)].y + 3), row);
    int shown = 0;
    for (const auto& b : list.buttons()) shown += b.shown;
    EXPECT_EQ(shown, 30);

    // Scrolling far past the end stops at the last full page, 2000 - 30 = 1970.
    EXPECT_FALSE(list.scroll_rows(100000) && list.first_row() != 2000 - 30);
    EXPECT_EQ(list.first_row(), 1970);
    EXPECT_TRUE(list.scroll_rows(-100000));
    EXPECT_EQ(list.first_row(), 0);
    // Already at the top, a further scroll up moves nothing and returns false.
    EXPECT_FALSE(list.scroll_rows(-1));
    EXPECT_EQ(list.hit_test(5, 5), 0);
    // Points above the first row or below every row hit nothing.
    EXPECT_EQ(list.hit_test(5, -1), -1);
    EXPECT_EQ(list.hit_test(5, 480 * 100), -1);
}

TEST_F(control_change_test, gone_targets_lose_their_buttons) {
    add_ship(7, 4);
    add_ship(8, 4);
    send_ships();
    list.rebuild(model);
    EXPECT_EQ(list.buttons().size(), 2u);
    // disconnect_clear empties the model, and the next rebuild drops every button rather than
    // keeping stale targets.
    model.disconnect_clear();
    list.rebuild(model);
    EXPECT_TRUE(list.buttons().empty());
    EXPECT_EQ(list.hit_test(0, 0), -1);
}

}  // namespace

// At twice the text size the rows and widths double, so a doubled button font fits their labels; the
// scroll still counts whole rows.
TEST_F(control_change_test, rows_grow_with_the_display_text_scale) {
    // The scale is set through a free function, not the list, so the test puts it back to 100 at
    // the end to keep it from reaching later tests.
    set_display_text_scale_percent(200);
    add_ship(7, 4);
    send_ships();
    add_crew(5, 7, 7);
    add_crew(6, 7, 7);
    send_crew();
    control(7, 0);
    list.rebuild(model);
    list.lay_out(model, 80);
    ASSERT_EQ(list.buttons().size(), 3u);
    const auto& crew = list.buttons()[1];
    // Every measure doubles: the indent is 32, the crew width is 208 (32 + 208 = 240, the ship's
    // width), and row 1 starts at y 32.
    EXPECT_EQ(crew.x, 32);
    EXPECT_EQ(crew.width, 208);
    EXPECT_EQ(crew.y, 32);
    EXPECT_EQ(crew.height, 32);
    EXPECT_EQ(list.buttons()[0].width, 240);
    // An 80-pixel column holds 80 / 32 = 2.5 rows, and only whole rows count.
    EXPECT_EQ(list.visible_rows(), 2);
    EXPECT_FALSE(list.buttons()[2].shown);  // 64 + 32 > 80
    // y 40 falls within row 1, which spans 32 to 63.
    EXPECT_EQ(list.hit_test(40, 40), 1);
    set_display_text_scale_percent(100);
}
