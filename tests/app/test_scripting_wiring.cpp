// The character's scripting in the shell: the "//" words, aliases on typed lines, triggers on received
// lines (sends, gags, highlights, speech), key bindings before the shell's own keys and on free Ctrl
// and Alt keys, Tab completion, and the login loading the character's files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <algorithm>
#include <memory>

#include "app/scripting_wiring_keys.h"
#include "fake_ports.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "tests/speech/fake_speech.h"

namespace {

// Feeds text to the router as one received block; tests call it several times to split lines and
// escape codes between blocks.
void receive(shell_fixture& shell, const std::string& text) {
    shell.core.router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace

TEST(scripting_wiring, an_alias_typed_while_connected_sends_its_commands) {
    shell_fixture shell;
    shell.go_online();
    // %1 takes the first word after the alias and ;; separates commands, so "dk Vega" goes out as
    // two commands.
    shell.core.commands().process_input_line("//alias dk dock %1;;look", true);
    EXPECT_TRUE(shell.link.sent.empty());
    EXPECT_NE(shell.display.plain().find("dk"), std::string::npos) << "the answer is shown";
    shell.core.commands().process_input_line("dk Vega", true);
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"dock Vega", "look"}));
    EXPECT_NE(shell.display.plain().find("dk Vega"), std::string::npos) << "the echo shows the typed line";
    shell.core.commands().process_input_line("", false);
    EXPECT_EQ(shell.link.sent.back(), "") << "Enter alone still goes out";
}

TEST(scripting_wiring, the_command_list_names_the_scripting_words) {
    shell_fixture shell;
    // The list must hold both the scripting words and the shell's own words, so adding one does
    // not replace the other.
    shell.core.commands().process_input_line("//commands", false);
    const std::string shown = shell.display.plain();
    for (const char* word :
         {"//alias", "//trigger", "//timer", "//key", "//lua", "//reload", "//export", "//import"}) {
        EXPECT_NE(shown.find(word), std::string::npos) << word;
    }
    EXPECT_NE(shown.find("//disconnect"), std::string::npos) << "the client's own list stays";
}

TEST(scripting_wiring, triggers_send_gag_and_colour_received_lines) {
    shell_fixture shell;
    shell.go_online();
    // Three triggers: a send when a line starts with a phrase, a gag with an empty action, and a
    // highlight given as a colour.
    shell.core.commands().process_input_line("//trigger {^Docking complete} {undock}", false);
    shell.core.commands().process_input_line("//trigger {secret plans} {} gag", false);
    shell.core.commands().process_input_line("//trigger {Vega} {} highlight=#ff0000", false);
    shell.display.game_text.clear();
    // A line split across two blocks still matches once it ends.
    receive(shell, "Docking comp");
    // The first block ends mid-word, so the send trigger can match only when the second block
    // completes the line, and it sends undock once.
    receive(shell, "lete at Vega.\r\nthe secret plans\r\nvisible\r\n");
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"undock"}));
    EXPECT_EQ(shell.display.game_text.find("secret"), std::string::npos) << shell.display.game_text;
    EXPECT_NE(shell.display.game_text.find("visible\r\n"), std::string::npos) << shell.display.game_text;
    receive(shell, "Vega ahead\r\n");
    // The highlight wraps just the matched word in bold and red escape codes with a reset after
    // it, leaving the rest of the line as received.
    EXPECT_NE(shell.display.game_text.find("\x1b[1m\x1b[31mVega\x1b[0m ahead\r\n"), std::string::npos)
        << shell.display.game_text;
}

// A prompt reaches the scripts that listen for it with or without triggers, and the prompt triggers;
// one the game marks with telnet GA at once, one it leaves unfinished after a quiet time.
TEST(scripting_wiring, prompts_reach_the_scripts_and_the_prompt_triggers) {
    shell_fixture shell;
    shell.go_online();
    shell.core.commands().process_input_line("//lua qv.on('prompt', function(e, text) qv.send('heard ' .. text) end)",
                                             false);
    // This prompt has neither a line ending nor the go-ahead sequence; its escape codes are
    // removed before the script hears its text.
    receive(shell, "\x1b[32mHP 40>\x1b[0m ");
    // The line stage counts its own ticks; after ticks_before_speaking of them with no more text,
    // the unfinished line is passed on as a prompt.
    for (int tick = 0; tick < received_line_stage::ticks_before_speaking; ++tick) {
        shell.core.router().line_stage().tick();
    }
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"heard HP 40> "}));
    shell.core.commands().process_input_line("//trigger {^HP (\\d+)>} {drink %1} prompt", false);
    // This prompt ends in the go-ahead sequence, so it is marked at once with no ticks; the send
    // order shows the prompt trigger runs before the script's listener.
    receive(shell, "\r\nHP 30> \xff\xf9");
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"heard HP 40> ", "drink 30", "heard HP 30> "}));
}

