// The tab's layout, its action buttons per situation, their clicks, and command output routing.

#include <gtest/gtest.h>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "displays/action_button_set.h"
#include "displays/scanner_tab_state.h"
#include "tests/displays/display_test_support.h"
#include "widgets/core/display_text_scale.h"

namespace {

// Stands in for a tab's output area. It counts clears and keeps only the last text shown, so a
// test can see both that output arrived and that the area was wiped first.
struct recorded_output : command_output_sink {
    void clear_output() override { clears++, text.clear(); }
    void show_output(std::string_view t) override { text = std::string(t); }
    int clears = 0;
    std::string text;
};

class action_buttons_test : public display_fixture {
  protected:
    void SetUp() override {
        display_fixture::SetUp();
        // Resetting the counter makes the first tab in each test tab0 and the second tab1.
        scanner_tab_state::reset_tab_counter_for_tests();
    }
    // "label@offset" for each button, in index order.
    static std::string describe(const action_button_plan& plan) {
        std::string out;
        for (const auto& b : plan.buttons) {
            // Buttons are joined with " | " in index order; the offset is the button's pixel
            // position below the top of the column.
            out += (out.empty() ? "" : " | ") + b.label + "@" + std::to_string(b.offset);
            if (b.with_tab_id)
                out += "+tab";
        }
        return out;
    }
    // "label=command" for each button, "+tab" when the command carries the tab id.
    static std::string commands(const action_button_plan& plan) {
        std::string out;
        for (const auto& b : plan.buttons) {
            out += (out.empty() ? "" : " | ") + b.label + "=" + b.command;
            if (b.with_tab_id)
                out += "+tab";
        }
        return out;
    }
    std::string plan_for(int location_type, bool use_scanners = false) {
        // Each call replaces the ship list with ship 7 at the given type, centred on u1 3 4 as the
        // tests' bodies and starports are, and makes it the controlled ship. Starports are not
        // touched here, so a test that wants none must clear them.
        ships_.Clear();
        auto& ship = add_ship(7, location_type);
        ship.set_system_center_locator("u1 3 4");
        send_ships();
        control(7, 0);
        return describe(plan_action_buttons(model, use_scanners));
    }
};

TEST(tab_layout, scanner_is_square_and_at_most_half_the_width) {
    struct {
        tab_rect tab;
        tab_rect scanner;
        int button_x;
        tab_rect output;
    } cases[] = {
        {{10, 20, 1000, 700}, {10, 20, 500, 500}, 510, {630, 20, 380, 700}},
        {{0, 0, 1000, 300}, {0, 0, 300, 300}, 300, {420, 0, 580, 300}},
        {{0, 0, 101, 480}, {0, 0, 50, 50}, 50, {170, 0, 0, 480}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, {120, 0, 0, 0}},
    };
    // The scanner side is the smaller of the tab height and half the width, rounded down; the
    // output follows a 120-wide column and gets the rest, clamped at 0. For 101 by 480 the side is
    // 50, the output starts at 170, and 101-50-120 goes to 0.
    for (const auto& c : cases) {
        const tab_layout layout = compute_tab_layout(c.tab);
        EXPECT_EQ(layout.scanner, c.scanner);
        EXPECT_EQ(layout.button_x, c.button_x);
        EXPECT_EQ(layout.button_y, c.tab.y);
        EXPECT_EQ(layout.output, c.output);
    }
}

TEST(tab_layout, at_large_text_the_map_gives_way_to_the_answers_down_to_half_its_size) {
    struct {
        tab_rect tab;
        int column_width, min_output;
        int side, output_width;
    } cases[] = {
        {{0, 0, 864, 480}, 120, 240, 432, 312},   // 100 %: room enough, as before
        {{0, 0, 744, 600}, 240, 480, 186, 318},   // 200 % in a 984-pixel window: half the square
        {{0, 0, 1360, 600}, 240, 480, 600, 520},  // 200 % maximised: nothing gives way
        {{0, 0, 1000, 600}, 240, 480, 280, 480},  // the square shrinks just enough
        {{0, 0, 360, 400}, 120, 240, 90, 150},    // the narrowest window at 100 %
    };
    // When the output would fall below min_output, the square shrinks to make room, but not below
    // half its usual side. At 744 by 600 with a 240 column the square would be 372 and the output
    // 132; reaching 480 needs side 24, so the side stops at 186 and the output gets 318. At 1000
    // wide, the needed side of 280 is above the floor of 250 and is used.
    for (const auto& c : cases) {
        const tab_layout layout = compute_tab_layout(c.tab, c.column_width, c.min_output);
        EXPECT_EQ(layout.scanner.width, c.side) << c.tab.width;
        EXPECT_EQ(layout.scanner.height, c.side) << c.tab.width;
        EXPECT_EQ(layout.output.width, c.output_width) << c.tab.width;
        EXPECT_EQ(layout.output.x, c.tab.x + c.side + c.column_width);
    }
}

TEST_F(action_buttons_test, button_table_per_location_type) {
    struct {
        int location_type;
        const char* buttons;
    } cases[] = {
        {1, ""},
        {0, ""},
        {99, ""},
        {3, "general scan@0+tab | mining scan@16+tab | show mining claim@32+tab | leave orbit@64"},
        {4, "disembark@0 | undock@32"},
        {5,
         "deploy spider@0 | general scan@32+tab | mining scan@48+tab | show mining claim@64+tab | "
         "launch@96"},
        {6, "return@0"},
        {2, "stop@0 | leave system@16 | system scan@48+tab | [ use scanners ]@80"},
    };
    // Location types with no buttons, unknown ones included, give an empty plan. Rows step by 16,
    // and groups are set one empty row apart, so leave orbit sits at 64 after show mining claim at
    // 32.
    for (const auto& c : cases) EXPECT_EQ(plan_for(c.location_type), c.buttons) << c.location_type;
}

TEST_F(action_buttons_test, close_orbit_with_a_starport_docks_first) {
    add_starport("u1 3 4", "Port");
    // A starport at the ship's centre adds a dock button at the top and moves the rest down two
    // rows.
    EXPECT_EQ(plan_for(3),
              "starport dock@0 | general scan@32+tab | mining scan@48+tab | show mining claim@64+tab | "
              "leave orbit@96");
}

TEST_F(action_buttons_test, in_system_list_numbers_the_orbits_in_both_modes) {
    add_body("u1 3 4", 0, 0);
    add_body("u1 3 4 2", 0, 20);
    add_body("u1 3 4 1", 10, 0);
    add_body("u1 3 4 3", 30, 0);
    // The bodies were added out of order, yet the buttons run orbit 1, 2, 3, and the centre body
    // gets its own button. In scanner mode each goto becomes a scan that carries the tab id, and
    // the toggle's label names the mode a click switches to.
    EXPECT_EQ(plan_for(2, false),
              "stop@0 | leave system@16 | system scan@48+tab | [ use scanners ]@80 | goto center@96 | "
              "goto orbit 1@112 | goto orbit 2@128 | goto orbit 3@144");
    EXPECT_EQ(plan_for(2, true),
              "stop@0 | leave system@16 | system scan@48+tab | [ use navigation ]@80 | scan center@96+tab | "
              "scan 1@112+tab | scan 2@128+tab | scan 3@144+tab");
    const action_button_plan plan = plan_action_buttons(model, false);
    // Index 4 is the centre, sent as course 0, and orbit n is sent as course n.
    EXPECT_EQ(plan.buttons[4].command, "course 0");
    EXPECT_EQ(plan.buttons[7].command, "course 3");
    EXPECT_TRUE(plan.buttons[3].is_mode_toggle);
    EXPECT_EQ(plan.buttons[3].command, "scanmode");
}

// What the server receives from each button: the command texts, in one table.
TEST_F(action_buttons_test, command_texts_per_situation) {
    add_body("u1 3 4", 0, 0);
    add_body("u1 3 4 1", 10, 0);
    add_body("u1 3 4 2", 0, 20);
    struct {
        int location_type;
        bool use_scanners, starport;
        const char* sent;
    } cases[] = {
        {3, false, false,
         "general scan=scan+tab | mining scan=scan mining+tab | show mining claim=claim show+tab | "
         "leave orbit=course leave"},
        {3, false, true,
         "starport dock=dock | general scan=scan+tab | mining scan=scan mining+tab | "
         "show mining claim=claim show+tab | leave orbit=course leave"},
        {4, false, false, "disembark=disembark | undock=undock"},
        {5, false, false,
         "deploy spider=deploy | general scan=scan+tab | mining scan=scan mining+tab | "
         "show mining claim=claim show+tab | launch=launch"},
        {6, false, false, "return=return"},
        {2, false, false,
         "stop=stop | leave system=course leave | system scan=scan+tab | [ use scanners ]=scanmode | "
         "goto center=course 0 | goto orbit 1=course 1 | goto orbit 2=course 2"},
        {2, true, false,
         "stop=stop | leave system=course leave | system scan=scan+tab | [ use navigation ]=gotomode | "
         "scan center=scan 0+tab | scan 1=scan 1+tab | scan 2=scan 2+tab"},
    };
    for (const auto& c : cases) {
        // Starports stay in the model between rows, so rows without one clear them before
        // planning.
        if (c.starport)
            add_starport("u1 3 4", "Port");
        else
            model.starports.clear();
        plan_for(c.location_type, c.use_scanners);
        EXPECT_EQ(commands(plan_action_buttons(model, c.use_scanners)), c.sent)
            << c.location_type << (c.use_scanners ? " scanners" : "") << (c.starport ? " starport" : "");
    }
}

// The column is as wide as the widest label needs, at least 120; the output area gives way.
TEST_F(action_buttons_test, the_column_widens_to_fit_every_label) {
    // The width is the widest measured label plus 6, but at least ACTION_BUTTON_WIDTH, which is
    // also used when there is no measurer. The longest label has 18 characters: at 7 per character
    // it needs 132, while at 6 it needs only 114, which the minimum covers.
    EXPECT_EQ(action_column_width(nullptr), ACTION_BUTTON_WIDTH);
    EXPECT_EQ(action_column_width([](std::string_view label) { return int(label.size()) * 6; }),
              ACTION_BUTTON_WIDTH);  // "[ use navigation ]": 18 * 6 + 6 = 114
    EXPECT_EQ(action_column_width([](std::string_view label) { return int(label.size()) * 7; }), 18 * 7 + 6);
    scanner_tab_state tab(model, &port);
    tab.set_label_width([](std::string_view label) { return int(label.size()) * 8; });
    plan_for(3);
    // With a 400-high tab the square is 400, so the output starts after the 150-wide column, and
    // that width also sizes each button.
    tab.set_rectangle({0, 0, 1000, 400});
    EXPECT_EQ(tab.layout().button_width, 18 * 8 + 6);
    EXPECT_EQ(tab.layout().output.x, 400 + 18 * 8 + 6);
    EXPECT_EQ(tab.layout().output.width, 1000 - 400 - (18 * 8 + 6));
    ASSERT_NE(tab.buttons().at(2), nullptr);
    EXPECT_EQ(tab.buttons()[2]->label, "show mining claim");
    EXPECT_EQ(tab.buttons()[2]->rect.width, 18 * 8 + 6);
    // Every known label has at most 18 characters, which keeps the width arithmetic above valid.
    for (const std::string& label : action_button_labels()) EXPECT_LE(int(label.size()), 18) << label;
}

TEST_F(action_buttons_test, crew_member_without_a_ship) {
    add_crew(3, 7, 0);
    send_crew();
    control(0, 3);
    // A crew member aboard no ship gets only the return button. Aboard a ship nobody controls, or
    // with nothing controlled, the plan says to leave the buttons as they are.
    EXPECT_EQ(describe(plan_action_buttons(model, false)), "return@0");
    // Aboard a ship that is not controlled: the buttons stay as they are.
    crew_.mutable_crewmembers(0)->set_aboard_ship_id(7);
    send_crew();
    EXPECT_TRUE(plan_action_buttons(model, false).leave_as_is);
    control(0, 0);
    EXPECT_TRUE(plan_action_buttons(model, false).leave_as_is);
}

TEST_F(action_buttons_test, tab_places_buttons_and_clicks_send_commands_with_the_tab_id) {
    scanner_tab_state tab(model, &port);
    EXPECT_EQ(tab.tab_id(), "tab0");
    add_ship(7, 4);
    send_ships();
    control(7, 0);
    tab.set_rectangle({10, 20, 1000, 700});
    ASSERT_EQ(tab.buttons().size(), 2u);
    EXPECT_EQ(tab.buttons()[1]->label, "undock");
    // x is the column edge 510, and y is the tab top 20 plus the row offset 32, giving 52; the
    // width is the minimum 120 and the height one 16-pixel row.
    EXPECT_EQ(tab.buttons()[1]->rect, (tab_rect{510, 52, 120, 16}));

    // A click sends a command message whose text is the button's command. Undock does not carry
    // the tab id, so extra_info is empty.
    tab.click_action_button(1);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "command");
    auto block = port.sent_as<velk_client_rpc::text_block>(0);
    EXPECT_EQ(block.text(), "undock");
    EXPECT_EQ(block.extra_info(), "");

