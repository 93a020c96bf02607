// Speech in the shell: what the router, the command processor and the shell's notices show reaches a
// stand-in speech engine through the core's speech wiring, and a missing speech server leaves the
// client playing with one notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/speech_keys.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "config/character_config.h"
#include "fake_ports.h"
#include "foundation/event_queue.h"
#include "tests/speech/fake_speech.h"

namespace {

// Builds a core on the fake_* ports with a scripted speech engine; the script, shared with the
// engine, records what it speaks, the voice each line used and how often speech was cancelled.
struct speaking_shell {
    std::shared_ptr<scripted_engine::script> script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    velk_mw_core core;

    // No sound port is given, and no tab port.
    speaking_shell()
        : core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
               std::make_unique<scripted_engine>(script), quick_limits()) {}
    // The event queue is process-wide, so resetting it here keeps notices this core posted from
    // running in the next test.
    ~speaking_shell() { velk_event_queue::reset_for_tests(); }

    // Cuts answer_timeout to two seconds; every other timing keeps its default.
    static threaded_speech_output::timing quick_limits() {
        threaded_speech_output::timing limits;
        limits.answer_timeout = std::chrono::milliseconds(2000);
        return limits;
    }
    void receive(const std::string& bytes) {
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    // The engine's thread appends to spoken, so a copy is taken under the mutex and read
    // afterwards without the lock.
    std::vector<std::string> spoken() {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    }
    bool was_spoken(const std::string& line) {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int cancels() {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->cancels;
    }
};

// Counts overlapping matches, since each search restarts one byte after the last hit: "aa" occurs
// three times in "aaaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(speech_wiring, a_server_line_is_spoken_without_its_colours_or_telnet_bytes) {
    speaking_shell shell;
    shell.core.speech().set_enabled(true);
    // The spoken line must drop the colour escapes and the bytes between hull and holds, and be
    // heard as plain words.
    shell.receive("\x1b[1;31mThe hull\xff\xfb\x01 holds.\x1b[0m\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("The hull holds."); }))
        << "spoken: " << (shell.spoken().empty() ? "" : shell.spoken().back());
    shell.receive("\xff\xfe\x01");  // the server turns the echo off for a password
    EXPECT_TRUE(shell.input.masked_flag);
    // The password is typed while the input is masked, and it must not appear in any spoken line.
    shell.core.commands().process_input_line("s3cret", true);
    shell.receive("Welcome aboard.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Welcome aboard."); }));
    for (const std::string& line : shell.spoken()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(speech_wiring, a_channel_line_is_spoken_without_its_colour_codes_or_time_stamp) {
    speaking_shell shell;
    shell.settings.timestamps = true;
    shell.core.speech().set_enabled(true);
    // The ~R and ~W colour codes are removed, and the time stamp that timestamps adds is not
    // spoken.
    shell.core.router().channel_send("chat", "~RVela: ~Wready to jump");
    ASSERT_TRUE(eventually([&] { return !shell.spoken().empty(); }));
    EXPECT_EQ(shell.spoken().front(), "Vela: ready to jump");
}

// The character's record reaches speech, the alerts and sound placement at once: each kind in its own
// voice, the fuel level the alert watches, placement off.
TEST(speech_wiring, a_characters_ear_settings_reach_the_voices_the_alerts_and_placement) {
    speaking_shell shell;
    // The rates and the alert voice are set in the record; apply_ear_settings copies the fuel
    // level into the thresholds and turns placement off because place_sounds is 0.
    character_config record("Ann", {"", 9}, {"", 9});
    record.speech_rate = 10;
    record.speech_channel_rate = 70;
    record.speech_alert_voice = "beta";
    record.fuel_alert_level = 35;
    record.place_sounds = 0;
    shell.core.apply_ear_settings(record, true);
    EXPECT_EQ(shell.core.thresholds().settings().fuel_below, 35);
    EXPECT_FALSE(shell.core.sound_placement().enabled());
    shell.receive("A game line.\r\n");
    shell.core.router().channel_send("chat", "~RVela: ~Wready");
    shell.core.speech().policy().alert("Fuel low: 34");
    // Waits for all three lines so heard holds each; the mutex is then held for the rest of the
    // test while heard is searched.
    ASSERT_TRUE(eventually([&] { return shell.spoken().size() == 3; }));
    std::lock_guard<std::mutex> guard(shell.script->mutex);
    const struct {
        const char* line;
        int rate;
        const char* voice;
    } heard[] = {{"Fuel low: 34", 10, "beta"}, {"A game line.", 10, ""}, {"Vela: ready", 70, ""}};
    for (const auto& expected : heard) {
        SCOPED_TRACE(expected.line);
        auto it = std::find_if(shell.script->heard.begin(), shell.script->heard.end(),
                               [&](const auto& line) { return line.first == expected.line; });
        ASSERT_NE(it, shell.script->heard.end());
        EXPECT_EQ(it->second.rate, expected.rate);
        EXPECT_EQ(it->second.name, expected.voice);
    }
}

TEST(speech_wiring, enter_silences_what_is_being_spoken) {
    speaking_shell shell;
    // With finish_lines off the engine never ends the line, so only a cancel can stop it.
    shell.script->finish_lines = false;  // the line goes on being spoken
    shell.core.speech().set_enabled(true);
    shell.receive("A long description of the bridge.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("A long description of the bridge."); }));
    int before = shell.cancels();
    // Entering a command must cancel the line in progress.
    shell.core.commands().process_input_line("look", true);
    EXPECT_TRUE(eventually([&] { return shell.cancels() > before; }));
}

TEST(speech_wiring, the_clients_own_answers_are_spoken_as_notices) {
    speaking_shell shell;
    shell.core.speech().set_enabled(true);
    // Each case: what the player does, and a line of the answer that must be heard.
    const struct {
        std::function<void()> act;
        const char* heard;
    } cases[] = {
        {[&] { shell.core.commands().process_input_line("//trigger {hull breach} flee", true); },
         "Trigger 1 made."},
        {[&] { shell.core.commands().process_input_line("//echo Ready when you are", true); },
         "Ready when you are"},
        {[&] {
             // speak_answer runs the callback and speaks what it showed; the keyboard help is
             // long, so only its last line is checked.
             shell.core.commands().speak_answer([&] {
                 shell.core.screens().show_keyboard_help();
                 return true;
             });
         },
         "look through previous commands"},  // the last line: a long answer's first may be skipped
    };
    auto heard = [&](const std::string& part) {
        for (const std::string& line : shell.spoken())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_TRUE(eventually([&] { return heard(c.heard); })) << c.heard;
    }
    // The framing rulers are not read, and a notice shown during an answer is heard once.
    for (const std::string& line : shell.spoken()) EXPECT_EQ(line.find("=-=-="), std::string::npos) << line;
    // A notice shown inside an answer must be heard once, not once as a notice and again as part
    // of the answer.
    shell.core.commands().speak_answer([&] {
        shell.core.commands().clear_scrollback();
        return true;
    });
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Scrollback cleared."); }));
    auto lines = shell.spoken();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Scrollback cleared."), 1);
    // With notices switched off the answers are silent.
    speech_settings quiet = shell.core.speech().policy().settings();
    quiet.speak_notices = false;
    shell.core.speech().apply(quiet);
    shell.core.commands().process_input_line("//echo Not for the ears", true);
    shell.receive("Marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Marker."); }));
    EXPECT_FALSE(shell.was_spoken("Not for the ears"));
}

