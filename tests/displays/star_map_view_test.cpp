// The star map's view: zoom steps, the mouse (leave, wheel, drag, click, right click), the text
// box's lines, the overlays, and the bad input a server or a window may hand it.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "displays/star_map_cells.h"
#include "displays/star_map_text.h"
#include "displays/star_map_view.h"
#include "tests/displays/star_map_fixture.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_bitmap.h"

namespace {

using namespace star_map_words;
using change = star_map_mouse_result::text_box_change;

star_map_mouse pointer_at(int x, int y) {
    star_map_mouse m;
    m.x = x;
    m.y = y;
    return m;
}
star_map_mouse press(int x, int y) {
    star_map_mouse m = pointer_at(x, y);
    m.left_press = true;
    return m;
}
star_map_mouse release(int x, int y) {
    star_map_mouse m = pointer_at(x, y);
    m.left_release = true;
    return m;
}
star_map_mouse leave(int x, int y) {
    star_map_mouse m = pointer_at(x, y);
    m.leaving = true;
    return m;
}

class star_map_view_test : public star_map_fixture {
  protected:
    star_map_view view{model, &port, false, 20};
    static constexpr int W = 400, H = 300;
};

TEST(star_map_zoom_test, steps_and_limits) {
    const struct {
        int from, in, out;
    } cases[] = {{4, 5, 3}, {20, 29, 15}, {29, 41, 21}, {195, 195, 147}, {1, 2, 1}, {5, 7, 4}, {6, 9, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(star_map_zoom_in_step(c.from), c.in) << c.from;
        EXPECT_EQ(star_map_zoom_out_step(c.from), c.out) << c.from;
    }
}

TEST_F(star_map_view_test, starts_at_the_setting_but_at_least_five_and_stores_every_change) {
    std::vector<int> stored;
    star_map_view small(model, &port, true, 2);
    EXPECT_EQ(small.pixels_per_ly(), 5);
    EXPECT_EQ(small.center_x(), 1000.5);
    EXPECT_EQ(small.universe(), 0);
    small.set_scale_listener([&](int p) { stored.push_back(p); });
    small.zoom_in();
    small.zoom_out();
    small.set_pixels_per_ly(3);
    star_map_mouse wheel = pointer_at(10, 10);
    wheel.wheel = -120;
    small.mouse_event(wheel, W, H, false);
    EXPECT_EQ(stored, (std::vector<int>{7, 5, 3, 2}));
}

TEST_F(star_map_view_test, leaving_hides_the_text_box_unless_the_pointer_is_still_over_it) {
    log_level = 2;
    EXPECT_EQ(view.mouse_event(leave(0, 0), W, H, true).text_box, change::none);  // over the text box
    EXPECT_NE(log.text().find("ignoring bogus mouse leave event"), std::string::npos);
    EXPECT_EQ(view.mouse_event(leave(W / 2 - 1, H - 1), W, H, true).text_box, change::none);
    EXPECT_EQ(view.mouse_event(leave(W - 1, H - 1), W, H, true).text_box,
              change::hide);                                                        // bottom-right quarter
    EXPECT_EQ(view.mouse_event(leave(-3, 10), W, H, true).text_box, change::hide);  // really outside
    EXPECT_EQ(view.mouse_event(leave(W + 1, 0), W, H, true).text_box, change::hide);
    EXPECT_EQ(view.mouse_event(leave(-3, 10), W, H, false).text_box, change::none);  // nothing to hide
}

TEST_F(star_map_view_test, the_text_box_shows_only_while_playing) {
    EXPECT_EQ(view.mouse_event(pointer_at(5, 5), W, H, false).text_box, change::fill_and_show);
    port.playing = false;
    EXPECT_EQ(view.mouse_event(pointer_at(6, 5), W, H, true).text_box, change::hide);
    EXPECT_EQ(view.mouse_event(press(6, 5), W, H, true).text_box, change::hide);
}

TEST_F(star_map_view_test, a_click_is_a_press_and_release_within_half_a_cell) {
    view.set_center(10.0, 10.0, 1);
    // At 20 pixels per light-year the reach is 20 / 2 + 1 = 11: 3 pixels apart is a click.
    view.mouse_event(press(100, 100), W, H, false);
    view.mouse_event(release(103, 100), W, H, false);
    ASSERT_TRUE(view.selected());
    // The cell of the release point: x = 10 - (200 - 103 + 1) / 20 = 5.1, y = 10 + (150 - 100 + 1) / 20
    // = 12.55.
    EXPECT_EQ(view.selected_x(), 5);
    EXPECT_EQ(view.selected_y(), 12);
    // Clicking the selected cell again clears the selection.
    view.mouse_event(press(104, 101), W, H, false);
    view.mouse_event(release(104, 101), W, H, false);
    EXPECT_FALSE(view.selected());
    // 11 pixels apart is a drag, not a click.
    view.mouse_event(press(100, 100), W, H, false);
    view.mouse_event(release(100, 111), W, H, false);
    EXPECT_FALSE(view.selected());
}

TEST_F(star_map_view_test, dragging_pans_the_free_view_only) {
    log_level = 2;
    view.set_center(10.0, 10.0, 1);
    view.mouse_event(press(100, 100), W, H, false);
    view.mouse_event(pointer_at(140, 80), W, H, false);  // the button still held: a drag
    EXPECT_TRUE(view.dragging());
    EXPECT_DOUBLE_EQ(view.center_x(), 10.0 - 40.0 / 20);
    EXPECT_DOUBLE_EQ(view.center_y(), 10.0 - 20.0 / 20);
    view.mouse_event(release(140, 80), W, H, false);
    EXPECT_FALSE(view.dragging());
    EXPECT_FALSE(view.selected());
    EXPECT_NE(log.text().find("left down\nleft drag 140 80\nleft up 100, 100 -> 140, 80\n"),
              std::string::npos);

    star_map_view follow(model, &port, true, 20);
    follow.set_center(10.0, 10.0, 1);
    follow.mouse_event(press(100, 100), W, H, false);
    follow.mouse_event(pointer_at(140, 80), W, H, false);
    EXPECT_EQ(follow.center_x(), 10.0);
}

TEST_F(star_map_view_test, right_click_sets_a_course_for_the_controlled_ship) {
    log_level = 2;
    star_map_view follow(model, &port, true, 20);
    star_map_mouse right = pointer_at(250, 100);
    right.right_press = true;
    follow.mouse_event(right, W, H, false);  // no ship yet
    EXPECT_TRUE(port.sent.empty());
    EXPECT_NE(log.text().find(
                  "Warning in interstellar_scanner_display::mouse_event_handler() right click, no ship?"),
              std::string::npos);

    auto& ship = add_ship(7, 1);
    ship.set_universe(1);
    ship.set_interstellar_x(10.0);
    ship.set_interstellar_y(10.0);
    send_ships();
    control(7, 0);
    velk_bitmap window(W, H);
    follow.paint(window, false);  // centres on the ship
    follow.mouse_event(right, W, H, false);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "set_interstellar_course");
    const auto course = port.sent_as<qvclient_rpc::ship_data>(0);
    EXPECT_EQ(course.ship_id(), 7);
    EXPECT_DOUBLE_EQ(course.interstellar_x(), 10.0 - (200 - 250 + 1) / 20.0);
    EXPECT_DOUBLE_EQ(course.interstellar_y(), 10.0 + (150 - 100 + 1) / 20.0);
    EXPECT_NE(log.text().find("right click at interstellar pos   12.45,   12.55"), std::string::npos);
    // The free view never sets courses.
    view.mouse_event(right, W, H, false);
    EXPECT_EQ(port.sent.size(), 1u);
}

TEST_F(star_map_view_test, the_keyboard_cursor_moves_from_the_ship_and_sets_the_right_clicks_course) {
    star_map_view follow(model, &port, true, 20);
    EXPECT_FALSE(follow.set_course_to_selection());  // nothing selected
    auto& ship = add_ship(7, 1);
    ship.set_universe(1);
    ship.set_interstellar_x(10.25);
    ship.set_interstellar_y(10.75);
    send_ships();
    control(7, 0);
    ASSERT_TRUE(follow.move_selection(2, -1));
    EXPECT_EQ(follow.selected_x(), 12);
    EXPECT_EQ(follow.selected_y(), 9);
    EXPECT_EQ(follow.selection_description(), "Cell 12, 9: unexplored");
    ASSERT_TRUE(follow.set_course_to_selection());
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "set_interstellar_course");
    const auto course = port.sent_as<qvclient_rpc::ship_data>(0);
    EXPECT_EQ(course.ship_id(), 7);
    EXPECT_DOUBLE_EQ(course.interstellar_x(), 12.5);
    EXPECT_DOUBLE_EQ(course.interstellar_y(), 9.5);

