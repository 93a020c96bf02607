/*
 * Tests how the router turns what the server sends into effects on the shell's ports. Raw text
 * blocks pass through the text scanner to the display and the input line, and key/value pairs
 * drive the login state, the title, the settings and the config commands. Channel, sound and tab
 * output each reach their own port. Each test builds a fresh shell_fixture and reads back what its
 * ports recorded, and the tab test adds a scripted speech engine whose spoken lines are read under
 * its mutex. Tests that change log_level or post to the event queue put them back before ending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include "fake_ports.h"

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/event_queue.h"
#include "foundation/log_capture.h"
#include "tests/speech/fake_speech.h"

namespace {
// True when part occurs anywhere in text; an empty part always matches, since find of an empty
// string returns 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Hands the string's bytes to the router as one received block; the cast matches text_block's
// unsigned byte pointer, and passing size() lets zero and high bytes through unchanged.
void text(shell_fixture& shell, const std::string& bytes) {
    shell.core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Sets the global log_level for one scope and puts the old value back on exit, so one test's level
// cannot carry into the tests after it.
struct level_guard {
    // A default member initializer runs before the constructor body, so saved holds the level in
    // force before the guard was made.
    int saved = log_level;
    explicit level_guard(int level) { log_level = level; }
    ~level_guard() { log_level = saved; }
};
}  // namespace

TEST(server_events, password_prompt_masks_and_login_unmasks) {
    shell_fixture shell;
    shell.go_online(LOGIN_STATE_NONE);
    // The control sequence is split across two blocks: the scanner must hold the lone first byte
    // until the rest arrives, and only then does the input line mask while the prompt text alone
    // reaches the display.
    text(shell, "Password: \xff");
    text(shell, "\xfe\x01");
    EXPECT_TRUE(shell.input.masked_flag);
    EXPECT_EQ(shell.display.game_text, "Password: ");
    // The opposite sequence unmasks the line, and the trailing bell character must count as
    // exactly one beep.
    text(shell,
         "\xff\xfd\x01"
         "ok\x07");
    EXPECT_FALSE(shell.input.masked_flag);
    EXPECT_EQ(shell.window.beeps, 1);
    // After masking again, a login pair must also leave the input unmasked.
    text(shell, "\xff\xfe\x01");
    shell.core.router().process_rx_kv_pair("login", "Vela");
    EXPECT_FALSE(shell.input.masked_flag);
}

TEST(server_events, connection_status_resets_the_text_scanner) {
    shell_fixture shell;
    // A trailing byte leaves the scanner waiting inside a sequence; a new transport connection
    // must reset it, so leftover state from the old bytes cannot swallow the start of the next
    // session.
    text(shell, "x\xff");
    EXPECT_NE(shell.core.router().text_scanner().state(), received_text_scanner::STATE_TEXT);
    shell.core.router().connection_status(CONNECT_STATUS_TRANSPORT_UP);
    EXPECT_EQ(shell.core.router().text_scanner().state(), received_text_scanner::STATE_TEXT);
    shell.core.router().connection_status(CONNECT_STATUS_AUTHENTICATED);
    EXPECT_EQ(shell.window.status, "connected");
    // A failed connection is reported to the player as text in the display.
    shell.core.router().connection_status(CONNECT_STATUS_FAILED);
    EXPECT_TRUE(contains(shell.display.plain(),
                         "Unable to connect to remote server.\nPlease check your network connection.\n"));
}

TEST(server_events, login_switches_character_title_and_state) {
    shell_fixture shell;
    shell.settings.pushthrough = true;
    // Only the first word of the value becomes the character and session name, here Vela, and the
    // other words are dropped; the pushthrough setting set beforehand is carried to the input
    // line, and the window lays out exactly once.
    shell.core.router().process_rx_kv_pair("login", "Vela Nightjar extra");
    EXPECT_EQ(shell.window.title, "Quorvane - Company Vela");
    EXPECT_EQ(shell.settings.character, "Vela");
    EXPECT_EQ(shell.settings.session, "Vela");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_PLAYING);
    EXPECT_EQ(shell.input.history_name, "logged_in");
    EXPECT_TRUE(shell.input.pushthrough);
    EXPECT_EQ(shell.window.relayouts, 1);
}

TEST(server_events, login_with_empty_or_huge_value) {
    shell_fixture shell;
    // A null value still moves the session to playing, but leaves the title bare and no character
    // recorded.
    shell.core.router().process_rx_kv_pair("login", nullptr);
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_PLAYING);
    EXPECT_EQ(shell.window.title, "Quorvane");
    EXPECT_TRUE(shell.settings.character.empty());
    std::string huge(10000, 'n');
    shell.core.router().process_rx_kv_pair("login", huge.c_str());
    // A 10,000-character value is not refused: the stored name is cut to 5999 characters.
    EXPECT_EQ(shell.settings.character.size(), 5999u);
}

TEST(server_events, events_and_unknown_keys) {
    // Level 2 holds for the whole test, the level under which the warnings below are expected in
    // log_capture.
    level_guard level(2);
    shell_fixture shell;
    log_capture capture;
    shell.core.router().process_rx_kv_pair("event", "newcreate");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_CREATING);
    shell.core.router().process_rx_kv_pair("event", "logoff");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_LOGGED_OFF);
    // Event names are matched exactly: the upper-case form changes no state and is logged as
    // unhandled.
    shell.core.router().process_rx_kv_pair("event", "NEWCREATE");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_LOGGED_OFF);
    EXPECT_TRUE(
        capture.contains("Warning in velk_mw::process_tagged_data(), got unhandled event 'NEWCREATE'.\n"));
    // Colorflash with a capital still reaches the display, logged there in lower case with its
    // arguments; once settings.colorflash is off, the same event leaves the display log empty.
    shell.core.router().process_rx_kv_pair("event", "Colorflash ff0000 000000 20");
    EXPECT_TRUE(contains(shell.display.log, "[colorflash ff0000 000000 20]"));
    shell.settings.colorflash = false;
    shell.display.log.clear();
    shell.core.router().process_rx_kv_pair("event", "colorflash 00ff00 000000 20");
    EXPECT_TRUE(shell.display.log.empty());
    // An unknown key is logged together with its value; keys are matched exactly too, so LOGIN
    // leaves the state as it was.
    shell.core.router().process_rx_kv_pair("weather", "rain");
    EXPECT_TRUE(capture.contains(
        "Warning in velk_mw::process_rx_kv_pair(), no handler for key 'weather', value 'rain'.\n"));
    shell.core.router().process_rx_kv_pair("LOGIN", "x");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_LOGGED_OFF);
    // An empty event value only has to be accepted, and the uuid value is stored verbatim.
    shell.core.router().process_rx_kv_pair("event", "");
    shell.core.router().process_rx_kv_pair("uuid", "abc123");
    EXPECT_EQ(shell.settings.uuid_text, "abc123");
}

TEST(server_events, configuration_commands_of_any_shape) {
    level_guard level(2);
    // Each case names a config value and what it must cause: a display flash, an input flash, or a
    // piece of text the log must hold, where an empty effect means neither flash and no log check.
    // Command words match in any case, a bare main_window does nothing, and a command made of
    // format directives must appear in the log exactly as sent.
    struct case_t {
        const char* command;
        const char* effect;  // "display", "input", or a log piece
    } cases[] = {
        {"main_window flash", "display"},
        {"MAIN_WINDOW FLASH", "display"},
        {"input_window flash", "input"},
        {"main_window", ""},
        {"main_window blink", "Error in velk_mw::parse_cmd_main_display(), bad command 'blink'.\n"},
        {"input_window x y", "Error in velk_mw::parse_cmd_input_window(), bad command 'x y'.\n"},
        {"", "Warning in velk_mw::config_cmd_process() - got null string?\n"},
        {"teleport now", "Warning in velk_mw::config_cmd_process() - got unknown command 'teleport now'.\n"},
        {"   ", "Warning in velk_mw::config_cmd_process() - got unknown command '   '.\n"},
        {"%s%s%n%d", "got unknown command '%s%s%n%d'"},
    };
    // A fresh shell and log capture per case keep one command's flashes and log lines out of the
    // next case.
    for (const auto& c : cases) {
        shell_fixture shell;
        log_capture capture;
        shell.core.router().process_rx_kv_pair("config", c.command);
        std::string effect = c.effect;
        bool display_flash = contains(shell.display.log, "[flash]");
        EXPECT_EQ(display_flash, effect == "display") << c.command;
        EXPECT_EQ(shell.input.flashes, effect == "input" ? 1 : 0) << c.command;
        if (effect != "display" && effect != "input" && !effect.empty()) {
            EXPECT_TRUE(capture.contains(effect)) << c.command << " -> " << capture.text();
        }
    }
}

TEST(server_events, channel_text_goes_where_the_settings_say) {
    struct case_t {
        bool enable, dupe, in_main;
    } cases[] = {{false, false, true}, {false, true, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.settings.channel_enable = c.enable;
        shell.settings.channel_dupe = c.dupe;
        shell.core.router().channel_send("ooc", "[ooc] ~Rhi");
        // Channel lines are stored with a leading newline rather than a trailing one.
        EXPECT_EQ(shell.channels.tabs["ooc"], "\n[ooc] ~Rhi");
        // In the main window too it is channel text: the tilde input, never the ANSI one.
        EXPECT_EQ(shell.display.channel_text == "\n[ooc] ~Rhi", c.in_main);
        EXPECT_EQ(shell.display.game_text, "");
    }
}

TEST(server_events, channel_lines_carry_the_time_when_asked) {
    // Builds a local time of 13:05 and pins the test clock 30 seconds past it, so a stamp showing
    // hours and minutes reads [13:05]; tm_isdst of -1 lets mktime decide on daylight saving.
    struct tm local {};
    local.tm_year = 126;
    local.tm_mon = 4;
    local.tm_mday = 4;
    local.tm_hour = 13;
    local.tm_min = 5;
    local.tm_isdst = -1;
    velk_test_clock_set_ms(uint64_t(std::mktime(&local)) * 1000 + 30000);
    for (bool stamps : {false, true}) {
        shell_fixture shell;
        shell.settings.timestamps = stamps;
        shell.core.router().channel_send("ooc", "[ooc] ~Rhi");
        const char* expected = stamps ? "\n[13:05] [ooc] ~Rhi" : "\n[ooc] ~Rhi";
        EXPECT_EQ(shell.channels.tabs["ooc"], expected);
        EXPECT_EQ(shell.display.channel_text, expected);
    }
    // Releases the pinned clock so later tests see real time again.
    velk_test_clock_release();
}

TEST(server_events, sound_goes_to_the_player_when_enabled) {
    fake_sound player;
    shell_fixture shell(&player);
    shell.core.router().sound("beep");
    shell.core.router().sound("");
    shell.settings.audio = false;
    shell.core.router().sound("boom");
    // Only beep is played: the empty name and the name sent after audio was turned off never reach
    // the player.
    EXPECT_EQ(player.played, (std::vector<std::string>{"beep"}));
    shell_fixture silent;
    // This shell has no player at all, so the call only has to complete.
    silent.core.router().sound("beep");  // no player yet: logged only
}

TEST(server_events, a_large_burst_arrives_whole) {
    shell_fixture shell;
    std::string burst;
    // Adds lines until the text is at least 3,000,000 bytes; one text_block must carry all of it
    // into the display unchanged, with nothing cut or lost.
    for (int i = 0; burst.size() < 3 * 1000 * 1000; ++i)
        burst += "line " + std::to_string(i) + " of the burst\n";
    text(shell, burst);
    EXPECT_EQ(shell.display.game_text, burst);
}

TEST(server_events, histories_follow_the_connection) {
    shell_fixture shell;
    shell.go_online(LOGIN_STATE_NONE);
    shell.core.router().connection_status(CONNECT_STATUS_AUTHENTICATED);
    EXPECT_EQ(shell.input.history_name, "connected");
    // The input is masked at the prompt, then the link is marked down before connection_closed is
    // reported.
    text(shell, "Password: \xff\xfe\x01");
    EXPECT_TRUE(shell.input.masked_flag);
    shell.link.connected_flag = false;
    shell.core.router().connection_closed("Connection to server closed.\n");
    EXPECT_EQ(shell.input.history_name, "disconnected");
    // A connection lost at the password prompt does not leave the input line hiding what is typed.
    EXPECT_FALSE(shell.input.masked_flag);
}

// The answer of an action button comes as command output for a tab: shown in the tab's panel, read
// by the review cursor there, and spoken as game text; the first lines of a long one are kept.
TEST(server_events, command_output_for_a_tab_is_shown_kept_for_review_and_spoken) {
    // Keeps the last tab id and text the core shows, joined by a colon, for comparison.
    struct recording_tabs : tab_output_port {
        std::string shown;
        void show_tab_output(std::string_view tab_id, std::string_view text) override {
            shown = std::string(tab_id) + ":" + std::string(text);
        }
    } tabs;
    auto script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    threaded_speech_output::timing limits;
    limits.answer_timeout = std::chrono::milliseconds(2000);
    // The core is built by hand, unlike in shell_fixture, so the tabs port can be given as the
    // last port; the sound port stays null.
    velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr, &tabs},
                      std::make_unique<scripted_engine>(script), limits);
    core.speech().set_enabled(true);
    const std::string answer = "~GMining claim~O of Ada\r\nOre: 40 tons\r\n";
    core.router().command_output("tab0", answer.c_str(), answer.size());
    EXPECT_EQ(tabs.shown, "tab0:" + answer);
    // The review lines drop the ~ colour codes and are split on CRLF.
    EXPECT_EQ(core.router().answer().lines(), (std::vector<std::string>{"Mining claim of Ada", "Ore: 40 tons"}));
    // The engine's thread fills spoken, so it is searched under the script's mutex.
    auto said = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(script->mutex);
        return std::find(script->spoken.begin(), script->spoken.end(), line) != script->spoken.end();
    };
    EXPECT_TRUE(eventually([&] { return said("Ore: 40 tons"); }));
    // Checked without waiting: the test expects the first line to have been spoken by the time the
    // last one has.
    EXPECT_TRUE(said("Mining claim of Ada"));
    core.speech().set_enabled(false);
    // Resets the process-wide event queue so nothing this core posted runs in a later test.
    velk_event_queue::reset_for_tests();
}