TEST(speech_wiring, switched_off_it_speaks_nothing) {
    speaking_shell shell;
    shell.receive("Not for the ears.\r\n");
    shell.core.router().channel_send("chat", "~RNor this.");
    shell.core.output().show_notice("Nor the client's own words.");
    // Lines, channel text and notices from before the switch was on are dropped, not kept: after
    // enabling, only Marker is heard.
    shell.core.speech().set_enabled(true);
    shell.receive("Marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Marker."); }));
    EXPECT_EQ(shell.spoken(), std::vector<std::string>{"Marker."});
    // Turning speech off and on again drops what came in between.
    shell.core.speech().set_enabled(false);
    shell.receive("Off again.\r\n");
    shell.core.speech().set_enabled(true);
    shell.receive("Second marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Second marker."); }));
    EXPECT_FALSE(shell.was_spoken("Off again."));
}

TEST(speech_wiring, no_speech_server_leaves_one_notice_and_the_game_going_on) {
    speaking_shell shell;
    // connect_ok set to false makes the engine's connection fail.
    shell.script->connect_ok = false;
    shell.core.speech().set_enabled(true);
    shell.receive("First line.\r\n");
    const std::string notice = "Speech is off: no speech server answered";
    ASSERT_TRUE(eventually([&] {
        // The failure notice is posted to the event queue, so run_due is called on this thread
        // while waiting for it to be shown.
        velk_event_queue::instance().run_due();
        return shell.display.plain().find(notice) != std::string::npos;
    })) << "the failure reached the player on this thread";
    // More lines and notices after the failure must not repeat the notice, the game text still
    // shows, and nothing is spoken.
    shell.receive("Second line.\r\n");
    shell.core.output().show_notice("Connected.");
    velk_event_queue::instance().run_due();
    std::string shown = shell.display.plain();
    EXPECT_EQ(occurrences(shown, notice), 1u) << shown;
    EXPECT_NE(shown.find("Second line."), std::string::npos) << "the game text still shows";
    EXPECT_TRUE(shell.spoken().empty());
}

