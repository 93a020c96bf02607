// Which display the scanner window shows, and the status bar's three lines.

#include <gtest/gtest.h>

#include "displays/refresh_table.h"
#include "displays/scanner_display_choice.h"
#include "displays/status_bar_text.h"
#include "tests/displays/display_test_support.h"

namespace {

class scanner_state_test : public display_fixture {};

TEST_F(scanner_state_test, display_follows_the_location_type_and_a_crew_member_wins) {
    struct {
        int location_type;
        scanner_display shown;
    } cases[] = {
        {1, scanner_display::interstellar},   {2, scanner_display::close_orbit},
        {3, scanner_display::close_orbit},    {4, scanner_display::close_orbit},
        {5, scanner_display::landed_surface}, {6, scanner_display::mining_spider},
        {0, scanner_display::none},           {99, scanner_display::none},
    };
    for (const auto& c : cases) {
        ships_.Clear();
        add_ship(7, c.location_type);
        send_ships();
        control(7, 0);
        EXPECT_EQ(choose_scanner_display(model), c.shown) << c.location_type;
    }
    add_crew(3, 7, 0);
    send_crew();
    control(7, 3);
    EXPECT_EQ(choose_scanner_display(model), scanner_display::starport);
    EXPECT_EQ(zoom_target(model), scanner_display::starport);
}

TEST_F(scanner_state_test, nothing_controlled_is_a_logged_bad_state) {
    EXPECT_EQ(choose_scanner_display(model), scanner_display::none);
    EXPECT_NE(log.text().find("main_scanner_window::update() - bad state, s == NULL\n"), std::string::npos);
    EXPECT_EQ(location_text(model), "Unknown Location");
    EXPECT_FALSE(compute_status_bar_text(model).has_ship);
}

TEST_F(scanner_state_test, status_bar_lines_per_location_type) {
    struct {
        int location_type;
        const char* state;
        const char* detail;
    } cases[] = {
        {1, "Interstellar Space", "Fuel: 12.34"}, {2, "In System Travel", "Fuel: 12.34"},
        {3, "Close Orbit", "Port Nadir"},         {4, "Docked", "Port Nadir"},
        {5, "Landed", "Ship at location: 4, -9"}, {6, "Mining", "At location: 2, 3, depth 5"},
        {0, "Unknown Ship Location", ""},         {99, "Unknown Ship Location", ""},
    };
    add_starport("u1 12 -5 3", "Port Nadir");
    for (const auto& c : cases) {
        ships_.Clear();
        auto& ship = add_ship(7, c.location_type, "Wren");
        ship.set_fuel(1234);
        ship.set_system_center_locator("u1 12 -5 3");
        ship.set_landed_x(4);
        ship.set_landed_y(-9);
        ship.set_spider_x(2);
        ship.set_spider_y(3);
        ship.set_spider_depth(5);
        send_ships();
        control(7, 0);
        const status_bar_text text = compute_status_bar_text(model);
        EXPECT_TRUE(text.has_ship);
        EXPECT_EQ(text.ship, "Ship: Wren");
        EXPECT_EQ(text.state, c.state) << c.location_type;
        EXPECT_EQ(text.detail, c.detail) << c.location_type;
        EXPECT_FALSE(text.has_crew_line);
    }
}

TEST_F(scanner_state_test, location_texts) {
    auto& ship = add_ship(7, 3);
    ship.set_interstellar_x(12.7);
    ship.set_interstellar_y(-4.2);
    ship.set_system_center_locator("u1 12 -5");
    send_ships();
    control(7, 0);
    // The centre body is not known: the cell of the interstellar position.
    EXPECT_EQ(location_text(model), "System 12, -5");

    ships_.mutable_ships(0)->set_location_type(1);
    send_ships();
    EXPECT_EQ(location_text(model), "12.7, -4.2");

    ships_.mutable_ships(0)->set_location_type(2);
    send_ships();
    add_body("u1 12 -5", 0, 0);
    EXPECT_EQ(location_text(model), "System 12, -5");  // no children, no zone count
}

TEST_F(scanner_state_test, orbit_zone_count_grows_past_each_geometric_mean) {
    add_body("u1 12 -5", 0, 0);
    add_body("u1 12 -5 1", 10, 0);
    add_body("u1 12 -5 2", 0, 40);
    add_body("u1 12 -5 3", -90, 0);
    // Zone borders: sqrt(10 * 5) = 7.07, sqrt(40 * 10) = 20, sqrt(90 * 40) = 60.
    struct {
        double x, y;
        int zones;
    } cases[] = {{0, 0, 0},  {7, 0, 0},  {7.1, 0, 1}, {19.9, 0, 1},
                 {0, 20, 2}, {59, 0, 2}, {60, 0, 3},  {1e9, 0, 3}};
    const Body* center = model.bodies.find("u1 12 -5");
    ASSERT_NE(center, nullptr);
    for (const auto& c : cases) EXPECT_EQ(orbit_zone_count(*center, c.x, c.y), c.zones) << c.x << "," << c.y;

    auto& ship = add_ship(7, 2);
    ship.set_system_center_locator("u1 12 -5");
    ship.set_insystem_x(25);
    send_ships();
    control(7, 0);
    EXPECT_EQ(location_text(model), "System 12, -5 [2]");
}

TEST_F(scanner_state_test, disembarked_crew_member_gets_the_third_line) {
    add_ship(7, 4, "Wren");
    send_ships();
    add_starport("u1 12 -5 3", "Port Nadir");
    auto& member = add_crew(3, 7, 0, "ann");
    member.set_starport_location("u1 12 -5 3");
    member.set_room(0);
    send_crew();
    control(0, 3);
    status_bar_text text = compute_status_bar_text(model);
    EXPECT_TRUE(text.has_ship);  // the crew member's home ship
    EXPECT_EQ(text.ship, "Ship: Wren");
    EXPECT_EQ(text.location, "System 12, -5 orbit 3");
    EXPECT_EQ(text.state, "Disembarked");
    EXPECT_EQ(text.detail, "Port Nadir");
    ASSERT_TRUE(text.has_crew_line);
    EXPECT_EQ(text.crew, "Crew Member: Ann Lee");
    EXPECT_EQ(text.room, "Hangar Bay");

    // A room index the starport does not have leaves the right side empty.
    crew_.mutable_crewmembers(0)->set_room(5);
    send_crew();
    EXPECT_EQ(compute_status_bar_text(model).room, "");
    crew_.mutable_crewmembers(0)->set_room(-1);
    send_crew();
    EXPECT_EQ(compute_status_bar_text(model).room, "");

    // Aboard: the ship's own lines, no third line.
    crew_.mutable_crewmembers(0)->set_aboard_ship_id(7);
    send_crew();
    text = compute_status_bar_text(model);
    EXPECT_EQ(text.state, "Docked");
    EXPECT_FALSE(text.has_crew_line);
}

TEST_F(scanner_state_test, huge_positions_stay_defined) {
    auto& ship = add_ship(7, 3);
    ship.set_interstellar_x(1e300);
    ship.set_interstellar_y(-1e300);
    send_ships();
    control(7, 0);
    EXPECT_EQ(location_text(model).rfind("System ", 0), 0u);
}

}  // namespace