TEST(scripting_wiring, bound_keypad_keys_run_their_binding_and_unbound_ones_walk) {
    shell_fixture shell;
    shell.go_online();
    shell.core.commands().process_input_line("//key KP_8 {fly north}", false);
    // The first key reaches the KP_8 binding and sends its command; the second has no binding and
    // falls back to the shell's walk, sending west.
    EXPECT_TRUE(shell.core.commands().keypad_walk(2, false));
    EXPECT_TRUE(shell.core.commands().keypad_walk(4, false));
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"fly north", "west"}));
    EXPECT_TRUE(shell.core.scripting().core().key_bound("KP_8"));
    EXPECT_FALSE(shell.core.scripting().key_pressed("F5")) << "an unbound F-key is left to the shell";
}

TEST(scripting_wiring, the_login_loads_the_characters_automation_file) {
    const std::filesystem::path old_dir = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv_scripting_wiring_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "char_configs");
    {
        std::ofstream file(dir / "char_configs" / "Vela.automation");
        // A header line and one tab-separated alias; the login loads this file from char_configs
        // under the working directory, named after the character.
        file << "# quorvane automation 1\nalias\tgo\tlaunch;;scan\n";
    }
    // The working directory is changed because char_configs is found through it; it is restored
    // and the directory removed only after the shell is destroyed.
    std::filesystem::current_path(dir);
    {
        shell_fixture shell;
        // LOGIN_STATE_NONE leaves the shell online but not logged in, so the login pair below is
        // what loads the file.
        shell.go_online(LOGIN_STATE_NONE);
        shell.core.router().process_rx_kv_pair("login", "Vela");
        shell.core.commands().process_input_line("go", false);
        EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"launch", "scan"}));
    }
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}

TEST(scripting_wiring, timers_run_on_the_window_tick_and_scripts_hear_the_connection) {
    shell_fixture shell;
    shell.go_online();
    shell.core.commands().process_input_line("//lua qv.on('connected', function() qv.send('hello') end)",
                                             false);
    // The authenticated status raises the scripts' connected event, whose handler sends at once.
    shell.core.router().connection_status(CONNECT_STATUS_AUTHENTICATED);
    ASSERT_EQ(shell.link.sent, (std::vector<std::string>{"hello"})) << shell.display.plain();
    shell.core.commands().process_input_line("//timer 0.05 score", false);
    // Timers run on real time here, so the loop ticks about every millisecond for up to ten
    // seconds instead of moving a test clock.
    const uint64_t give_up = get_time_ms() + 10000;
    while (shell.link.sent.size() < 2 && get_time_ms() < give_up) {
        shell.core.tick_chores();
        usleep(1000);
    }
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"hello", "score"}));
}

TEST(scripting_wiring, tab_completes_from_game_text_and_history_but_not_a_password) {
    shell_fixture shell;
    shell.go_online();
    // Completion words come from received text with its escape codes removed.
    receive(shell, "\x1b[1;32mThe Andromeda Queen\x1b[0m hails you.\r\n");
    shell.core.commands().process_input_line("scan Andorra", true);
    scripting_wiring& scripting = shell.core.scripting();
    // Each Tab on the last result moves to the next older match, and after the oldest it returns
    // to what was typed.
    EXPECT_EQ(scripting.complete_line("hail And"), "hail Andorra") << "the newest word first";
    EXPECT_EQ(scripting.complete_line("hail Andorra"), "hail Andromeda");
    EXPECT_EQ(scripting.complete_line("hail Andromeda"), "hail And") << "then back to what was typed";
    EXPECT_EQ(scripting.complete_line("hail xyz"), "hail xyz");
    // While input is masked Tab completes nothing, and a line typed then is kept out of the
    // completion words.
    shell.input.masked_flag = true;
    EXPECT_EQ(scripting.complete_line("And"), "And");
    shell.core.commands().process_input_line("Secretpass", false);
    shell.input.masked_flag = false;
    EXPECT_EQ(scripting.complete_line("Secr"), "Secr") << "a password typed is not offered";
}

