// The spoken scanner from a model fed by the game packets: the list's order and words inside a
// system and between the stars, the place kept on the same thing as the ship moves, the nearest
// planet and star, and what Enter sends.

#include <gtest/gtest.h>

#include "displays/sound_source.h"
#include "displays/spoken_scanner.h"
#include "displays/spoken_scanner_words.h"
#include "game/game_model_updates.h"
#include "tests/displays/star_map_fixture.h"

namespace {

using namespace star_map_words;

constexpr double AU = 1.495978707e11;

class spoken_scanner_test : public star_map_fixture {
  protected:
    spoken_scanner_test() { updates.add_listener(&scanner); }

    struct body_fields {
        const char* locator;
        int kind;
        double x, y;
        double temperature;
        int star_type = 0;
    };
    // One star system packet; planets have Earth's figures (an ocean world at Earth's temperature).
    void send_system(std::initializer_list<body_fields> bodies) {
        qvclient_rpc::system_scanner_body_data message;
        for (const body_fields& fields : bodies) {
            auto* body = message.add_bodies();
            body->set_body_locator_string(fields.locator);
            body->set_body_kind(fields.kind);
            body->set_star_type(fields.star_type);
            body->set_pos_x(fields.x);
            body->set_pos_y(fields.y);
            body->set_temperature(fields.temperature);
            body->set_mass(fields.kind == 1 ? 2e30 : 6e24);
            body->set_radius(fields.kind == 1 ? 7e8 : 6.4e6);
            body->set_solid_radius(fields.kind == 1 ? 7e8 : 6.4e6);
            body->set_temperature_swing(20);
            body->set_surface_pressure(101000);
            body->set_ocean_depth(3000);
        }
        updates.star_system(message);
    }
    void send_ship_list() { updates.ship_list(ships_); }
    void control_ship(int id) {
        qvclient_rpc::control_context_data message;
        message.set_ship_index(id);
        updates.control_change(message);
    }
    void move_ship(int id, int location_type, double x, double y, int heading,
                   const char* centre = "u1 3 4") {
        qvclient_rpc::ship_data message;
        message.set_ship_id(id);
        message.set_ship_insult(model.ships.find(id)->name);
        message.set_location_type(location_type);
        message.set_universe(1);
        message.set_heading(heading);
        message.set_system_center_locator(centre);
        if (location_type == 1) {
            message.set_interstellar_x(x);
            message.set_interstellar_y(y);
        } else {
            message.set_insystem_x(x);
            message.set_insystem_y(y);
        }
        updates.ship_position(message);
    }
    std::vector<std::string> spoken_list() {
        std::vector<std::string> lines;
        for (const scanner_entry& entry : scanner.entries()) lines.push_back(scanner.entry_words(entry));
        return lines;
    }

    // Moves the place down from the top to the first entry whose words begin so.
    bool place_on(const std::string& words) {
        scanner.to_first();
        for (size_t i = 0; i < scanner.entries().size(); ++i, scanner.move(1))
            if (scanner.current().rfind(words, 0) == 0)
                return true;
        return false;
    }

    // A system of a G star, two planets, a moon and a starport, with Wren (controlled, heading east)
    // and Kite in it; a planet of another system must not be listed.
    void small_system(int wren_location = 2) {
        send_system({{"u1 3 4", 1, 0, 0, 5800, 5},
                     {"u1 3 4 1", 2, 1.0 * AU, 0, 288},
                     {"u1 3 4 2", 2, 0, -3.0 * AU, 150},
                     {"u1 3 4 1 1", 2, 1.0 * AU, 4.2e7, 280},
                     {"u1 9 9 1", 2, 0.6 * AU, 0, 300}});
        add_starport("u1 3 4 1", "Vela Station");
        updates.starport(*model.starports.find("u1 3 4 1"));
        add_ship(7, wren_location, "Wren");
        add_ship(8, 2, "Kite");
        send_ship_list();
        control_ship(7);
        move_ship(8, 2, 0.5 * AU, 0.1 * AU, 0);
        move_ship(7, wren_location, 0.5 * AU, 0, 0, wren_location == 3 ? "u1 3 4 1" : "u1 3 4");
    }