#include "displays/scanner_window_paint.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_glyph_set.h"

namespace {

// Every glyph a solid 6 x 10 block, so text shows as white boxes.
velk_glyph_set block_font() {
    velk_glyph_set font;
    velk_bitmap glyph(6, 10);
    glyph.Clear(velk_color(255, 255, 255));
    for (int code = velk_glyph_set::first_glyph; code <= velk_glyph_set::last_glyph; code++)
        font.set_glyph(code, glyph);
    return font;
}

TEST(scanner_window_paint, frame_line_and_circle) {
    velk_bitmap bitmap(300, 200);
    const velk_color accent(200, 100, 50), blue(0, 0, 255), black(0, 0, 0);
    paint_scanner_window(bitmap, 30, accent);
    EXPECT_EQ(bitmap.get_color(0, 0), black);
    EXPECT_EQ(bitmap.get_color(299, 199), black);
    EXPECT_EQ(bitmap.get_color(150, 0), accent);
    EXPECT_EQ(bitmap.get_color(0, 100), accent);
    EXPECT_EQ(bitmap.get_color(299, 100), accent);
    EXPECT_EQ(bitmap.get_color(150, 31), accent);
    EXPECT_EQ(bitmap.get_color(150, 100), blue);
    EXPECT_EQ(bitmap.get_color(150, 100 + 66 + 2), black);  // radius 200 / 3

    const scanner_window_layout layout = compute_scanner_window_layout(300, 200, 10);
    EXPECT_EQ(layout.status_height, 30);
    EXPECT_EQ(layout.status_width, 298);
    EXPECT_EQ(layout.display_y, 32);
    EXPECT_EQ(layout.display_height, 200 - 30 - 3);
    EXPECT_GE(compute_scanner_window_layout(1, 1, 10).display_height, 0);
}

TEST(status_bar_paint, game_name_alone_or_three_lines) {
    const velk_glyph_set font = block_font();
    velk_bitmap bitmap(200, 30);
    paint_status_bar(bitmap, status_bar_text{}, font);
    const velk_color black(0, 0, 0);                // text blends to 254 or 255
    EXPECT_GT(bitmap.get_color(100, 15).red, 250);  // "Quorvane", 48 wide, centred on line 2
    EXPECT_EQ(bitmap.get_color(75, 15), black);
    EXPECT_EQ(bitmap.get_color(100, 5), black);

    status_bar_text text;
    text.has_ship = true;
    text.ship = "Ship: A";
    text.location = "1, 2";
    text.state = "Docked";
    paint_status_bar(bitmap, text, font);
    EXPECT_GT(bitmap.get_color(3, 0).red, 250);
    EXPECT_EQ(bitmap.get_color(2, 0), black);
    EXPECT_GT(bitmap.get_color(195, 5).red, 250);  // right text ends 4 pixels before the edge
    EXPECT_EQ(bitmap.get_color(196, 5), black);
    EXPECT_EQ(bitmap.get_color(5, 25), black);  // no third line

    // Too narrow for both (47 pixels for 42 + 24): the right text keeps at most half, cut to "...",
    // and the left one takes the rest, "S...", x 3..26; the right one ends 4 before the edge.
    velk_bitmap narrow(60, 30);
    paint_status_bar(narrow, text, font);
    for (int x : {3, 26, 38, 55}) EXPECT_GT(narrow.get_color(x, 0).red, 250) << x;
    for (int x : {27, 37, 56}) EXPECT_EQ(narrow.get_color(x, 0), black) << x;
}

// A ship named with hundreds of characters is cut with "..." before the location text, which stays
// whole against the right edge; the two never overlap.
TEST(status_bar_paint, a_long_name_is_cut_with_an_ellipsis_before_the_other_text) {
    const velk_glyph_set font = block_font();
    const std::string name = "Ship: " + std::string(255, 'W');
    const status_line_fit fit = fit_status_line(font, name, "System 12, 5", 400);
    EXPECT_EQ(fit.right, "System 12, 5");
    EXPECT_EQ(fit.right_x, 400 - 4 - 12 * 6);
    ASSERT_GE(fit.left.size(), 3u);
    EXPECT_EQ(fit.left.substr(fit.left.size() - 3), "...");
    EXPECT_EQ(fit.left.compare(0, 6, "Ship: "), 0);
    // 400 - 7 - 6 (a space) - 72 = 315 pixels: 52 characters of 6.
    EXPECT_EQ(fit.left.size(), 52u);
    EXPECT_LE(3 + int(fit.left.size()) * 6 + 6, fit.right_x);

    status_bar_text text;
    text.has_ship = true;
    text.ship = name;
    text.location = "System 12, 5";
    velk_bitmap bitmap(400, 30);
    paint_status_bar(bitmap, text, font);
    const velk_color black(0, 0, 0);
    EXPECT_GT(bitmap.get_color(3 + 52 * 6 - 1, 0).red, 250);  // the last dot
    for (int x = 3 + 52 * 6; x < fit.right_x; x++) EXPECT_EQ(bitmap.get_color(x, 0), black) << x;
    EXPECT_GT(bitmap.get_color(fit.right_x, 0).red, 250);

    // A cut never splits a character of two bytes.
    std::string two_byte = "Ship: ";
    for (int i = 0; i < 100; i++) two_byte += "\xc3\xa9";
    const status_line_fit cut = fit_status_line(font, two_byte, "x", 200);
    ASSERT_GE(cut.left.size(), 3u);
    const std::string kept = cut.left.substr(0, cut.left.size() - 3);
    EXPECT_EQ((kept.size() - 6) % 2, 0u) << kept.size();
}

}  // namespace