// Without triggers the received lines reach completion only when Tab or a typed line needs them: the
// display still gets every byte at once, and the words keep the order they arrived in, also across
// lines split between blocks and triggers added in between.
TEST(scripting_wiring, completion_sees_received_lines_in_order_with_and_without_triggers) {
    shell_fixture shell;
    shell.go_online();
    shell.display.game_text.clear();
    // Words and escape codes are split across blocks, and the display's joined text equals the
    // bytes as sent, showing none is held back for completion.
    receive(shell, "\x1b[1;32mThe Andr");
    receive(shell, "omeda\x1b[0m Queen\r\nAnd");
    receive(shell, "alusia calls\r\n");
    EXPECT_EQ(shell.display.game_text, "\x1b[1;32mThe Andromeda\x1b[0m Queen\r\nAndalusia calls\r\n");
    shell.core.commands().process_input_line("scan Andorra", true);
    receive(shell, "Andesite Belt\r\n");
    // A trigger added between received lines changes how later lines are handled, yet completion
    // must see lines from before and after it in one order.
    shell.core.commands().process_input_line("//trigger {^Docking complete} {undock}", false);
    receive(shell, "Androcles docks\r\n");
    scripting_wiring& scripting = shell.core.scripting();
    std::vector<std::string> offered;
    std::string line = "hail And";
    // Six Tabs: five matches from newest to oldest, then the typed prefix again; Andorra, from the
    // typed line, falls among the received words by when it came.
    for (int i = 0; i < 6; ++i) {
        line = scripting.complete_line(line);
        offered.push_back(line);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"hail Androcles", "hail Andesite", "hail Andorra", "hail Andalusia",
                                                 "hail Andromeda", "hail And"}));
}

TEST(scripting_wiring, ctrl_and_alt_letters_and_digits_are_the_players_except_the_clients_own) {
    struct key_case {
        int code;
        bool ctrl, alt, shift;
        const char* name;
    } cases[] = {
        {'K', true, false, false, "Ctrl+K"},
        {'1', false, true, false, "Alt+1"},
        {'X', true, true, true, "Ctrl+Alt+Shift+X"},
        {'S', true, false, true, ""},  // speech on and off
        {'A', true, false, true, ""},  // speak the action buttons
        {'L', true, false, true, ""},  // speak the location
        {'S', true, false, false, "Ctrl+S"},
        {'K', false, false, true, ""},  // typing
        {'K', false, false, false, ""},
        {';', true, false, false, ""},
        {317, false, true, false, ""},  // an arrow key's code: the review keys'
    };
    // player_key_name gives a name only to keys left to the player; an empty name means the client
    // keeps the key, as for the Ctrl+Shift speech keys, plain or Shift typing, punctuation and the
    // arrow code with Alt.
    for (const auto& c : cases)
        EXPECT_EQ(player_key_name(c.code, c.ctrl, c.alt, c.shift), c.name) << c.code;

    shell_fixture shell;
    shell.go_online();
    // A binding written in lower case still matches the name player_key_name builds for the same
    // keys.
    shell.core.commands().process_input_line("//key ctrl+alt+shift+x {status}", false);
    EXPECT_TRUE(shell.core.scripting().key_pressed(player_key_name('X', true, true, true)));
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"status"}));
}