    EXPECT_EQ(follow.selection_description(), "Cell 12, 9: unexplored, course end");

    // The free view moves its centre with the cursor; the keyboard, which has no right click to miss,
    // sets a course from it too.
    view.set_center(3.5, 4.5, 1);
    ASSERT_TRUE(view.move_selection(-1, 0));
    EXPECT_EQ(view.selected_x(), 2);
    EXPECT_DOUBLE_EQ(view.center_x(), 2.5);
    EXPECT_TRUE(view.set_course_to_selection());
    EXPECT_EQ(port.sent.size(), 2u);
}

class star_map_text_test : public star_map_fixture {
  protected:
    std::string describe(int x, int y, int universe = 1) {
        star_map_hover hover;
        hover.x = x;
        hover.y = y;
        hover.universe = universe;
        return describe_star_map_cell(model, hover);
    }
};

TEST_F(star_map_text_test, lines_for_each_kind_of_cell) {
    set_sector(1, 0, 0, scanned,
               {{{1, 1}, star(7, 2)},
                {{2, 1}, partial | star(3, 0) | nebula(1, 0, 2)},
                {{3, 1}, dead_zone | nebula(0, 3, 0)},
                {{4, 1}, 0},
                {{5, 1}, flux_end(0)},
                {{6, 1}, flux_end(1)},
                {{7, 1}, flux_end(2)},
                {{8, 1}, flux_end(1)},
                {{9, 1}, partial_odd}});
    set_sector(2, 0, 0, scanned, {{{3, 4}, flux_end(2)}});
    add_flux(6, 1, 1, 9, 5, 1);
    add_flux(7, 1, 1, 3, 4, 2);
    add_flux(3, 4, 2, 8, 1, 1);
    const struct {
        int x, y, universe;
        const char* text;
    } cases[] = {
        {1, 1, 1, "XPos: 1  YPos: 1\nStar class ~H~WA~O\nMass type ~H~YIII~O"},
        {2, 1, 1,
         "XPos: 2  YPos: 1\nPartially scanned\nThin red nebula\nThick blue nebula\nStar class ~H~RM~O"
         "\nMass type ~H~YI~O"},
        {3, 1, 1, "XPos: 3  YPos: 1\nThick green nebula\nDead Zone"},
        {4, 1, 1, "XPos: 4  YPos: 1\nUnexplored Space"},
        {5, 1, 1, "XPos: 5  YPos: 1\nUnexplored Flux"},
        {6, 1, 1, "XPos: 6  YPos: 1\nWormhole / Flux\nExit X: 9  Y: 5\nFlux Length: 5.0 LY"},
        {7, 1, 1, "XPos: 7  YPos: 1\nAttic Flux\nExit X: 3  Y: 4"},
        {3, 4, 2, "XPos: 3  YPos: 4\nBasement Flux\nExit X: 8  Y: 1"},  // the flux whose first end it is
        {9, 1, 1, "XPos: 9  YPos: 1\nPartially scanned"},
        {-20, -20, 1, "XPos: -20  YPos: -20\nUnexplored Space"},  // not held: requested
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.x, c.y, c.universe), c.text);
    EXPECT_GT(model.sectors.queued_count(), 0);
}

