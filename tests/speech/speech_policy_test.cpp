/*
 * Tests speech_policy against the recording_output from fake_speech.h, whose calls list is
 * compared as strings such as "start", "say text", "say! text", "say!! text", "cancel", "drop N"
 * and "stop words", whose kinds list pairs each spoken text with its speech_kind, and whose
 * configured field holds the settings it was last given. The fixture feeds the policy game text,
 * channel lines, notices, echoes, alerts and urgent lines and checks what reaches the output for
 * each setting. Free functions beside the policy are tested too: voice_for merges a kind's own
 * voice into the general one, clamped keeps numbers in range, and speech_sample_line names what
 * changed.
 */
#include "speech/speech_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/speech/fake_speech.h"

namespace {

using lines = std::vector<std::string>;

// The policy is built with a reference to output, so output must be declared first: members are
// initialised in declaration order, and the output must already exist when the policy takes it.
struct policy_fixture : ::testing::Test {
    recording_output output;
    speech_policy policy{output};

    // Forces enabled on whatever settings are passed, so a test can give only the switches it
    // cares about.
    void turn_on(speech_settings settings = {}) {
        settings.enabled = true;
        policy.set_settings(settings);
    }
    void game(const std::string& text) { policy.game_text(text); }
    // One of everything the policy is told, in the order a session would tell it.
    void one_of_each() {
        // Colour escapes and a trailing newline around one line; the other tests show it spoken as
        // "The hatch opens." once the escapes are stripped.
        game("\x1b[32mThe hatch opens.\x1b[0m\n");
        policy.channel_text("~G[ops]~O Vel: ready");
        policy.client_notice("Connected to the game.");
        policy.command_entered();
        policy.command_echo("look");
    }
};

// Each kind of line reaches the output with its kind, which chooses its voice.
TEST_F(policy_fixture, each_line_goes_out_with_the_kind_that_chooses_its_voice) {
    speech_settings settings;
    settings.speak_own_commands = true;
    // The echo is off by default, as the switch table below shows, so it is turned on here or the
    // echo case would say nothing.
    turn_on(settings);
    struct kind_case {
        const char* name;
        void (*tell)(speech_policy&);
        const char* said;
        speech_kind kind;
    };
    const kind_case cases[] = {
        {"a game line", [](speech_policy& p) { p.game_text("The hatch opens.\n"); }, "The hatch opens.",
         speech_kind::game},
        {"a change in the game half", [](speech_policy& p) { p.game_change("Docked at Vex."); },
         "Docked at Vex.", speech_kind::game},
        {"a channel line", [](speech_policy& p) { p.channel_text("~G[ops]~O Vel: ready"); },
         "[ops] Vel: ready", speech_kind::channel},
        {"a notice", [](speech_policy& p) { p.client_notice("Connected."); }, "Connected.",
         speech_kind::notice},
        {"the command's echo", [](speech_policy& p) { p.command_echo("look"); }, "look", speech_kind::notice},
        {"an alert", [](speech_policy& p) { p.alert("Fuel low: 9"); }, "Fuel low: 9", speech_kind::alert},
        {"a trigger's urgent line", [](speech_policy& p) { p.urgent("Hull breach"); }, "Hull breach",
         speech_kind::game},
        {"a key's answer", [](speech_policy& p) { p.on_request("Nearest planet Ka"); }, "Nearest planet Ka",
         speech_kind::general},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the single-entry check below sees only this case's line.
        output.kinds.clear();
        c.tell(policy);
        ASSERT_EQ(output.kinds.size(), 1u);
        EXPECT_EQ(output.kinds[0].first, c.said);
        EXPECT_EQ(output.kinds[0].second, c.kind);
    }
}

TEST(voice_for, a_kind_takes_its_own_parts_and_the_general_voice_for_the_rest) {
    speech_settings settings;
    settings.rate = 10;
    settings.pitch = 20;
    settings.volume = 70;
    settings.voice = "english";
    // A kind voice is {rate, pitch, name}. A nullopt part or an empty name takes the general
    // voice's value, so channel lines keep pitch 20 and the name "english".
    settings.kind_voices[size_t(speech_kind::channel)] = {30, std::nullopt, ""};
    settings.kind_voices[size_t(speech_kind::notice)] = {std::nullopt, -40, "german"};
    settings.kind_voices[size_t(speech_kind::alert)] = {90, 50, "french"};
    // A general entry is never read: the fields outside the table are the general voice.
    settings.kind_voices[size_t(speech_kind::general)] = {-100, -100, "ignored"};
    struct voice_case {
        speech_kind kind;
        speech_voice voice;
    };
    // A speech_voice is {rate, pitch, volume, name}. Volume has no per-kind part and stays 70 for
    // every kind.
    const voice_case cases[] = {
        {speech_kind::general, {10, 20, 70, "english"}}, {speech_kind::game, {10, 20, 70, "english"}},
        {speech_kind::channel, {30, 20, 70, "english"}}, {speech_kind::notice, {10, -40, 70, "german"}},
        {speech_kind::alert, {90, 50, 70, "french"}},
    };
    for (const voice_case& c : cases) {
        SCOPED_TRACE(speech_kind_name(c.kind));
        speech_voice got = voice_for(settings, c.kind);
        EXPECT_EQ(got.rate, c.voice.rate);
        EXPECT_EQ(got.pitch, c.voice.pitch);
        EXPECT_EQ(got.volume, c.voice.volume);
        EXPECT_EQ(got.name, c.voice.name);
    }
    // Out-of-range kind numbers survive in the settings; only clamped pulls them in, here 500 to
    // 100 and -500 to -100.
    settings.kind_voices[size_t(speech_kind::alert)] = {500, -500, "french"};
    EXPECT_EQ(voice_for(clamped(settings), speech_kind::alert).rate, 100) << "a kind's numbers kept in range";
    EXPECT_EQ(voice_for(clamped(settings), speech_kind::alert).pitch, -100);
}

TEST_F(policy_fixture, says_nothing_until_speech_is_turned_on) {
    one_of_each();
    // While speech is off nothing is called, not even start.
    EXPECT_TRUE(output.calls.empty());
    turn_on();
    // Lines told while off are not kept for later: turning on gives only the start.
    EXPECT_EQ(output.calls, lines{"start"});
}

TEST_F(policy_fixture, each_kind_is_spoken_only_when_its_switch_is_on) {
    struct kind_case {
        const char* name;
        bool game, channels, notices, own_commands;
        lines said;
    };
    // Fields are game, channels, notices and own_commands in that order. The first row's switches
    // are the defaults.
    const kind_case cases[] = {
        {"defaults: everything but the echo",
         true,
         true,
         true,
         false,
         {"The hatch opens.", "[ops] Vel: ready", "Connected to the game."}},
        {"game text off", false, true, true, false, {"[ops] Vel: ready", "Connected to the game."}},
        {"channels off", true, false, true, false, {"The hatch opens.", "Connected to the game."}},
        {"notices off", true, true, false, false, {"The hatch opens.", "[ops] Vel: ready"}},
        {"echo on",
         true,
         true,
         true,
         true,
         {"The hatch opens.", "[ops] Vel: ready", "Connected to the game.", "look"}},
        {"all off", false, false, false, false, {}},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_output out;
        speech_policy p(out);
        speech_settings settings;
        settings.enabled = true;
        settings.speak_game_text = c.game;
        settings.speak_channels = c.channels;
        settings.speak_notices = c.notices;
        settings.speak_own_commands = c.own_commands;
        p.set_settings(settings);
        std::string text = "\x1b[32mThe hatch opens.\x1b[0m\n";
        p.game_text(text);
        p.channel_text("~G[ops]~O Vel: ready");
        p.client_notice("Connected to the game.");
        p.command_echo("look");
        EXPECT_EQ(out.said(), c.said);
    }
}

TEST_F(policy_fixture, enter_interrupts_unless_turned_off) {
    // turn_on produces "start", and the game line is said before the cancel that Enter triggers.
    turn_on();
    game("a long description\n");
    policy.command_entered();
    EXPECT_EQ(output.calls, (lines{"start", "say a long description", "cancel"}));

    speech_settings settings;
    settings.enabled = true;
    settings.interrupt_on_enter = false;
    // A fresh settings object with only interrupt_on_enter cleared. Because speech stays enabled,
    // there is no stop or start, so the expected list is empty.
    policy.set_settings(settings);
    output.calls.clear();
    policy.command_entered();
    EXPECT_TRUE(output.calls.empty());
}

TEST_F(policy_fixture, urgent_lines_and_alerts_are_urgent_and_alerts_have_a_switch) {
    // Even urgent lines obey the main switch while speech is off.
    policy.urgent("unheard");
    policy.alert("unheard");
    EXPECT_TRUE(output.calls.empty()) << "speech off";
    turn_on();
    output.calls.clear();
    policy.urgent("Hull breach");
    policy.alert("Fuel low: 4");
    // Urgent lines and alerts both carry two marks in the recorded calls.
    EXPECT_EQ(output.calls, (lines{"say!! Hull breach", "say!! Fuel low: 4"}));
    speech_settings quiet;
    quiet.speak_alerts = false;
    // Every kind's switch is off, and alerts too. Only the main switch and urgent lines remain on.
    quiet.speak_game_text = quiet.speak_channels = quiet.speak_notices = false;
    turn_on(quiet);
    output.calls.clear();
    policy.alert("Fuel low: 3");
    policy.urgent("Hull breach");
    EXPECT_EQ(output.calls, (lines{"say!! Hull breach"})) << "urgent lines obey the main switch alone";
}

TEST_F(policy_fixture, a_password_typed_while_the_input_is_masked_is_never_spoken) {
    speech_settings settings;
    settings.speak_own_commands = true;
    turn_on(settings);
    // While the input is masked the echoed text is dropped altogether, not held until the mask is
    // lifted.
    policy.set_input_masked(true);
    policy.command_echo("hunter2");
    policy.set_input_masked(false);
    policy.command_echo("look");
    EXPECT_EQ(output.said(), lines{"look"});
}

TEST_F(policy_fixture, lines_handed_one_by_one_are_spoken_at_the_end_of_their_piece) {
    turn_on();
    // "first line\r\n" is 12 bytes, so substr(0, 11) is "first line\r". substr(12, 15) is the
    // 4-byte bold escape, "second", the 4-byte reset and "\r". Each piece is handed without its
    // "\n" but with its "\r".
    const std::string piece = "first line\r\n\x1b[1msecond\x1b[0m\r\n";
    policy.game_line(std::string_view(piece).substr(0, 11));
    policy.game_line(std::string_view(piece).substr(12, 15));
    // Lines handed one by one wait; nothing is spoken until end_of_lines closes the piece.
    EXPECT_TRUE(output.said().empty());
    policy.end_of_lines();
    EXPECT_EQ(output.said(), (lines{"first line", "second"}));
}

// The lines right after a command are its answer: however long it is, its first lines are spoken,
// the skip line stands for its middle, and the newest that may wait end it.
TEST_F(policy_fixture, a_long_answer_keeps_its_first_lines) {
    // Traced for the first row: the piece holding answer 0 is the head's first line; in the second
    // piece answer 1 completes the two-line head, which is said with one mark. Answers 2 to 6 are
    // five lines, the newest two wait, and three are dropped. Without a command, or with
    // answer_lines 0, the first piece's single line fits the backlog of 2. The second piece's six
    // lines then keep 5 and 6 and drop 4.
    struct answer_case {
        const char* name;
        bool command;
        int answer_lines, backlog, lines_in_answer;
        lines calls;
    };
    const answer_case cases[] = {
        {"a command's long answer", true, 2, 2, 7,
         {"say! answer 0", "say! answer 1", "drop 3", "say answer 5", "say answer 6"}},
        {"a short answer is all spoken", true, 3, 2, 3, {"say! answer 0", "say! answer 1", "say! answer 2"}},
        {"no command: only the newest", false, 2, 2, 7, {"say answer 0", "drop 4", "say answer 5", "say answer 6"}},
        {"answer lines off", true, 0, 2, 7, {"say answer 0", "drop 4", "say answer 5", "say answer 6"}},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_output out;
        speech_policy p(out);
        speech_settings settings;
        settings.enabled = true;
        settings.answer_lines = c.answer_lines;
        settings.backlog_limit = c.backlog;
        p.set_settings(settings);
        if (c.command)
            p.command_entered();
        // Cleared after command_entered so the start and any cancel it causes are not part of the
        // comparison.
        out.calls.clear();
        std::string answer = "\r\n";  // a blank line first: not a line of the answer to keep
        for (int i = 0; i < c.lines_in_answer; ++i) answer += "answer " + std::to_string(i) + "\r\n";
        // In two pieces: the answer's head is counted across them.
        const size_t cut = answer.find("answer 1");
        p.game_text(std::string_view(answer).substr(0, cut));
        p.game_text(std::string_view(answer).substr(cut));
        EXPECT_EQ(out.calls, c.calls);
    }
}

// The ruler round an echo is not read; a banner drawn in signs is one word.
TEST_F(policy_fixture, rulers_are_not_read_and_a_banner_is_one_word) {
    turn_on();
    // The dashed lines round the echo say nothing. The four lines of the drawn banner come out as
    // a single drawing_word, not one per line.
    const std::string ruler(73, '-');
    game(ruler + "\r\n> scan\r\n" + ruler + "\r\n" +
         "  ___  _   _ \r\n / _ \\| | | |\r\n| (_) | |_| |\r\n \\__\\_\\\\___/ \r\nWelcome\r\n");
    EXPECT_EQ(output.said(), (lines{"> scan", speech_policy::drawing_word, "Welcome"}));
}

TEST_F(policy_fixture, blank_lines_and_lines_of_escapes_only_are_not_spoken) {
    turn_on();
    // Blank lines, lines of only escapes, and lines of only tab and carriage return are not
    // spoken.
    game("\n   \n\x1b[0m\x1b[1m\n\t\r\n");
    EXPECT_TRUE(output.said().empty());
}

// 100,000 lines in one piece: only the newest that may wait are made speakable; the rest are
// counted as dropped (blank ones are not lines to skip).
TEST_F(policy_fixture, a_flood_in_one_piece_hands_over_only_the_lines_that_may_wait) {
    speech_settings settings;
    settings.backlog_limit = 3;
    turn_on(settings);
    std::string flood;
    for (int i = 0; i < 100000; ++i)
        flood += "\x1b[1mline " + std::to_string(i) + "\x1b[0m\r\n" + (i == 5 ? "\r\n" : "");
    game(flood);
    lines expected = {"start", "drop 99997", "say line 99997", "say line 99998", "say line 99999"};
    EXPECT_EQ(output.calls, expected);
}

TEST_F(policy_fixture, unsafe_text_is_made_safe_and_a_megabyte_line_is_cut) {
    turn_on();
    // 0xE9 is a Latin-1 byte, not valid UTF-8; the expected output shows it turned into the
    // two-byte UTF-8 form. The line grows past one mebibyte before it is fed.
    std::string huge = "caf\xe9 ";
    while (huge.size() < (1u << 20)) huge += "spam ";
    huge += "\n";
    game(huge);
    lines said = output.said();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_LE(said[0].size(), speech_policy::line_limit);
    // The first 10 bytes are "caf", the two-byte character and " spam".
    EXPECT_EQ(said[0].substr(0, 10), "caf\xc3\xa9 spam");
}

TEST_F(policy_fixture, turning_off_stops_the_output_and_on_again_restarts_it) {
    turn_on();
    speech_settings off;
    // A default-constructed speech_settings has enabled false, so the output is stopped and the
    // game line after it is neither said nor kept.
    policy.set_settings(off);
    game("not spoken\n");
    turn_on();
    EXPECT_EQ(output.calls, (lines{"start", "stop", "start"}));
}

// The player's switch says what it did; loading the settings at start-up says nothing.
TEST_F(policy_fixture, the_switch_words_are_said_on_and_are_the_last_words_off) {
    speech_settings on;
    on.enabled = true;
    policy.set_settings(on, "Speech on");
    // Setting identical settings again changes nothing, so the words are not repeated.
    policy.set_settings(on, "Speech on");  // no change: nothing said
    policy.set_settings(speech_settings{}, "Speech off");
    // Switching on says the words with one mark after the start. Switching off passes them to stop
    // as the last words instead of a separate say.
    EXPECT_EQ(output.calls, (lines{"start", "say! Speech on", "stop Speech off"}));
}

TEST_F(policy_fixture, settings_from_a_file_are_kept_in_range) {
    speech_settings wild;
    wild.enabled = true;
    wild.rate = 500;
    wild.pitch = -900;
    wild.volume = 101;
    // Each value beyond its range is pulled to the nearest end: rate 100, pitch -100, volume 100
    // and backlog 1.
    wild.backlog_limit = -3;
    policy.set_settings(wild);
    EXPECT_EQ(output.configured.rate, 100);
    EXPECT_EQ(output.configured.pitch, -100);
    EXPECT_EQ(output.configured.volume, 100);
    EXPECT_EQ(output.configured.backlog_limit, 1);
}

}  // namespace