    // The ship undocks into close orbit: the next ship_pos finds the buttons stale.
    ships_.mutable_ships(0)->set_location_type(3);
    model.ships.apply_ship_pos(ships_.ships(0));
    // The first check sees the new location type and rebuilds; the second finds nothing changed.
    EXPECT_TRUE(tab.lay_out_if_buttons_stale());
    EXPECT_FALSE(tab.lay_out_if_buttons_stale());
    ASSERT_EQ(tab.buttons().size(), 4u);
    EXPECT_EQ(tab.buttons()[0]->label, "general scan");
    tab.click_action_button(0);
    block = port.sent_as<velk_client_rpc::text_block>(1);
    EXPECT_EQ(block.text(), "scan");
    EXPECT_EQ(block.extra_info(), "tab0");

    // Back to docked: the list keeps its length, the entries past the set are empty.
    ships_.mutable_ships(0)->set_location_type(4);
    model.ships.apply_ship_pos(ships_.ships(0));
    EXPECT_TRUE(tab.lay_out_if_buttons_stale());
    ASSERT_EQ(tab.buttons().size(), 4u);
    EXPECT_EQ(tab.buttons()[2], nullptr);
    tab.click_action_button(2);  // an empty entry and an index past the end do nothing
    tab.click_action_button(5000);
    EXPECT_EQ(port.sent.size(), 2u);
}

