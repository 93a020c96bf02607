// "What changed?" and the thresholds, from a model fed by the game packets: the sentence after each
// kind of change, and each threshold said once as it is crossed, nothing while the switch is off.
#include "app/game_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/spoken_scanner.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"

namespace {

// The astronomical unit in metres; in-system coordinates are set as multiples of it, and the
// expected sentences read distances back in AU.
constexpr double AU = 1.495978707e11;

// Feeds the model only through game_model_updates, with the scanner and thresholds registered as
// its listeners; the summary is not registered and reads the model only when what_changed is
// called.
class game_changes_test : public ::testing::Test {
  protected:
    game_changes_test() {
        updates.add_listener(&scanner);
        updates.add_listener(&thresholds);
    }

    // Every ship starts in universe 1, system "u1 3 4", with fuel 4200, and tests change a copy
    // and resend it. The expected words give fuel in hundreds, so 4200 is said as 42.
    qvclient_rpc::ship_data ship(int id, const char* name, int location_type) {
        qvclient_rpc::ship_data message;
        message.set_ship_id(id);
        message.set_ship_insult(name);
        message.set_location_type(location_type);
        message.set_universe(1);
        message.set_system_center_locator("u1 3 4");
        message.set_fuel(4200);
        return message;
    }
    // The list holds exactly the given ships, so a test that adds a ship resends the ones it
    // keeps, as the Gull case does with Wren.
    void send_ships(std::initializer_list<qvclient_rpc::ship_data> ships) {
        qvclient_rpc::ship_data_list list;
        for (const auto& s : ships) *list.add_ships() = s;
        updates.ship_list(list);
    }
    // Aboard is a ship id, with 0 for none. The expected words capitalise the names, so vex and
    // lee are said as Vex Lee.
    void send_crew(int id, const char* first, int aboard) {
        qvclient_rpc::crewmember_data_list list;
        auto* member = list.add_crewmembers();
        member->set_crewmember_id(id);
        member->set_first_name(first);
        member->set_last_name("lee");
        member->set_aboard_ship_id(aboard);
        member->set_starport_location("u1 3 4 1");
        updates.crew_list(list);
    }
    // The ship id goes into ship_index, the same ids that ship() hands out.
    void control(int ship_id) {
        qvclient_rpc::control_context_data message;
        message.set_ship_index(ship_id);
        updates.control_change(message);
    }