namespace {

// speech_sample_line compares two settings and returns a short line naming only what changes the
// sound. An empty string means there is nothing to say.
TEST(speech_sample_line, says_what_changed_in_the_sound_and_nothing_else) {
    speech_settings before;
    struct sample_case {
        const char* name;
        void (*change)(speech_settings&);
        const char* line;
    };
    const sample_case cases[] = {
        {"rate", [](speech_settings& s) { s.rate = 40; }, "Rate 40"},
        {"pitch and volume", [](speech_settings& s) { s.pitch = -10; s.volume = 80; }, "Pitch -10, volume 80"},
        {"voice", [](speech_settings& s) { s.voice = "english"; }, "Voice english"},
        {"a kind's switch only", [](speech_settings& s) { s.speak_channels = false; }, ""},
        {"nothing", [](speech_settings&) {}, ""},
    };
    for (const sample_case& c : cases) {
        speech_settings after = before;
        c.change(after);
        EXPECT_EQ(speech_sample_line(before, after), c.line) << c.name;
    }
    speech_settings chosen;
    chosen.voice = "english";
    // Going from a named voice back to an empty one is described as the server's default.
    EXPECT_EQ(speech_sample_line(chosen, before), "Voice server default");
    speech_settings alerts = before;
    alerts.kind_voices[size_t(speech_kind::alert)].rate = 60;
    // Asked for the alert kind, the line names the kind and its own changed part. Asked for all
    // speech, the same change is not reported.
    EXPECT_EQ(speech_sample_line(before, alerts, speech_kind::alert), "Alerts: rate 60") << "a kind's own";
    EXPECT_EQ(speech_sample_line(before, alerts), "") << "all speech did not change";
    alerts.volume = 50;
    // Channel lines have no volume of their own, so the general volume change is reported under
    // their name.
    EXPECT_EQ(speech_sample_line(before, alerts, speech_kind::channel), "Channel lines: volume 50")
        << "a kind follows all speech where it has nothing of its own";
}

}  // namespace
