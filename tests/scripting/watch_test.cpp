// Watches: automation that fires when the game model changes. Real game packets go into a game_model,
// and the watches fire on the edge (once when the condition becomes true, or when the field changes),
// never at every update.
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "scripting/automation_editor.h"
#include "scripting/automation_file.h"
#include "scripting/game_model_read_adapter.h"
#include "scripting/script_commands.h"
#include "scripting/watch_set.h"
#include "tests/game/game_test_support.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

TEST(watch_condition, conditions_parse_to_one_spelling_or_say_why_not) {
    struct parse_case {
        const char* text;
        const char* spelled;  // empty: refused
        const char* why;
    };
    // An empty spelling marks a refused case. Accepted text has its field and "changed" lowercased
    // and its spacing normalised, and == and <> become = and !=. The value keeps its case.
    const parse_case cases[] = {
        {"fuel<10", "fuel < 10", ""},
        {"  Fuel <=  10.5 ", "fuel <= 10.5", ""},
        {"location = Close Orbit", "location = Close Orbit", ""},
        {"location == orbit", "location = orbit", ""},
        {"controlled changed", "controlled changed", ""},
        {"CONTROLLED CHANGED", "controlled changed", ""},
        {"system != u1 8 8", "system != u1 8 8", ""},
        {"system <> u1 8 8", "system != u1 8 8", ""},
        {"location ~ orb", "location ~ orb", ""},
        {"heading >= 90", "heading >= 90", ""},
        {"cargo > 3", "", "a watch names one of"},
        {"fuel", "", "a watch is 'FIELD changed'"},
        {"fuel <", "", "a watch is 'FIELD changed'"},
        {"fuel < lots", "", "'<' compares numbers; 'lots' is not one"},
        {"", "", "a watch names one of"},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.text);
        watch_condition condition;
        std::string error;
        const bool parsed = parse_watch_condition(c.text, &condition, &error);
        EXPECT_EQ(parsed, *c.spelled != '\0');
        if (parsed)
            EXPECT_EQ(watch_condition_text(condition), c.spelled);
        else
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(watch_condition, comparisons_hold_as_a_player_reads_them) {
    struct hold_case {
        const char* condition;
        std::optional<std::string> value;
        bool holds;
    };
    // Numbers compare as numbers, so 90 equals "90.0". '=' ignores case and accepts "orbit" within
    // "Close Orbit" but not the fragment "orb", which only '~' accepts. An unknown value (nullopt)
    // satisfies nothing, not even !=. A "changed" condition never holds as a standing test.
    const hold_case cases[] = {
        {"fuel < 10", "9.5", true},
        {"fuel < 10", "10", false},
        {"fuel <= 10", "10", true},
        {"fuel < 10", std::nullopt, false},
        {"location = orbit", "Close Orbit", true},
        {"location = Close Orbit", "close orbit", true},
        {"location = orb", "Close Orbit", false},
        {"location ~ orb", "Close Orbit", true},
        {"location != docked", "Docked", false},
        {"location != docked", std::nullopt, false},
        {"heading = 90", "90.0", true},
        {"controlled changed", "Dusty Scout", false},
    };
    for (const hold_case& c : cases) {
        SCOPED_TRACE(c.condition);
        watch_condition condition;
        std::string error;
        ASSERT_TRUE(parse_watch_condition(c.condition, &condition, &error)) << error;
        EXPECT_EQ(watch_condition_holds(condition, c.value), c.holds);
    }
}

// The fixture wires a game model to a scripting core. The adapter gives the core read access, the
// listener passes model changes to the core, and updates applies packets to the model. Members are
// built in the order they are declared, and each needs the ones above it.
class watch_test : public scripting_fixture {
  protected:
    // Serialises the message and applies it as the named packet, which stops the test if it is
    // refused.
    void feed(const char* name, const google::protobuf::MessageLite& message) {
        const std::string bytes = message.SerializeAsString();
        ASSERT_TRUE(updates.apply_packet(name, bytes.data(), bytes.size())) << name;
    }
    // Sends two ships, 7 and 9, with the same location and fuel; controlled_id chooses which one
    // is marked controlled.
    void feed_ship(int fuel_hundredths, int location_type, int controlled_id = 7) {
        qvclient_rpc::ship_data_list list;
        for (int id : {7, 9}) {
            auto* ship = list.add_ships();
            ship->set_ship_id(id);
            ship->set_ship_insult(id == 7 ? "Dusty Scout" : "Old Hauler");
            ship->set_is_controlled(id == controlled_id ? 1 : 0);
            ship->set_location_type(location_type);
            ship->set_universe(1);
            ship->set_fuel(fuel_hundredths);
        }
        feed("ship_list", list);
    }
    std::string command(const std::string& line) { return commands.run(line); }

    recording_port server;
    game_model model{&server};
    game_model_read_adapter reader{model};
    scripting_core game_core{port, &reader};
    scripting_model_listener listener{model, game_core, nullptr};
    game_model_updates updates{model, &listener};
    script_commands commands{game_core};
};

TEST_F(watch_test, a_comparison_fires_when_it_becomes_true_and_again_only_after_it_was_false) {
    game_core.set_character(dir + "/automation.txt", dir + "/scripts");
    // %1 carries the field's new value, so the reply shows 90, not the threshold.
    EXPECT_EQ(command("//watch {fuel < 100} {say low on fuel: %1}"), "Watch 1 made: fuel < 100.");
    feed_ship(12345, SHIP_INTERSTELLAR);  // 123.45
    feed_ship(9000, SHIP_INTERSTELLAR);   // 90: fires
    feed_ship(8000, SHIP_INTERSTELLAR);   // still low: no second alarm
    feed_ship(20000, SHIP_INTERSTELLAR);
    feed_ship(5000, SHIP_INTERSTELLAR);  // low again
    // The watch fires when fuel crosses below 100. It stays quiet while fuel is still low and
    // fires again only after fuel was above 100 in between.
    EXPECT_EQ(port.sent, (strings{"say low on fuel: 90", "say low on fuel: 50"}));
}

TEST_F(watch_test, changed_fires_between_two_known_values_with_sound_and_speech) {
    game_core.set_character(dir + "/automation.txt", dir + "/scripts");
    EXPECT_EQ(command("//watch {controlled changed} {sound=alarm speak}"),
              "Watch 1 made: controlled changed.");
    EXPECT_EQ(command("//watch {location = orbit} {scan} once"), "Watch 2 made: location = orbit.");
    // The first packet only gives the fields known values, so neither watch fires.
    feed_ship(100, SHIP_INTERSTELLAR);  // the model learns the ship: no change yet
    feed_ship(100, SHIP_CLOSE_ORBIT);
    feed_ship(100, SHIP_CLOSE_ORBIT, 9);
    feed_ship(100, SHIP_INTERSTELLAR, 9);
    feed_ship(100, SHIP_CLOSE_ORBIT, 9);  // once: gone after the first
    EXPECT_EQ(port.sent, strings{"scan"});
    // The controlled ship changes from 7 to 9. The watch speaks the field name and the new value
    // and plays its sound once.
    EXPECT_EQ(port.spoken, strings{"controlled Old Hauler"});
    EXPECT_EQ(port.sounds, strings{"alarm"});
    // The once watch fired at the first close orbit, was removed, and did not fire at the second.
    EXPECT_EQ(game_core.watches.all().size(), 1u);
}

TEST_F(watch_test, a_script_watch_gets_the_field_the_value_and_what_it_was) {
    write_file("scripts/w.lua",
               "qv.watch('location changed', function(m) qv.send(m.field .. ':' .. m.previous .. '>' .. "
               "m.value) end)\n"
               "local id = qv.watch('fuel < 1', 'never')\n"
               "qv.remove_watch(id)\n"
               "print(qv.watch('cargo > 1', 'x'))\n");
    game_core.set_character(dir + "/automation.txt", dir + "/scripts");
    // The refused field in the script is echoed, and loading continues with the other watches.
    EXPECT_TRUE(port.echoed_containing("a watch names one of")) << ::testing::PrintToString(port.echoed);
    feed_ship(50, SHIP_INTERSTELLAR);
    feed_ship(50, SHIP_DOCKED);
    // m.field, m.previous and m.value give the field name and the location names before and after.
    // The watch that was removed never sends.
    EXPECT_EQ(port.sent, strings{"location:Interstellar Space>Docked"});
    // Script watches are not the player's: not saved.
    ASSERT_TRUE(game_core.save());
    EXPECT_EQ(read_file("automation.txt").find("watch\t"), std::string::npos);
}

TEST_F(watch_test, watches_are_kept_in_the_file_and_edited_like_the_other_items) {
    game_core.set_character(dir + "/automation.txt", dir + "/scripts");
    command("//watch {fuel<10} {sound=alarm speak once group=ship}");
    command("//watch {location = docked} {unload;;refuel}");
    automation_editor editor(game_core);
    ASSERT_EQ(editor.items(automation_kind::watch).size(), 2u);
    std::string error;
    // Item indexes count from zero, so index 1 is the second watch, the docked one.
    ASSERT_TRUE(editor.set_enabled(automation_kind::watch, 1, false, &error)) << error;
    // The row lists the options in a fixed order, not the order they were typed.
    EXPECT_EQ(automation_editor::row_text(automation_kind::watch, editor.items(automation_kind::watch)[0]),
              "when fuel < 10  (once speak group=ship sound=alarm)");
    automation_item changed = editor.items(automation_kind::watch)[1];
    changed.pattern = "location=orbit";
    EXPECT_TRUE(editor.store(automation_kind::watch, 1, changed, &error)) << error;
    automation_item idle;
    idle.pattern = "fuel changed";
    // Index -1 stores a new item. A watch with no action is refused.
    EXPECT_FALSE(editor.store(automation_kind::watch, -1, idle, &error));
    EXPECT_NE(error.find("does nothing"), std::string::npos);
    // The file already holds the editor's changes without an explicit save. An empty send field
    // sits between the condition and the options. The stored "location=orbit" is written back in
    // its normalised spelling.
    const std::string saved = read_file("automation.txt");
    EXPECT_NE(saved.find("watch\tfuel < 10\t\tonce speak group=ship sound=alarm\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("watch\tlocation = orbit\tunload;;refuel\toff\n"), std::string::npos) << saved;

    scripting_core restarted{port, &reader};
    restarted.set_character(dir + "/automation.txt", dir + "/scripts");
    EXPECT_EQ(write_automation({restarted.aliases, restarted.triggers, restarted.timers, restarted.keys,
                                &restarted.watches}),
              saved);
}

TEST_F(watch_test, a_file_of_the_first_version_loads_unchanged) {
    // The doubled backslashes in the C++ literal put one escaped backslash into the file text.
    const std::string first_version =
        "# quorvane automation 1\n"
        "alias\tk\tkill %1;;loot\n"
        "trigger\t^(\\\\w+) attacks\tflee\tonce gag group=combat highlight=#12ab34 sound=alarm\n"
        "timer\t2.5\trepeat\tscore\n"
        "key\tCtrl+K\tkill\toff\n"
        "group_off\tcombat\n";
    write_file("automation.txt", first_version);
    game_core.set_character(dir + "/automation.txt", dir + "/scripts");
    // A version 1 file loads with nothing echoed.
    EXPECT_TRUE(port.echoed.empty()) << ::testing::PrintToString(port.echoed);
    const std::string written = write_automation(
        {game_core.aliases, game_core.triggers, game_core.timers, game_core.keys, &game_core.watches});
    // The same items, line for line; only the first line names the new version.
    EXPECT_EQ(written.substr(written.find('\n')), first_version.substr(first_version.find('\n')));
    EXPECT_EQ(written.substr(0, written.find('\n')), "# quorvane automation 2");
}

}  // namespace