// The toggle switches the tab's mode and rebuilds the labels locally without sending anything.
// Afterwards the scan buttons carry this tab's id.
TEST_F(action_buttons_test, mode_toggle_relabels_without_sending) {
    add_body("u1 3 4", 0, 0);
    add_body("u1 3 4 1", 10, 0);
    scanner_tab_state tab(model, &port);
    plan_for(2);
    tab.set_rectangle({0, 0, 800, 400});
    ASSERT_EQ(tab.buttons()[3]->label, "[ use scanners ]");
    tab.click_action_button(3);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(tab.use_scanners(), 1);
    EXPECT_EQ(tab.buttons()[3]->label, "[ use navigation ]");
    EXPECT_EQ(tab.buttons()[5]->label, "scan 1");
    EXPECT_EQ(tab.buttons()[5]->command_tab_id, tab.tab_id());
    tab.click_action_button(3);
    EXPECT_EQ(tab.use_scanners(), 0);
    EXPECT_EQ(tab.buttons()[5]->label, "goto orbit 1");
}

TEST_F(action_buttons_test, stale_check_follows_the_in_system_centre) {
    scanner_tab_state tab(model, &port);
    // Each call notes one change and reports it: first the centre, then the location type, which
    // starts at -1. A new centre makes the buttons stale again.
    EXPECT_FALSE(tab.lay_out_if_buttons_stale());  // no ship
    plan_for(2);
    EXPECT_TRUE(tab.lay_out_if_buttons_stale());
    EXPECT_EQ(tab.last_center(), "u1 3 4");
    EXPECT_TRUE(tab.lay_out_if_buttons_stale());  // then the type, -1 at start
    EXPECT_EQ(tab.last_location_type(), 2);
    EXPECT_FALSE(tab.lay_out_if_buttons_stale());
    ships_.mutable_ships(0)->set_system_center_locator("u1 3 4 1");
    model.ships.apply_ship_pos(ships_.ships(0));
    EXPECT_TRUE(tab.lay_out_if_buttons_stale());
}