TEST_F(star_map_view_test, text_box_follows_the_ship_and_names_the_hovered_cell) {
    set_sector(1, 0, 0, scanned, {{{10, 11}, star(5, 1)}});
    auto& ship = add_ship(7, 1);
    ship.set_universe(1);
    ship.set_interstellar_x(10.25);
    ship.set_interstellar_y(10.25);
    send_ships();
    control(7, 0);
    star_map_view follow(model, &port, true, 20);
    follow.mouse_event(pointer_at(199, 129), W, H, false);
    // (10.25 - 0 / 20, 10.25 + 22 / 20) = (10.25, 11.35): cell (10, 11), 1.10 from the ship.
    EXPECT_EQ(follow.text_box_text(W, H),
              "XPos: 10  YPos: 11\nDistance: 1.10\nStar class ~H~YG~O\nMass type ~H~YII~O");
    EXPECT_EQ(follow.hover_x(), 10);
    EXPECT_EQ(follow.hover_y(), 11);
    EXPECT_EQ(follow.universe(), 1);
}

TEST_F(star_map_view_test, overlays_mark_the_selection_the_hover_and_the_other_ships_and_crew) {
    set_sector(1, 0, 0, scanned, {});
    view.set_center(8.0, 8.0, 1);
    velk_bitmap bitmap(W, H);
    // Select cell (8, 8): c = 10, t = 5; its centre at (200 - 0 + 10, 150 - 0 - 10 - 1) = (210, 139).
    view.mouse_event(press(210, 139), W, H, false);
    view.mouse_event(release(210, 139), W, H, false);
    ASSERT_TRUE(view.selected());
    view.text_box_text(W, H);  // hovers (8, 8) too
    view.paint(bitmap, true);
    const velk_color cursor = star_map_cell::cursor_light, edge = star_map_cell::cursor_dark;
    const velk_color white(255, 255, 255);
    EXPECT_EQ(bitmap.get_color(205, 129), cursor);  // top side: from cx - t, at cy - c
    EXPECT_EQ(bitmap.get_color(210, 124), cursor);  // its tick, t outwards
    EXPECT_EQ(bitmap.get_color(220, 144), cursor);  // right side, cx + c, cy + t
    EXPECT_EQ(bitmap.get_color(225, 139), cursor);
    EXPECT_EQ(bitmap.get_color(207, 128), edge);  // the top side's dark edge, above and below it
    EXPECT_EQ(bitmap.get_color(207, 130), edge);
    EXPECT_EQ(bitmap.get_color(211, 124), edge);  // the tick's, beside it
    // Hover brackets: e = 2, corners (199, 150), (220, 150), (199, 129), (220, 129).
    EXPECT_EQ(bitmap.get_color(199, 150), white);
    EXPECT_EQ(bitmap.get_color(201, 150), white);
    EXPECT_EQ(bitmap.get_color(199, 148), white);
    EXPECT_EQ(bitmap.get_color(218, 129), white);
    EXPECT_EQ(bitmap.get_color(220, 131), white);
    EXPECT_NE(bitmap.get_color(210, 150), white);

    // A docked ship: four cyan ticks, m = max(20 / 6, 5) = 5, x shifted one left at an even scale.
    // A crew member off ship at (8, 8) in a starport: ticks at the cell centre (210 - 1, 140).
    auto& docked = add_ship(3, 4);
    docked.set_universe(1);
    docked.set_interstellar_x(6.0);
    docked.set_interstellar_y(8.0);
    send_ships();
    add_crew(5, 3, 0).set_starport_location("u1 8 8 1");
    send_crew();
    view.paint(bitmap, false);
    const int sx = 200 - 40 - 1, sy = 150;
    EXPECT_EQ(bitmap.get_color(sx + 5, sy + 5), velk_color(0, 255, 255));
    EXPECT_EQ(bitmap.get_color(sx - 10, sy - 10), velk_color(0, 255, 255));
    EXPECT_EQ(bitmap.get_color(209 + 5, 140 - 2), velk_color(128, 128, 255));
    EXPECT_EQ(bitmap.get_color(209 - 10, 140 + 5), velk_color(128, 128, 255));
}