    game_model_updates updates{model, nullptr};
    spoken_scanner scanner{model, &port};
};

TEST(spoken_scanner_words, distances_bearings_and_classes) {
    const struct {
        std::string said, expected;
    } cases[] = {
        {system_distance_words(500), "here"},
        {system_distance_words(42000e3), "42,000 km"},
        {system_distance_words(0.05 * AU), "0.05 AU"},
        {system_distance_words(1.3 * AU), "1.3 AU"},
        {system_distance_words(12.2 * AU), "12 AU"},
        {interstellar_distance_words(0.05), "here"},
        {interstellar_distance_words(1.0), "1 light-year"},
        {interstellar_distance_words(2.236), "2.2 light-years"},
        // Heading east (0): ahead, right (south), behind, left (north).
        {clock_bearing_words(1, 0, 0), "12 o'clock"},
        {clock_bearing_words(0, -1, 0), "3 o'clock"},
        {clock_bearing_words(-1, 0, 0), "6 o'clock"},
        {clock_bearing_words(0, 1, 0), "9 o'clock"},
        // Heading north (90): north-east is ahead and to the right.
        {clock_bearing_words(1, 1.73, 90), "1 o'clock"},
        {clock_bearing_words(0, 0, 90), "here"},
        {compass_bearing_words(1, 1), "north-east"},
        {compass_bearing_words(0, -2), "south"},
        {compass_bearing_words(-1, 0.1), "west"},
        {planet_class_words(1), "gas giant"},
        {planet_class_words(14), "ocean world"},
        {planet_class_words(99), "planet"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.said, c.expected);
}

TEST_F(spoken_scanner_test, a_system_nearest_first_with_distance_and_bearing) {
    small_system();
    EXPECT_EQ(spoken_list(), (std::vector<std::string>{
                                 "Ship Kite, in system travel, 0.1 AU, 9 o'clock",
                                 "Star, class G, 5800 K, 0.5 AU, 6 o'clock",
                                 "Planet 1, ocean world, 288 K, 0.5 AU, 12 o'clock",
                                 "Starport Vela Station, at planet 1, 0.5 AU, 12 o'clock",
                                 "Moon 1 of planet 1, ocean world, 280 K, 0.5 AU, 12 o'clock",
                                 "Planet 2, frozen world, 150 K, 3 AU, 3 o'clock",
                             }));
    EXPECT_EQ(scanner.current(), "Ship Kite, in system travel, 0.1 AU, 9 o'clock, 1 of 6");
    EXPECT_EQ(scanner.move(-1), "Top. Ship Kite, in system travel, 0.1 AU, 9 o'clock, 1 of 6");
    EXPECT_EQ(scanner.to_last(), "Planet 2, frozen world, 150 K, 3 AU, 3 o'clock, 6 of 6");
    EXPECT_EQ(scanner.details(),
              "Planet 2, frozen world, radius 6,400 km, 150 K plus or minus 20 K, pressure 101 kPa, "
              "0 moons; 3 AU, 3 o'clock");
    EXPECT_EQ(scanner.nearest(),
              "Nearest planet: Planet 1, ocean world, 288 K, 0.5 AU, 12 o'clock. "
              "Nearest star: Star, class G, 5800 K, 0.5 AU, 6 o'clock");
}

TEST_F(spoken_scanner_test, the_place_stays_on_the_same_thing_as_the_ship_moves) {
    small_system();
    scanner.to_last();
    ASSERT_EQ(scanner.current().substr(0, 8), "Planet 2");
    // Next to planet 2, heading south: it becomes the nearest, and the place goes with it.
    move_ship(7, 2, 0.01 * AU, -3.0 * AU, 270);
    EXPECT_EQ(scanner.current(), "Planet 2, frozen world, 150 K, 0.01 AU, 3 o'clock, 1 of 6");
    EXPECT_EQ(scanner.move(1).substr(0, 4), "Star");
    control_ship(0);
    EXPECT_EQ(scanner.current(), "Scanner empty: nothing under your control");
    EXPECT_EQ(scanner.nearest(), "Nothing under your control");
}

TEST_F(spoken_scanner_test, between_the_stars_the_map_cells_and_ships_around) {
    set_sector(
        1, 0, 0, scanned,
        {{{5, 8}, star(5, 1)}, {{8, 5}, flux_end(0)}, {{2, 3}, partial | star(7, 0)}, {{6, 5}, dead_zone}});
    set_sector(1, 16, 16, scanned, {{{20, 20}, star(3, 0)}});  // beyond the scanner's reach
    add_flux(8, 5, 1, 40, 41, 1);
    add_ship(7, 1, "Wren");
    add_ship(9, 1, "Gull");
    send_ship_list();
    control_ship(7);
    move_ship(9, 1, 4.5, 5.5, 0);
    move_ship(7, 1, 5.5, 5.5, 90);
    EXPECT_EQ(spoken_list(), (std::vector<std::string>{
                                 "Ship Gull, interstellar space, 1 light-year, 9 o'clock",
                                 "Star class G, mass type II, 3 light-years, 12 o'clock",
                                 "Flux to 40, 41, 3 light-years, 3 o'clock",
                                 "Partially scanned, star class A, mass type I, 3.6 light-years, 8 o'clock",
                             }));
    EXPECT_EQ(scanner.nearest(),
              "Nearest planet: none between the stars. "
              "Nearest star: Star class G, mass type II, 3 light-years, 12 o'clock");
}

TEST_F(spoken_scanner_test, enter_sends_what_the_maps_and_buttons_send) {
    const struct {
        int wren_location;
        const char* first_words;  // the entry Enter is pressed on
        const char* answer;
        const char* packet;  // null: nothing sent
        const char* sent;    // the locator or command text sent
    } cases[] = {
        {2, "Planet 2", "Course set to planet 2", "set_insystem_course", "u1 3 4 2"},
        {2, "Moon 1", "Course set to moon 1 of planet 1", "set_insystem_course", "u1 3 4 1 1"},
        {2, "Starport", "Course set to planet 1", "set_insystem_course", "u1 3 4 1"},
        {3, "Starport", "Docking at Vela Station", "command", "dock"},
        {4, "Planet 2", "Docked: type undock first", nullptr, nullptr},
        {2, "Ship Kite", "No course to a ship in a system: choose a body", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ships_.Clear();
        port.sent.clear();
        small_system(c.wren_location);
        ASSERT_TRUE(place_on(c.first_words));
        EXPECT_EQ(scanner.activate(), c.answer);
        if (!c.packet) {
            EXPECT_TRUE(port.sent.empty());
            continue;
        }
        ASSERT_EQ(port.sent.size(), 1u);
        EXPECT_EQ(port.sent[0].name, c.packet);
        if (std::string(c.packet) == "command")
            EXPECT_EQ(port.sent_as<velk_client_rpc::text_block>(0).text(), c.sent);
        else
            EXPECT_EQ(port.sent_as<qvclient_rpc::ship_data>(0).system_center_locator(), c.sent);
    }
}

TEST_F(spoken_scanner_test, enter_on_a_star_of_the_map_sets_the_interstellar_course) {
    set_sector(1, 0, 0, scanned, {{{5, 8}, star(5, 1)}});
    add_ship(7, 1, "Wren");
    send_ship_list();
    control_ship(7);
    move_ship(7, 1, 5.5, 5.5, 90);
    EXPECT_EQ(scanner.activate(), "Course set to 5, 8");
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "set_interstellar_course");
    EXPECT_DOUBLE_EQ(port.sent_as<qvclient_rpc::ship_data>(0).interstellar_y(), 8.5);
}

// What a sound is about, by its name: the one table.
TEST(sound_source, a_sounds_name_says_what_it_is_about) {
    const struct {
        const char* name;
        sound_cause cause;
    } cases[] = {
        {"ship/dock", sound_cause::starport},
        {"ship/undock", sound_cause::starport},
        {"ship/scan", sound_cause::scanned},
        {"ship/arrive", sound_cause::destination},
        {"ship/land", sound_cause::destination},
        {"ship/scan extra words", sound_cause::scanned},
        {"ship/engine", sound_cause::unplaced},
        {"ship/flux_jump", sound_cause::unplaced},
        {"ui/beep", sound_cause::unplaced},
        {"ambient/station", sound_cause::unplaced},
        {"", sound_cause::unplaced},
        {"dock/beep", sound_cause::unplaced},
    };
    for (const auto& c : cases) EXPECT_EQ(cause_of_sound(c.name), c.cause) << c.name;
}

// Where a sound comes from, from a model fed by the game packets: Wren sails east in a small system
// (the star behind, planet 1 and its starport ahead, planet 2 to the right and far).
TEST_F(spoken_scanner_test, a_sound_is_placed_where_what_it_is_about_is) {
    small_system();
    const double near = 0.1 * AU;
    ASSERT_TRUE(place_on("Planet 2"));
    const struct {
        const char* name;
        bool placed;
        double bearing, distance;
    } in_system[] = {
        {"ship/dock", true, 0, 0.5 * AU},        // the starport at planet 1
        {"ship/scan", true, 99.46, 3.041 * AU},  // the scanner's place: planet 2
        {"ship/arrive", true, 180, 0.5 * AU},    // the system's star
        {"ship/engine", false, 0, 0},           {"ui/chat", false, 0, 0},
    };
    for (const auto& c : in_system) {
        SCOPED_TRACE(c.name);
        const sound_source source = source_of_sound(c.name, scanner);
        EXPECT_EQ(source.placed, c.placed);
        if (!c.placed)
            continue;
        EXPECT_NEAR(source.bearing, c.bearing, 0.1);
        EXPECT_NEAR(source.distance / AU, c.distance / AU, 0.01);
        EXPECT_EQ(source.near, near);
    }
    // In close orbit of planet 1 a scan and an arrival are the orbited planet's, wherever the
    // scanner's place is.
    move_ship(7, 3, 1.0 * AU, 0.1 * AU, 0, "u1 3 4 1");
    for (const char* name : {"ship/scan", "ship/arrive"}) {
        SCOPED_TRACE(name);
        const sound_source source = source_of_sound(name, scanner);
        ASSERT_TRUE(source.placed);
        EXPECT_NEAR(source.bearing, 90, 0.1);  // heading east, planet 1 to the south: the right
        EXPECT_NEAR(source.distance / AU, 0.1, 0.01);
    }
    // Between the stars nothing is scanned or reached in particular, and with nothing controlled
    // nothing is placed.
    move_ship(7, 1, 3.5, 4.5, 0);
    EXPECT_FALSE(source_of_sound("ship/scan", scanner).placed);
    EXPECT_FALSE(source_of_sound("ship/arrive", scanner).placed);
    control_ship(0);
    EXPECT_FALSE(source_of_sound("ship/dock", scanner).placed);
}

}  // namespace