TEST_F(action_buttons_test, bad_indices_and_big_systems) {
    scanner_tab_state tab(model, &port);
    // Indices 0 to 1000 are accepted and grow the list to fit, so index 1000 gives 1001 entries.
    // 1001 and negative indices log and return null, and a 1000-character command is kept as its
    // first 399.
    EXPECT_EQ(tab.get_or_create_action_button(1001, "x", "x", nullptr, false), nullptr);
    EXPECT_NE(
        log.text().find("Error in main_scanner_window_tab::get_or_create_action_button(), index was 1001."),
        std::string::npos);
    EXPECT_EQ(tab.get_or_create_action_button(-1, "x", "x", nullptr, false), nullptr);
    ASSERT_NE(tab.get_or_create_action_button(1000, "x", std::string(1000, 'c'), nullptr, false), nullptr);
    EXPECT_EQ(tab.buttons().size(), 1001u);
    EXPECT_EQ(tab.buttons()[1000]->command.size(), 399u);

    add_body("u1 3 4", 0, 0);
    // Orbit 100 lands at index 104, after the four fixed buttons and the centre, and 99 rows of 16
    // below orbit 1 at 112. Index 105 is null because the list keeps its 1001 entries from above.
    for (int i = 1; i <= 100; i++) add_body(("u1 3 4 " + std::to_string(i)).c_str(), i * 10, 0);
    plan_for(2);
    tab.set_rectangle({0, 0, 800, 400});
    EXPECT_EQ(tab.buttons()[104]->label, "goto orbit 100");
    EXPECT_EQ(tab.buttons()[104]->rect.y, 112 + 99 * 16);
    EXPECT_EQ(tab.buttons()[105], nullptr);
}