// The refresh table: which windows refresh after each kind of model change, in order.
TEST(refresh_table_test, each_change_refreshes_its_windows_in_order) {
    using step = refresh_step;
    const std::vector<step> roster = {step::update_and_lay_out_tabs, step::rebuild_control_column};
    EXPECT_EQ(refresh_steps(model_change::ships), roster);
    EXPECT_EQ(refresh_steps(model_change::crew), roster);
    EXPECT_EQ(refresh_steps(model_change::ship_moved),
              (std::vector<step>{step::lay_out_stale_tabs, step::update_main_scanner}));
    // A control change: the roster once per changed id, then the maps start afresh on the new ship,
    // the Starmap tab re-centres and the output areas clear.
    const std::vector<step> after_control = {step::drop_star_map_images, step::recentre_star_map_tab,
                                             step::clear_outputs};
    EXPECT_EQ(refresh_steps(model_change::control, false, false), after_control);
    std::vector<step> one = roster;
    one.insert(one.end(), after_control.begin(), after_control.end());
    EXPECT_EQ(refresh_steps(model_change::control, true, false), one);
    EXPECT_EQ(refresh_steps(model_change::control, false, true), one);
    std::vector<step> both = roster;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(refresh_steps(model_change::control, true, true), both);
    EXPECT_EQ(refresh_steps(model_change::star_map), std::vector<step>{step::drop_star_map_images});
    EXPECT_EQ(refresh_steps(model_change::mining_or_starport), std::vector<step>{step::update_main_scanner});
    EXPECT_EQ(refresh_steps(model_change::cleared),
              (std::vector<step>{step::drop_star_map_images, step::update_and_lay_out_tabs,
                                 step::rebuild_control_column, step::update_and_lay_out_tabs,
                                 step::rebuild_control_column, step::disconnect_clear_tabs}));
}