TEST(scripting_wiring, a_speaking_trigger_speaks_once_speech_is_on) {
    // The scripted engine records what it is asked to say behind its own mutex, because the speech
    // output works on its own thread.
    auto script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    threaded_speech_output::timing limits;
    // Limits how long the speech output waits for the engine's answer to two seconds.
    limits.answer_timeout = std::chrono::milliseconds(2000);
    velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                      std::make_unique<scripted_engine>(script), limits);
    // Copies the spoken list under the lock so the checks do not race the speech thread.
    auto spoken = [&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    };
    auto said = [&](const std::string& line) {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    auto text = [&](const std::string& bytes) {
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    // The trigger, the qv.speak call and the deck 3 line all come while speech is off, so none of
    // them may be spoken later.
    core.commands().process_input_line("//trigger {^Hull breach} {} speak", false);
    core.commands().process_input_line("//lua qv.speak('shields down')", false);
    text("Hull breach on deck 3\r\n");
    core.speech().set_enabled(true);
    speech_settings quiet = core.speech().policy().settings();
    // With game text off, only the speaking trigger can make the deck 4 line spoken, and it is
    // said without its colour codes.
    quiet.speak_game_text = false;
    core.speech().policy().set_settings(quiet);
    text("\x1b[31mHull breach\x1b[0m on deck 4\r\nAll quiet\r\n");
    // Run directly: a typed line would silence what is being spoken (Enter interrupts speech).
    core.scripting().core().run_lua("qv.speak('shields up')");
    // eventually waits for the speech thread to say the line; the checks after it use what has
    // been said by then.
    ASSERT_TRUE(eventually([&] { return said("shields up"); }));
    EXPECT_TRUE(said("Hull breach on deck 4"));
    EXPECT_FALSE(said("Hull breach on deck 3")) << "speech was off";
    EXPECT_FALSE(said("shields down"));
    EXPECT_FALSE(said("All quiet")) << "game text is not spoken in this setting";

    quiet.speak_game_text = true;
    core.speech().policy().set_settings(quiet);
    text("Hull breach on deck 5\r\n");
    // MARK follows the deck 5 line, so waiting for MARK lets the deck 5 line be counted: it
    // matches the trigger and is game text, yet is said once.
    text("MARK\r\n");
    ASSERT_TRUE(eventually([&] { return said("MARK"); }));
    auto lines = spoken();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Hull breach on deck 5"), 1) << "spoken once, not twice";
    // Clears the shared event queue so work left queued by this core does not reach later tests.
    velk_event_queue::reset_for_tests();
}

// End to end through the shell with the speech output's own thread: a gagged line is neither shown
// nor spoken, and a highlighted one is spoken once.
TEST(scripting_wiring, a_gagged_line_is_neither_shown_nor_spoken) {
    auto script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    threaded_speech_output::timing limits;
    limits.answer_timeout = std::chrono::milliseconds(2000);
    velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                      std::make_unique<scripted_engine>(script), limits);
    auto spoken = [&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    };
    auto said = [&](const std::string& line) {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    auto text = [&](const std::string& bytes) {
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    core.commands().process_input_line("//trigger {secret plans} {} gag", false);
    core.commands().process_input_line("//trigger {Vega} {} highlight=#ff0000", false);
    // gag and speak together keep the line off the display while still sending it to speech.
    core.commands().process_input_line("//trigger {^Hull breach} {} gag speak", false);
    core.speech().set_enabled(true);
    display.game_text.clear();
    text("the \x1b[33msecret plans\x1b[0m are here\r\nVega ahead\r\nHull breach\r\nMARK\r\n");
    // MARK is the last line of the block, so waiting for it gives the earlier lines time to be
    // spoken.
    ASSERT_TRUE(eventually([&] { return said("MARK"); }));
    EXPECT_TRUE(said("Hull breach")) << "gagged, but a trigger asked to speak it";
    EXPECT_FALSE(said("the secret plans are here"));
    EXPECT_EQ(display.game_text.find("secret"), std::string::npos) << display.game_text;
    auto lines = spoken();
    // The highlighted line is spoken once, with its highlight not causing a second time.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Vega ahead"), 1);
    velk_event_queue::reset_for_tests();
}

// The shell raises the scripts' events: each received line (with no trigger at all), a channel line,
// a sound the game plays (sounds off too), what speech says, and the window's focus.
TEST(scripting_wiring, the_game_speech_and_the_window_raise_the_scripts_events) {
    auto script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    // Audio is off, yet the sound event must still reach the scripts.
    settings.audio = false;
    velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                      std::make_unique<scripted_engine>(script));
    // One handler on all six events echoes its name and two arguments joined by |, so each event
    // shows as one echoed line.
    core.scripting().core().run_lua(
        "for _, e in ipairs({'received_line', 'channel_line', 'sound_played', 'speech_said', 'focus_in', "
        "'focus_out'}) do qv.on(e, function(e, a, b) qv.echo('event ' .. e .. '|' .. a .. '|' .. b) end) end");
    auto events = [&] {
        std::vector<std::string> found;
        const std::string shown = display.plain();
        // Each event is read from after "event " up to the next newline or escape code in the
        // plain display text.
        for (size_t at = shown.find("event "); at != std::string::npos; at = shown.find("event ", at + 1))
            found.push_back(shown.substr(at + 6, shown.find_first_of("\n\x1b", at) - at - 6));
        return found;
    };
    const std::string text = "\x1b[32mDocked\x1b[0m at Vega.\r\n";
    core.router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    core.router().channel_send("trade", "ore for sale");
    core.router().sound("alarm");
    core.scripting().focus_changed(false);
    core.scripting().focus_changed(true);
    // An argument an event lacks shows as empty, and the received line comes without its colour
    // codes.
    EXPECT_EQ(events(), (std::vector<std::string>{"received_line|Docked at Vega.|", "channel_line|trade|ore for sale",
                                                  "sound_played|alarm|", "focus_out||", "focus_in||"}));
    // Speech is turned on only now, so speech_said appears for the news line, while the list above
    // shows none for earlier events.
    core.speech().set_enabled(true);
    core.router().channel_send("news", "pirates near Sol");
    const std::vector<std::string> after = events();
    EXPECT_NE(std::find(after.begin(), after.end(), "speech_said|pirates near Sol|"), after.end())
        << ::testing::PrintToString(after);
    velk_event_queue::reset_for_tests();
}

// The scripts' status lines reach the window (told at each change, as the bar shows them) and are read
// after the game's status lines by Ctrl+Shift+L.
TEST(scripting_wiring, script_status_lines_reach_the_status_bar_and_the_status_key) {
    shell_fixture shell;
    int told = 0;
    shell.core.scripting().set_status_listener([&] { told++; });
    // Two status calls tell the listener once each; fuel has a value and a max, so it is a gauge
    // at 30 / 120 = 0.25.
    shell.core.scripting().core().run_lua("qv.status('fuel', 'Fuel', {value = 30, max = 120}) qv.status('job', 'Hauling ore')");
    EXPECT_EQ(told, 2);
    const std::vector<status_extra_line> shown = shell.core.scripting().status_lines_shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Fuel");
    EXPECT_TRUE(shown[0].gauge);
    EXPECT_DOUBLE_EQ(shown[0].fraction, 0.25);
    EXPECT_EQ(shown[0].gauge_text, "30 of 120");
    EXPECT_EQ(shown[1].text, "Hauling ore");
    EXPECT_FALSE(shown[1].gauge);
    // The status key reads the game's status first, then each script line, a gauge as its text
    // followed by value of max.
    EXPECT_EQ(shell.core.game_speech_output().status_words(),
              "No ship or crew member under your control. Fuel, 30 of 120. Hauling ore.");
    // qv.status with only a key removes that line and tells the listener again.
    shell.core.scripting().core().run_lua("qv.status('job')");
    EXPECT_EQ(told, 3);
    EXPECT_EQ(shell.core.scripting().status_lines_shown().size(), 1u);
    // The listener captures a local by reference, so it is cleared before that local goes out of
    // scope.
    shell.core.scripting().set_status_listener(nullptr);
}

// The capture tabs a character made are there again at its next log-in (empty: their text is not
// kept), in the order they were made; another character's are not.
TEST(scripting_wiring, capture_tabs_come_back_at_the_next_login) {
    const std::filesystem::path old_dir = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv_capture_tabs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    {
        shell_fixture shell;
        shell.go_online(LOGIN_STATE_NONE);
        shell.core.router().process_rx_kv_pair("login", "Vela");
        // The loot tab comes into being when the trigger's line arrives, before qv.echo_to makes
        // notes, so the saved order is loot then notes.
        shell.core.commands().process_input_line("//trigger {^You get} {} tab=loot", false);
        shell.core.router().text_block(reinterpret_cast<const unsigned char*>("You get ore\r\n"), 13);
        shell.core.scripting().core().run_lua("qv.echo_to('notes', 'x') qv.echo_to('loot', 'y')");
    }
    {
        shell_fixture restarted;
        restarted.go_online(LOGIN_STATE_NONE);
        restarted.core.router().process_rx_kv_pair("login", "Vela");
        // The tabs come back with empty text; std::map sorts them by name, so the file is read as
        // well to check the order they were made in.
        EXPECT_EQ(restarted.channels.tabs, (std::map<std::string, std::string>{{"loot", ""}, {"notes", ""}}));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(dir / "char_configs" / "Vela.tabs").rdbuf()), {}),
                  "# quorvane capture tabs 1\nloot\nnotes\n");
    }
    {
        shell_fixture other;
        other.go_online(LOGIN_STATE_NONE);
        other.core.router().process_rx_kv_pair("login", "Orin");
        // Another character's login brings back none of these tabs.
        EXPECT_TRUE(other.channels.tabs.empty());
    }
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}