TEST_F(star_map_view_test, ships_in_the_shown_universe_are_glyphs) {
    set_sector(1, 0, 0, scanned, {});
    auto& mine = add_ship(1, 1);
    mine.set_universe(1);
    mine.set_interstellar_x(8.0);
    mine.set_interstellar_y(8.0);
    auto& other = add_ship(2, 1);
    other.set_universe(1);
    other.set_interstellar_x(10.0);
    other.set_interstellar_y(8.0);
    auto& elsewhere = add_ship(3, 1);
    elsewhere.set_universe(2);
    elsewhere.set_interstellar_x(8.0);
    elsewhere.set_interstellar_y(10.0);
    send_ships();
    control(1, 0);
    star_map_view follow(model, &port, true, 20);
    velk_bitmap bitmap(W, H);
    follow.paint(bitmap, false);
    EXPECT_EQ(bitmap.get_color(200, 150), velk_color(255, 255, 255));
    EXPECT_EQ(bitmap.get_color(240, 150), velk_color(128, 128, 128));
    // The ship in universe 2 is ticked, not drawn: (200 - 1 +- 5, 150 - 40 +- 5).
    EXPECT_EQ(bitmap.get_color(199 + 5, 110 + 5), velk_color(0, 255, 255));
    EXPECT_NE(bitmap.get_color(200, 110), velk_color(128, 128, 128));
}