// After a failure the switch stays on; the player's next press turns it on again and reconnects,
// rather than off (which made turning speech back on take two presses).
TEST(speech_wiring, after_a_failure_one_press_of_the_switch_reconnects) {
    speaking_shell shell;
    shell.script->connect_ok = false;
    shell.core.speech().set_enabled(true);
    ASSERT_TRUE(eventually([&] { return shell.core.speech().failed(); }));
    // After a failure the switch press yields true, turning speech on rather than off.
    EXPECT_TRUE(shell.core.speech().state_after_switch_press()) << "the press turns speech on again";
    {
        // The engine's thread reads connect_ok, so it is changed under the script's mutex.
        std::lock_guard<std::mutex> guard(shell.script->mutex);
        shell.script->connect_ok = true;
    }
    shell.core.speech().set_enabled(shell.core.speech().state_after_switch_press());
    shell.receive("Back on the air.\r\n");
    EXPECT_TRUE(eventually([&] { return shell.was_spoken("Back on the air."); }));
    EXPECT_FALSE(shell.core.speech().failed());
    // Once speech is running again, the next press yields false and would turn it off.
    EXPECT_FALSE(shell.core.speech().state_after_switch_press()) << "speaking: the press turns it off";
}

namespace {

// Sends a list holding one ship, id 7, named Wren, with the caller's location type and x; y and
// the system locator are fixed, and the locator's numbers come back in the spoken place.
void send_ship(velk_mw_core& core, int location_type, double x) {
    qvclient_rpc::ship_data_list list;
    auto* ship = list.add_ships();
    ship->set_ship_id(7);
    ship->set_ship_insult("Wren");
    ship->set_location_type(location_type);
    ship->set_interstellar_x(x);
    ship->set_interstellar_y(-4.2);
    ship->set_system_center_locator("u1 12 -5");
    core.game().sink().ship_list(list);
}

// Counts how many times exactly this line was spoken.
size_t times_spoken(speaking_shell& shell, const std::string& line) {
    auto lines = shell.spoken();
    return size_t(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(speech_wiring, the_game_half_speaks_who_is_controlled_and_where_once_per_change) {
    speaking_shell shell;
    shell.core.speech().set_enabled(true);
    send_ship(shell.core, 4, 12.7);
    qvclient_rpc::control_context_data control;
    control.set_ship_index(7);
    // Control given with index 7, the same number as the ship's id, makes the game half speak the
    // ship and where it is.
    shell.core.game().sink().control_change(control);
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Docked, System 12, -5"); }));
    EXPECT_TRUE(shell.was_spoken("Ship: Wren"));
    // Interstellar space: the coordinates change on every move and are not spoken.
    for (double x : {12.7, 12.9, 13.4}) send_ship(shell.core, 1, x);
    // Marker is received after the moves, so once it has been spoken the moves have been handled.
    shell.receive("Marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Marker."); }));
    EXPECT_EQ(times_spoken(shell, "Interstellar Space"), 1u);
    EXPECT_EQ(times_spoken(shell, "Ship: Wren"), 1u);
    EXPECT_EQ(times_spoken(shell, "Docked, System 12, -5"), 1u);