// At a large display text scale a line that does not fit side by side takes two rows, the right
// text under the left one and against the right edge, and the bar asks for the row it needs.
TEST(status_bar_paint, split_lines_take_two_rows_instead_of_cutting) {
    const velk_glyph_set font = block_font();  // 6 x 10
    status_bar_text text;
    text.has_ship = true;
    text.ship = "Ship: Starwind";               // 84 pixels
    text.location = "System 8, 8 orbit 3 [0]";  // 138 pixels
    text.state = "Docked";
    text.detail = "Gloam 3 Orbital";
    text.has_crew_line = true;
    text.crew = "Crew: A";
    text.room = "Bridge";
    EXPECT_EQ(status_bar_rows(text, font, 400), 3);
    EXPECT_EQ(status_bar_rows(text, font, 200), 4);  // 84 + 138 > 200 - 13
    EXPECT_EQ(status_bar_rows(status_bar_text{}, font, 10), 3);

    velk_bitmap bitmap(200, 40);
    paint_status_bar(bitmap, text, font, true);
    const velk_color black(0, 0, 0);
    EXPECT_GT(bitmap.get_color(3, 0).red, 250);
    EXPECT_EQ(bitmap.get_color(3 + 84, 5), black);            // the name whole, nothing after it
    EXPECT_GT(bitmap.get_color(200 - 4 - 138, 15).red, 250);  // the location whole on row 2
    EXPECT_GT(bitmap.get_color(195, 15).red, 250);
    EXPECT_GT(bitmap.get_color(3, 25).red, 250);  // "Docked" on row 3
    EXPECT_GT(bitmap.get_color(3, 35).red, 250);  // the crew line on row 4
    // Without the rows, the same line is cut as before.
    velk_bitmap three_rows(200, 30);
    paint_status_bar(three_rows, text, font, true);
    EXPECT_GT(three_rows.get_color(3, 25).red, 250);  // the crew line stays on row 3
    EXPECT_EQ(compute_scanner_window_layout(300, 200, 10, 4).status_height, 40);
}

// The scripts' lines follow the game's, one row each, with a ship or without; a gauge is a bar at
// the right filled to its share, its numbers before it.
TEST(status_bar_paint, extra_lines_follow_the_game_lines_with_their_gauges) {
    const velk_glyph_set font = block_font();  // 6 x 10
    status_bar_text text;
    text.has_ship = true;
    text.ship = "Ship: A";
    text.state = "Docked";
    text.extra = {{"Fuel low", true, 0.5, "8 of 16"}, {"Target", false, 0, ""}};
    EXPECT_EQ(status_bar_rows(text, font, 400), 5);
    velk_bitmap bitmap(200, 50);
    paint_status_bar(bitmap, text, font);
    const velk_color black(0, 0, 0);
    EXPECT_GT(bitmap.get_color(3, 30).red, 250) << "the first extra line on row 4";
    EXPECT_GT(bitmap.get_color(3, 40).red, 250) << "the second on row 5";
    // The bar: 66 wide ending 4 before the edge (x 130 .. 195), framed, half filled.
    EXPECT_GT(bitmap.get_color(130, 35).red, 250);
    EXPECT_GT(bitmap.get_color(195, 35).red, 250);
    const velk_color filled = bitmap.get_color(140, 35), unfilled = bitmap.get_color(180, 35);
    EXPECT_EQ(filled.red, 0);
    EXPECT_GT(filled.green, 100);
    EXPECT_EQ(unfilled, velk_color(40, 40, 40));
    EXPECT_GT(bitmap.get_color(130 - 6 - 1, 30).red, 250) << "the numbers end before the bar";
    EXPECT_EQ(bitmap.get_color(180, 45), black) << "no bar on a line without a gauge";

    status_bar_text no_ship;
    no_ship.extra = {{"Waiting for the game", false, 0, ""}};
    EXPECT_EQ(status_bar_rows(no_ship, font, 400), 4);
    velk_bitmap alone(200, 40);
    paint_status_bar(alone, no_ship, font);
    EXPECT_GT(alone.get_color(100, 15).red, 250) << "the game name still on line 2";
    EXPECT_GT(alone.get_color(3, 30).red, 250);
}