TEST_F(star_map_view_test, bad_centres_sizes_and_crowds_draw_what_they_can) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    auto& ship = add_ship(1, 1);
    ship.set_universe(0);
    send_ships();
    control(1, 0);
    star_map_view follow(model, &port, true, 20);
    velk_bitmap bitmap(64, 48);
    for (double bad : {nan, inf, -inf, 1e308, -1e308, 3e9}) {
        ship.set_interstellar_x(bad);
        ship.set_interstellar_y(5.0);
        send_ships();
        follow.paint(bitmap, true);
        EXPECT_EQ(bitmap.get_color(32, 24), velk_color(0, 0, 0));
        EXPECT_EQ(follow.text_box_text(64, 48), "");
        star_map_mouse right = press(3, 3);
        right.right_press = true;
        follow.mouse_event(right, 64, 48, true);
        follow.mouse_event(release(3, 3), 64, 48, true);
        EXPECT_FALSE(follow.selected());
    }
    EXPECT_TRUE(port.sent.empty() || port.sent.back().name != "set_interstellar_course");

    // Ships and crew at absurd places are skipped; ten thousand ships draw.
    qvclient_rpc::ship_data_list crowd;
    for (int i = 1; i <= 10000; i++) {
        auto* s = crowd.add_ships();
        s->set_ship_id(i);
        s->set_location_type(1 + i % 6);
        s->set_universe(i % 3);
        s->set_heading(i * 37 - 5000);
        s->set_interstellar_x(i % 7 == 0 ? nan : i % 11 == 0 ? 1e308 : (i % 200) / 10.0);
        s->set_interstellar_y(i % 13 == 0 ? -1e308 : (i / 200) / 10.0);
    }
    model.ships.apply_ship_list(crowd);
    control(1, 0);
    view.set_center(5.0, 5.0, 1);
    for (int p : {1, 5, 20, 195, 400}) {
        view.set_pixels_per_ly(p);
        view.paint(bitmap, true);
    }

    // Windows from 1 x 1 to 8000 x 8000.
    for (auto [w, h] : {std::pair{1, 1}, {1, 700}, {700, 1}, {8000, 8000}}) {
        velk_bitmap window(w, h);
        view.set_pixels_per_ly(w == 8000 ? 60 : 1);
        view.drop_map_image();
        view.paint(window, true);
        view.mouse_event(press(w / 2, h / 2), w, h, true);
        view.mouse_event(release(w / 2, h / 2), w, h, true);
        EXPECT_FALSE(view.text_box_text(w, h).empty());
    }
}

// The grid under the overlays must be drawn at the view's own scale up to the setting's largest
// value: the cell under a screen point (the hover text, a click, a course) is the cell drawn there.
TEST_F(star_map_view_test, the_grid_lines_up_with_the_pointer_at_every_scale_up_to_the_largest) {
    // Columns 0..5 of row 0..15 read empty (black), columns 6..15 dead zone (blue).
    std::map<std::pair<int, int>, uint32_t> cells;
    for (int x = 6; x < 16; x++)
        for (int y = 0; y < 16; y++) cells[{x, y}] = dead_zone;
    set_sector(1, 0, 0, scanned, cells);
    const int W = 1600, H = 900;
    for (int p : {20, 195, 196, 300, star_map_most_pixels_per_ly}) {
        view.set_center(5.0, 8.5, 1);
        view.set_pixels_per_ly(p);
        ASSERT_EQ(view.pixels_per_ly(), p);
        velk_bitmap bitmap(W, H);
        view.paint(bitmap, false);
        EXPECT_EQ(view.image().cell_size(), p);
        // Well inside a cell its own colour shows; the screen point maps back to that cell.
        for (double world_x : {4.9, 5.45, 6.6, 6.9}) {
            const int mouse_x = W / 2 + 1 + int(std::floor((world_x - 5.0) * p));
            ASSERT_LT(mouse_x, W);
            const star_map_point at = view.world_point(mouse_x, H / 2, W, H);
            ASSERT_EQ(std::floor(at.x), std::floor(world_x)) << p << " " << world_x;
            const velk_color shown = bitmap.get_color(mouse_x, H / 2);
            if (at.x >= 6)
                EXPECT_GE(shown.blue, 150) << "p " << p << " x " << world_x << " " << shown;
            else
                EXPECT_LE(shown.blue, 60) << "p " << p << " x " << world_x << " " << shown;
        }
    }
}