    // Speech off for game text: the changes are not spoken, the keys still are.
    speech_settings quiet = shell.core.speech().policy().settings();
    quiet.speak_game_text = false;
    shell.core.speech().apply(quiet);
    // The ship goes back to the first place with game-text speech off, so that change is not
    // spoken a second time.
    send_ship(shell.core, 4, 12.7);
    int cancels = shell.cancels();
    // The three flags, as this test's failure messages read them, are Ctrl, Alt and Shift;
    // Ctrl+Shift+L cancels what is being spoken and speaks the ship, the system and the place as
    // one line.
    EXPECT_TRUE(run_speech_key(shell.core.game_speech_output(), nullptr, 'L', true, false, true));
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Ship: Wren. System 12, -5. Docked."); }))
        << (shell.spoken().empty() ? "" : shell.spoken().back());
    EXPECT_GT(shell.cancels(), cancels) << "a key's answer silences what was being spoken";
    EXPECT_EQ(times_spoken(shell, "Docked, System 12, -5"), 1u);
    // Ctrl+Shift+A speaks a line starting with "Actions: ".
    EXPECT_TRUE(run_speech_key(shell.core.game_speech_output(), nullptr, 'A', true, false, true));
    ASSERT_TRUE(eventually([&] {
        auto lines = shell.spoken();
        return !lines.empty() && lines.back().rfind("Actions: ", 0) == 0;
    })) << (shell.spoken().empty() ? "" : shell.spoken().back());
    int switched = 0;
    // Ctrl+Shift+S calls the switch callback once instead of speaking.
    EXPECT_TRUE(run_speech_key(
        shell.core.game_speech_output(), [&] { ++switched; }, 'S', true, false, true));
    EXPECT_EQ(switched, 1) << "Ctrl+Shift+S is the speech switch, not Ctrl+S";
    // Without Shift, or with Alt added, the key is not handled and false comes back.
    EXPECT_FALSE(run_speech_key(shell.core.game_speech_output(), nullptr, 'A', true, false, false))
        << "Ctrl+A alone";
    EXPECT_FALSE(run_speech_key(shell.core.game_speech_output(), nullptr, 'L', true, true, true))
        << "with Alt";
}

// Bad input on the speech path: the scrollback keeps every byte, speech gets a safe line or none,
// and nothing waits on the speech server.
TEST(speech_wiring, bad_input_reaches_the_scrollback_whole_and_speech_safely) {
    std::string megabyte_line = "Vast";
    while (megabyte_line.size() < (1u << 20)) megabyte_line += " cargo manifest entry";
    std::string hundred_thousand;
    // 100,000 CRLF lines that arrive as one block.
    for (int i = 0; i < 100000; ++i) hundred_thousand += "flood " + std::to_string(i) + "\r\n";
    struct bad_case {
        const char* name;
        std::string bytes;
        std::string shown;   // a piece the display must hold
        std::string spoken;  // a line spoken last ("" none)
    };
    // For the long line only its last 100 characters are looked for, so the display must hold its
    // end; each spoken field is a prefix that some spoken line must start with.
    const bad_case cases[] = {
        {"a 1 MB line", megabyte_line + "\r\n", megabyte_line.substr(megabyte_line.size() - 100),
         "Vast cargo"},
        {"escape sequences only", "\x1b[1m\x1b[31m\x1b[0m\r\nafter escapes\r\n", "after escapes",
         "after escapes"},
        {"invalid UTF-8", "bad \xc3\x28 and \xff\xfe bytes\r\n", "bad", "bad \xc3\x83( and"},
        {"100,000 lines at once", hundred_thousand, "flood 99999", "flood 99999"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        speaking_shell shell;
        shell.core.speech().set_enabled(true);
        shell.receive(c.bytes);
        // Marker follows the bad input: once it is spoken, everything before it has passed the
        // speech path, and no spoken line may exceed speech_policy::line_limit.
        shell.receive("Marker.\r\n");
        EXPECT_NE(shell.display.game_text.find(c.shown), std::string::npos);
        EXPECT_NE(shell.display.game_text.find("Marker."), std::string::npos);
        ASSERT_TRUE(eventually([&] { return shell.was_spoken("Marker."); }));
        bool found = false;
        for (const std::string& line : shell.spoken()) {
            EXPECT_LE(line.size(), speech_policy::line_limit);
            found = found || line.rfind(c.spoken, 0) == 0;
        }
        EXPECT_TRUE(found) << c.spoken;
    }
}