TEST_F(action_buttons_test, command_output_goes_to_its_tab_only) {
    scanner_tab_state first(model, &port), second(model, &port);
    recorded_output a, b;
    first.set_output_sink(&a);
    second.set_output_sink(&b);
    scanner_tab_state* const tabs[] = {&first, &second};
    // Output goes only to the tab whose id matches exactly, and that sink is cleared before it is
    // shown the text. Unknown, differently cased or junk ids return false and reach no sink.
    EXPECT_TRUE(route_command_output(tabs, "tab1", "~Rscan done"));
    EXPECT_EQ(b.text, "~Rscan done");
    EXPECT_EQ(b.clears, 1);
    EXPECT_EQ(a.text, "");

    // Twelve bytes starting with a NUL; the explicit length keeps everything after it.
    const std::string junk("\0\xff\x1b[31m tab9", 12);
    for (const std::string& id : {std::string("tab7"), std::string("tab"), std::string("TAB1"), junk}) {
        EXPECT_FALSE(route_command_output(tabs, id, std::string(100000, 'x')));
    }
    EXPECT_NE(
        log.text().find("Error in main_scanner_window_tab::notify_of_rx_command_output(), no tab with id "
                        "'tab7' found.\n"),
        std::string::npos);
    EXPECT_EQ(b.text, "~Rscan done");
    // Any bytes reach the area whole.
    EXPECT_TRUE(route_command_output(tabs, "tab0", junk));
    // The text is passed on byte for byte, NUL and escape included.
    EXPECT_EQ(a.text, junk);
}

TEST_F(action_buttons_test, disconnect_clear_empties_output_and_buttons) {
    scanner_tab_state tab(model, &port);
    recorded_output out;
    tab.set_output_sink(&out);
    plan_for(4);
    tab.set_rectangle({0, 0, 800, 400});
    EXPECT_FALSE(tab.buttons().empty());
    // Disconnecting drops every button and clears the output area once.
    tab.disconnect_clear();
    EXPECT_TRUE(tab.buttons().empty());
    EXPECT_EQ(out.clears, 1);
}

TEST_F(action_buttons_test, failed_send_is_logged) {
    scanner_tab_state tab(model, &port);
    plan_for(4);
    tab.set_rectangle({0, 0, 800, 400});
    // With the port disconnected, the click sends nothing and logs the command that could not be
    // sent.
    port.connected = false;
    tab.click_action_button(1);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_NE(log.text().find("Error sending command 'undock', not connected."), std::string::npos);
}

}  // namespace

// A larger button font takes taller rows: the buttons keep their order and spacing, scaled.
TEST_F(action_buttons_test, rows_grow_with_the_display_text_scale) {
    add_body("u1 3 4", 0, 0);
    add_body("u1 3 4 1", 10, 0);
    scanner_tab_state tab(model, &port);
    plan_for(2);
    // At 150 % rows are 24 high and each offset is scaled by 1.5, so 16 becomes 24 and 112 becomes
    // 168. Laying out again at 100 % restores the original positions.
    set_display_text_scale_percent(150);
    tab.set_rectangle({0, 0, 800, 400});
    ASSERT_EQ(tab.buttons()[5]->label, "goto orbit 1");
    EXPECT_EQ(tab.buttons()[1]->rect.y, 24);   // "leave system", 16 at 100 %
    EXPECT_EQ(tab.buttons()[5]->rect.y, 168);  // 112
    EXPECT_EQ(tab.buttons()[5]->rect.height, 24);
    set_display_text_scale_percent(100);
    tab.lay_out();
    EXPECT_EQ(tab.buttons()[5]->rect.y, 112);
    EXPECT_EQ(tab.buttons()[5]->rect.height, 16);
}