TEST_F(star_map_view_test, tab_centre_after_a_control_change) {
    double x = 0, y = 0;
    int32_t universe = 0;
    EXPECT_FALSE(star_map_tab_centre(model, &x, &y, &universe));
    auto& flying = add_ship(1, 1);
    flying.set_universe(2);
    flying.set_interstellar_x(12.7);
    flying.set_interstellar_y(-4.2);
    auto& docked = add_ship(2, 4);
    docked.set_universe(1);
    docked.set_interstellar_x(12.7);
    docked.set_interstellar_y(-4.2);
    send_ships();
    add_crew(5, 2, 2);
    add_crew(6, 2, 0).set_starport_location("u3 40 41 2");
    send_crew();
    control(1, 0);
    ASSERT_TRUE(star_map_tab_centre(model, &x, &y, &universe));
    EXPECT_EQ(std::tuple(x, y, universe), std::tuple(12.7, -4.2, 2));
    control(1, 5);  // a crew member aboard the docked ship: its cell's centre
    ASSERT_TRUE(star_map_tab_centre(model, &x, &y, &universe));
    EXPECT_EQ(std::tuple(x, y, universe), std::tuple(12.5, -4.5, 1));
    control(0, 6);  // off ship on a starport
    ASSERT_TRUE(star_map_tab_centre(model, &x, &y, &universe));
    EXPECT_EQ(std::tuple(x, y, universe), std::tuple(40.5, 41.5, 3));
}

}  // namespace

TEST(star_map_layout_test, zoom_buttons_and_text_box_limits) {
    EXPECT_EQ(star_map_zoom_in_button(630, 500), (star_map_button_rect{595, 435, 25, 25}));
    EXPECT_EQ(star_map_zoom_out_button(630, 500), (star_map_button_rect{595, 465, 25, 25}));
    set_display_text_scale_percent(200);  // the button font's "+" and "-" grow: so do the buttons
    EXPECT_EQ(star_map_zoom_in_button(630, 500), (star_map_button_rect{560, 370, 50, 50}));
    EXPECT_EQ(star_map_zoom_out_button(630, 500), (star_map_button_rect{560, 430, 50, 50}));
    set_display_text_scale_percent(100);
    const struct {
        int preferred_width, preferred_height, width, height, box_width, box_height;
    } cases[] = {
        {100, 60, 800, 800, 100, 60},    // fits
        {400, 400, 800, 640, 300, 240},  // 3/8 of each side at most
        {100, 60, 0, 0, 1, 1},           // never empty
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        star_map_text_box_size(c.preferred_width, c.preferred_height, c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.box_width) << c.width;
        EXPECT_EQ(h, c.box_height) << c.height;
    }
}

namespace {

class star_map_control_test : public star_map_fixture {};

// After the player switches ship or crew member, or the ship leaves interstellar space or changes
// universe, the text box and the hover brackets describe a cell nobody looks at any more: the view
// says so once, and the hovered cell is forgotten.
TEST_F(star_map_control_test, a_control_or_location_change_is_reported_once_and_forgets_the_hover) {
    auto& first = add_ship(1, 1);
    first.set_universe(1);
    add_ship(2, 1).set_universe(1);
    send_ships();
    control(1, 0);
    star_map_view view(model, &port, true, 20);
    EXPECT_FALSE(view.take_control_change());  // the first look sets what is seen
    view.mouse_event(pointer_at(10, 10), 400, 300, false);
    view.text_box_text(400, 300);
    ASSERT_NE(view.hover_x(), -1);
    EXPECT_FALSE(view.take_control_change());
    control(2, 0);
    EXPECT_TRUE(view.take_control_change());
    EXPECT_EQ(view.hover_x(), -1);
    EXPECT_FALSE(view.take_control_change());
    ships_.mutable_ships(1)->set_location_type(2);  // ship 2 enters a system
    send_ships();
    EXPECT_TRUE(view.take_control_change());
    ships_.mutable_ships(1)->set_universe(3);
    send_ships();
    EXPECT_TRUE(view.take_control_change());
    ships_.mutable_ships(1)->set_interstellar_x(4.5);  // moving alone changes nothing
    send_ships();
    EXPECT_FALSE(view.take_control_change());
}

}  // namespace