    // Members are built in declaration order, so the model exists before the others take it, and
    // announced exists before the thresholds' callback can append to it.
    game_model model{nullptr};
    game_model_updates updates{model, nullptr};
    spoken_scanner scanner{model, nullptr};
    std::vector<std::string> announced;
    game_thresholds thresholds{model, &scanner,
                               [this](const std::string& text) { announced.push_back(text); }};
    game_change_summary summary{model, &scanner};
};

TEST_F(game_changes_test, one_sentence_for_what_changed_since_the_last_press) {
    auto wren = ship(7, "Wren", 1);
    wren.set_interstellar_x(10.5);
    wren.set_interstellar_y(10.5);
    send_ships({wren});
    send_crew(2, "vex", 0);
    control(7);
    // Its sentence is not checked. Each case below is compared with the picture the previous call
    // left, so the cases run in order, and moving one changes the sentences of those after it.
    summary.what_changed();  // the first picture

    const struct {
        std::function<void()> change;
        const char* sentence;
    } cases[] = {
        {[] {}, "Nothing changed"},
        {[&] {
             // From 10.5, 10.5 to 12.6, 12.6 is 2.1 on each axis, about 2.97 light-years, said as
             // 3; both coordinates grow, which the sentence reads as north-east.
             wren.set_interstellar_x(12.6);
             wren.set_interstellar_y(12.6);
             wren.set_fuel(3700);
             updates.ship_position(wren);
         },
         "moved 3 light-years north-east; fuel 42 to 37"},
        {[&] { send_crew(2, "vex", 7); }, "Vex Lee now aboard Wren"},
        {[&] {
             // Gull at 13, 12 is about 0.72 from Wren at 12.6, 12.6.
             auto gull = ship(9, "Gull", 1);
             gull.set_interstellar_x(13.0);
             gull.set_interstellar_y(12.0);
             send_ships({wren, gull});
         },
         "Gull in range"},
        {[&] {
             wren.set_location_type(2);
             wren.set_insystem_x(-AU);
             updates.ship_position(wren);
         },
         "now In System Travel, System 12, 12; Gull out of range"},
        {[&] {
             // From -AU, 0 to -0.5 AU, -0.5 AU, x grows (east) and y falls (south) by half an AU
             // each, a distance of about 0.707 AU, said as 0.71.
             wren.set_insystem_x(-0.5 * AU);
             wren.set_insystem_y(-0.5 * AU);
             updates.ship_position(wren);
         },
         "moved 0.71 AU south-east"},
        {[&] { control(9); }, "now controlling Ship Gull; now Interstellar Space"},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(summary.what_changed(), c.sentence);
    }
}

// The fuel alert's level is the character's: the same words, said when fuel falls below it.
TEST_F(game_changes_test, the_fuel_alert_watches_the_level_it_is_given) {
    auto wren = ship(7, "Wren", 2);
    send_ships({wren});
    control(7);
    game_thresholds_settings level = thresholds.settings();
    // The level is in the spoken units, so 35 fires for fuel below 3500, not at 3500 itself.
    level.fuel_below = 35;
    thresholds.set_settings(level);
    // Traced: 3600 and 3500 are not below 35; 3400 crosses and is said; 1900 stays below, so
    // nothing; 4000 climbs back above and re-arms; 3000 crosses again and is said.
    const struct {
        int fuel;
        std::vector<std::string> said;
    } steps[] = {{3600, {}}, {3500, {}}, {3400, {"Fuel low: 34"}},
                 {1900, {}}, {4000, {}}, {3000, {"Fuel low: 30"}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.fuel);
        announced.clear();
        wren.set_fuel(step.fuel);
        updates.ship_position(wren);
        EXPECT_EQ(announced, step.said);
    }
}

TEST_F(game_changes_test, thresholds_are_said_once_as_they_are_crossed_and_not_while_off) {
    auto wren = ship(7, "Wren", 2);
    wren.set_insystem_x(AU);
    send_ships({wren});
    control(7);
    const struct {
        std::function<void()> change;
        std::vector<std::string> said;
    } cases[] = {
        {[&] {
             wren.set_fuel(1900);
             updates.ship_position(wren);
         },
         {"Fuel low: 19"}},
        {[&] {
             // Still below the level, so a threshold already crossed is not said again.
             wren.set_fuel(1800);
             updates.ship_position(wren);
         },
         {}},
        {[&] {
             wren.set_location_type(3);
             wren.set_system_center_locator("u1 3 4 1");
             updates.ship_position(wren);
         },
         {"Arrived: Close Orbit, System 0, 0"}},
        {[&] {
             // Kite keeps the starting locator "u1 3 4" while Wren is now at "u1 3 4 1"; Wren is
             // resent so the list does not drop it.
             auto kite = ship(8, "Kite", 2);
             send_ships({wren, kite});
         },
         {"Kite in range"}},
    };
    for (const auto& c : cases) {
        announced.clear();
        c.change();
        EXPECT_EQ(announced, c.said);
    }
    // With the switch off, the same kinds of change that spoke before stay silent, including a
    // return to location type 3, which gave the Arrived line earlier.
    game_thresholds_settings off = thresholds.settings();
    off.enabled = false;
    thresholds.set_settings(off);
    announced.clear();
    wren.set_fuel(500);
    wren.set_location_type(2);
    updates.ship_position(wren);
    wren.set_location_type(3);
    updates.ship_position(wren);
    EXPECT_TRUE(announced.empty());
}

}  // namespace
