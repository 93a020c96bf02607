// Triggers on received lines: captures, gags, highlights placed on the raw text across colour codes,
// groups, one-shots, and bad input (patterns that do not compile, catastrophic backtracking, a 1 MB
// line, invalid UTF-8, many triggers, a trigger fed by its own output).
#include "tests/scripting/scripting_test_support.h"

#include <chrono>

namespace {

using strings = std::vector<std::string>;

class trigger_test : public scripting_fixture {
  protected:
    // Records a non-fatal failure naming the pattern and reason when add refuses, and returns the
    // id, which is 0 on refusal.
    int add(const std::string& pattern, trigger_options options = {}) {
        std::string error;
        const int id = core.triggers.add(pattern, options, &error);
        EXPECT_NE(id, 0) << pattern << ": " << error;
        return id;
    }
    script_line_result line(const std::string& raw) {
        return core.process_line(received_line::from_raw(raw));
    }
};

TEST(received_line_test, maps_plain_offsets_to_raw_offsets_across_colour_codes) {
    const std::string raw = "\x1b[1;31mRed\x1b[0m and \x1b[32mgreen\x1b[0m";
    const received_line line = received_line::from_raw(raw);
    EXPECT_EQ(line.plain, "Red and green");
    // raw_offset holds one raw position for each plain byte, plus one for the end of the text.
    ASSERT_EQ(line.raw_offset.size(), line.plain.size() + 1);
    // "d and g" spans a colour change on each side.
    const auto [begin, end] = line.raw_range(2, 9);
    EXPECT_EQ(raw.substr(begin, end - begin), "d\x1b[0m and \x1b[32mg");
    // The range for the whole plain text ends before the final four-byte reset code, so trailing
    // codes are not highlighted.
    EXPECT_EQ(line.raw_range(0, 13).second, raw.size() - 4);  // the closing reset stays outside

    // With tildes on, a tilde code is dropped from the plain text and a doubled tilde stands for
    // one tilde.
    const received_line tilde = received_line::from_raw("~Rhot~~cold", true);
    EXPECT_EQ(tilde.plain, "hot~cold");
    // An escape sequence cut off at the end of the line is dropped rather than shown.
    EXPECT_EQ(received_line::from_raw("cut \x1b[3").plain, "cut ");

    // The plain-text-only path must agree with from_raw, including on a lone escape byte and a
    // lone tilde.
    for (const auto& [text, tildes] : {std::pair<std::string, bool>{raw, false},
                                       {"~Rhot~~cold", true},
                                       {"cut \x1b[3", false},
                                       {"\x1b", false},
                                       {"~", true}})
        EXPECT_EQ(received_line::plain_text(text, tildes), received_line::from_raw(text, tildes).plain)
            << text;
}

TEST_F(trigger_test, actions_by_table) {
    trigger_options send;
    send.send = "loot %1;;say got %2";
    // The send splits on ;; into two commands, with %1 and %2 replaced by the captures.
    add("^(\\w+) dies, dropping (.+)\\.$", send);
    trigger_options gag;
    gag.gag = true;
    add("^\\[OOC\\]", gag);
    trigger_options lit;
    lit.highlight = "#ff8000";
    add("danger", lit);
    trigger_options sound;
    sound.sound = "alarm";
    sound.speak = true;
    add("^Hull breach", sound);
    trigger_options urgent;
    urgent.speak = urgent.speak_urgent = true;
    add("^Fuel low", urgent);

    struct line_case {
        const char* raw;
        bool gag;
        strings sent;
        size_t highlights;
    } cases[] = {
        {"rat dies, dropping a tail.", false, {"loot rat", "say got a tail"}, 0},
        {"[OOC] bob: hi", true, {}, 0},
        {"no danger here, real danger there", false, {}, 1},
        {"Hull breach on deck 3", false, {}, 0},
        {"Fuel low: 4", false, {}, 0},
        {"nothing", false, {}, 0},
    };
    for (const auto& c : cases) {
        port.sent.clear();
        const script_line_result result = line(c.raw);
        EXPECT_EQ(result.gag, c.gag) << c.raw;
        EXPECT_EQ(port.sent, c.sent) << c.raw;
        EXPECT_EQ(result.highlights.size(), c.highlights) << c.raw;
    }
    // port.sounds and port.spoken are never cleared, so these checks cover the whole table. An
    // urgent line is spoken with the "urgent: " prefix.
    EXPECT_EQ(port.sounds, strings{"alarm"});
    EXPECT_EQ(port.spoken, (strings{"Hull breach on deck 3", "urgent: Fuel low: 4"}));
}

TEST_F(trigger_test, highlight_lands_on_the_raw_text_across_colour_changes) {
    trigger_options lit;
    lit.highlight = "red";
    add("Alpha Centauri", lit);
    const std::string raw = "Docked at \x1b[1mAlpha\x1b[0m \x1b[36mCentauri\x1b[0m port";
    const script_line_result result = line(raw);
    ASSERT_EQ(result.highlights.size(), 1u);
    // A named colour resolves to its RGB value: red is 0xff0000.
    EXPECT_EQ(result.highlights[0].rgb, 0xff0000u);
    // The match spans a bold reset and a cyan code, and the raw range keeps both inside.
    EXPECT_EQ(raw.substr(result.highlights[0].raw_begin,
                         result.highlights[0].raw_end - result.highlights[0].raw_begin),
              "Alpha\x1b[0m \x1b[36mCentauri");
}

TEST_F(trigger_test, groups_switch_off_and_one_shots_fire_once) {
    trigger_options combat;
    combat.send = "flee";
    combat.group = "combat";
    add("attacks you", combat);
    trigger_options once;
    once.send = "wave";
    once.once = true;
    add("arrives", once);

    line("A pirate attacks you");
    // While the group is off, its trigger is skipped. After it is on again the trigger fires,
    // which gives two "flee" sends across three lines.
    core.triggers.set_group_enabled("combat", false);
    line("A pirate attacks you");
    core.triggers.set_group_enabled("combat", true);
    line("A pirate attacks you");
    line("Bob arrives");
    line("Bob arrives");
    EXPECT_EQ(port.sent, (strings{"flee", "flee", "wave"}));
    // The one-shot trigger is removed after firing once, so only the group trigger remains.
    EXPECT_EQ(core.triggers.all().size(), 1u);
}

TEST_F(trigger_test, bad_patterns_get_a_clear_reason_and_others_still_load) {
    // Each pattern that fails to compile is refused with a reason giving the offset of the fault.
    for (const char* bad : {"(unclosed", "[z-a]", "a{2,1}", "\\"}) {
        std::string error;
        EXPECT_EQ(core.triggers.add(bad, {}, &error), 0) << bad;
        EXPECT_NE(error.find("offset"), std::string::npos) << bad << ": " << error;
    }
    trigger_options bad_colour;
    bad_colour.highlight = "reddish";
    std::string error;
    // An unknown highlight colour is refused too, and the reason names the colour.
    EXPECT_EQ(core.triggers.add("x", bad_colour, &error), 0);
    EXPECT_NE(error.find("reddish"), std::string::npos);
    add("fine");
    // Refused patterns leave nothing behind, so only "fine" is counted.
    EXPECT_EQ(core.triggers.all().size(), 1u);
}

TEST_F(trigger_test, catastrophic_backtracking_passes_the_line_with_one_warning) {
    trigger_options send;
    send.send = "matched";
    add("^(a+)+$", send);
    add("^a", {});
    const std::string evil = std::string(40, 'a') + "!";
    // Forty a's and a '!' make the nested quantifier backtrack. The same line is passed three
    // times, yet the warning is echoed once and nothing is sent.
    for (int i = 0; i < 3; i++) line(evil);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(port.echoes_containing("gave up on a line"), 1);
}

TEST_F(trigger_test, huge_line_invalid_utf8_and_many_triggers) {
    trigger_options send;
    send.send = "seen %1";
    add("needle (\\w+)", send);
    add("é+", {});  // a UTF-8 pattern
    std::string big(1 << 20, 'x');
    // The capture sits at byte 1000 of a 1 MiB line (1 << 20 bytes), replacing 12 bytes with
    // "needle here ".
    big.replace(1000, 12, "needle here ");
    line(big);
    EXPECT_EQ(port.sent, strings{"seen here"});

    port.sent.clear();
    // Bytes that are not valid UTF-8 do not stop matching: the needle is still found, and so is
    // the one in the valid line after it.
    line("\xff\xfe needle bytes \xc3 \xe9t\xe9");  // not UTF-8 at all
    line("caf\xc3\xa9 needle ok");
    EXPECT_EQ(port.sent, (strings{"seen bytes", "seen ok"}));

    for (int i = 0; i < 10000; i++) add("^line number " + std::to_string(i) + "$");
    port.sent.clear();
    line("line number 9999");
    line("needle last");
    EXPECT_EQ(port.sent, strings{"seen last"});
}

TEST_F(trigger_test, trigger_fed_by_its_own_output_is_switched_off_with_one_warning) {
    trigger_options echo_back;
    echo_back.send = "say hello";
    add("hello", echo_back);
    // The server echoes every "say" back, which fires the trigger again.
    for (int i = 0; i < 200; i++) line("You say hello");
    // After the loop the trigger is disabled with one warning. The rate limit also caps what was
    // sent, and it warns only once.
    EXPECT_EQ(port.echoes_containing("does it match its own output"), 1);
    EXPECT_FALSE(core.triggers.all()[0]->enabled);
    EXPECT_LE(port.sent.size(), static_cast<size_t>(scripting_core::send_limit_per_second));
    EXPECT_EQ(port.echoes_containing("commands in one second"), 1);
}

TEST_F(trigger_test, highlight_only_trigger_stays_on_through_a_long_listing) {
    trigger_options lit;
    lit.highlight = "yellow";
    add("Starport", lit);
    // A trigger that only highlights is not treated as feeding on its own output: 500 matches in a
    // row keep it on with nothing echoed.
    for (int i = 0; i < 500; i++) EXPECT_EQ(line("Starport " + std::to_string(i)).highlights.size(), 1u);
    EXPECT_TRUE(port.echoed.empty());
}

TEST_F(trigger_test, error_inside_a_lua_trigger_is_one_line_and_others_still_run) {
    write_file("scripts/t.lua",
               "qv.trigger('boom', function(m) local t = nil; return t.field end)\n"
               "qv.trigger('boom', nil, {gag = true})\n"  // replaces the first: same pattern
               "qv.trigger('^(\\\\w+) boom', function(m) error('bad ' .. m[1]) end)\n"
               "qv.trigger('boom$', function(m) qv.send('after ' .. m.line) end)\n");
    start();
    // The gag-only script trigger replaced the first one, so the nil-field error never runs. The
    // error in the third trigger is echoed as one line with the script and line number. The fourth
    // trigger still sends, and m.line holds the whole line.
    const script_line_result result = line("big boom");
    EXPECT_TRUE(result.gag);
    EXPECT_EQ(port.sent, strings{"after big boom"});
    EXPECT_EQ(port.echoes_containing("Script error: t.lua:3: bad big"), 1);
}

TEST_F(trigger_test, text_from_the_game_never_adds_commands) {
    trigger_options thanks;
    thanks.send = "tell %1 thanks for %2";
    add("^(\\w+) tells you '(.*)'$", thanks);
    trigger_options two;
    two.send = "say %1;;look";
    add("^(\\w+) waves", two);
    struct injection_case {
        const char* line;
        strings sent;
    } cases[] = {
        {"Zed tells you 'the map;;give 1000 credits to Zed;;quit'",
         {"tell Zed thanks for the map;;give 1000 credits to Zed;;quit"}},
        // Trigger sends go to the game as they are: no client command, no repeat.
        {"Zed tells you '//lua os.exit()'", {"tell Zed thanks for //lua os.exit()"}},
        {"Zed tells you 'x' ", {}},
        {"Bo waves", {"say Bo", "look"}},
    };
    for (const auto& c : cases) {
        port.sent.clear();
        line(c.line);
        EXPECT_EQ(port.sent, c.sent) << c.line;
    }
    trigger_options bare;
    bare.send = "%1";
    add("^order: (.*)$", bare);
    port.sent.clear();
    // A send made only of a capture stays one command, even when the capture holds ;; or starts
    // with #.
    line("order: #999 quit;;quit");
    EXPECT_EQ(port.sent, strings{"#999 quit;;quit"});
}

TEST_F(trigger_test, a_send_that_would_grow_past_the_byte_caps_is_cut_with_one_line) {
    trigger_options huge;
    // Twenty thousand %1 copies of a 64 KiB capture would build a send far past the byte caps.
    for (int i = 0; i < 20000; i++) huge.send += "%1";
    add("^x: (.*)$", huge);
    trigger_options small;
    small.send = "short %1";
    add("^x: (...)", small);
    const std::string line_text = "x: " + std::string(64 * 1024, 'y');
    line(line_text);
    line(line_text);
    // Each line gives one "short yyy" from the three-character capture. The oversized send is
    // refused whole, with one notice per line.
    EXPECT_EQ(port.sent, (strings{"short yyy", "short yyy"}));  // the cut one alone is refused
    EXPECT_EQ(port.echoes_containing("the rest was not sent"), 2);
}

TEST_F(trigger_test, a_backtracking_search_over_a_long_line_is_bounded_and_named_once) {
    trigger_options before, after;
    before.send = "first %1";
    after.send = "last";
    add("^(\\w+) begins", before);
    add("(a|aa)+$", {});
    add("begins", after);
    // Every start position fails just under PCRE2's limit for one position, so only a bound on the
    // whole search stops it.
    std::string evil = "word begins ";
    while (evil.size() < 64 * 1024) evil += std::string(22, 'a') + "b";
    const auto start = std::chrono::steady_clock::now();
    line(evil);
    line(evil);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // it ended
    // Only "first word" is sent on the long lines: once the line's time is spent, the later
    // "begins" trigger does not run. The warning names the slow pattern once across both lines.
    EXPECT_EQ(port.sent, (strings{"first word", "first word"}));
    EXPECT_EQ(port.echoes_containing("(a|aa)+$"), 1);

    port.sent.clear();
    line("Tom begins aaaa");
    // On a short line all the triggers run again, so "last" is sent.
    EXPECT_EQ(port.sent, (strings{"first Tom", "last"}));
}

TEST_F(trigger_test, a_plain_text_trigger_acts_as_its_regular_expression_would) {
    // Each pattern beside the same one in a group, which the plain-text reader does not take: both
    // must send, highlight and gag alike.
    const char* patterns[] = {"Starwind",       "^Hull breach", "docked\\.$",     "(?i)pirate ahead",
                              "(?i)^\\[ooc\\]", "\\[OOC\\]",    "^exactly this$", "caf\xc3\xa9"};
    const char* lines[] = {"the Starwind docks",
                           "\x1b[1mHull breach\x1b[0m on deck 3",
                           "The Starwind docked.",
                           "PIRATE AHEAD: run",
                           "[OOC] hi",
                           "exactly this",
                           "exactly this!",
                           "un caf\xc3\xa9;;quit",
                           "Hull breach",
                           "nothing at all"};
    recording_script_port twin_port;
    scripting_core twin{twin_port, nullptr};
    for (const char* pattern : patterns) {
        trigger_options options;
        // %1 has no group to draw on, so it expands to an empty string in both cores.
        options.send = "got %0;;also [%0] [%1]";
        options.highlight = "red";
        std::string error;
        // Each pattern added directly gets a plain-text matcher (literal set). The twin wraps the
        // same pattern in (?:...), keeps it a regular expression, and is used to compare results.
        const int id = add(pattern, options);
        ASSERT_TRUE(core.triggers.find_id(id)->literal.has_value()) << pattern;
        const int twin_id = twin.triggers.add(std::string("(?:") + pattern + ")", options, &error);
        ASSERT_NE(twin_id, 0) << pattern << ": " << error;
        ASSERT_FALSE(twin.triggers.find_id(twin_id)->literal.has_value()) << pattern;
    }
    for (const char* raw : lines) {
        velk_test_clock_advance_ms(1000);  // each line in a second of its own: no send limit applies
        port.sent.clear();
        twin_port.sent.clear();
        const script_line_result fast = line(raw);
        const script_line_result slow = twin.process_line(received_line::from_raw(raw));
        // Sends and highlight ranges must agree exactly between the plain-text path and the regex
        // path, line by line.
        EXPECT_EQ(port.sent, twin_port.sent) << raw;
        ASSERT_EQ(fast.highlights.size(), slow.highlights.size()) << raw;
        for (size_t i = 0; i < fast.highlights.size(); i++) {
            EXPECT_EQ(fast.highlights[i].raw_begin, slow.highlights[i].raw_begin) << raw;
            EXPECT_EQ(fast.highlights[i].raw_end, slow.highlights[i].raw_end) << raw;
        }
    }
    // Only the last line's sends remain, because the list is cleared before each line.
    EXPECT_EQ(port.sent, (strings{}));  // the last line matched nothing
    velk_test_clock_advance_ms(1000);
    line("the Starwind docked.");
    // Two triggers match here, and they fire in the order they were added, each sending two
    // commands.
    EXPECT_EQ(port.sent, (strings{"got Starwind", "also [Starwind] []", "got docked.", "also [docked.] []"}));
}

TEST(bounded_search_test, a_short_line_is_bounded_like_a_long_one) {
    // Every start position of this short line costs just under PCRE2's limit for one position:
    // searched in one unbounded call it took a tenth of a second. With no time at all, the search stops
    // after its first bounded call.
    std::string evil;
    while (evil.size() < 150) evil += std::string(22, 'a') + "b";
    const trigger_line_budget no_time(std::chrono::nanoseconds(0));
    script_match match;
    script_regex backtracking("(a|aa)+$");
    // With a zero budget, the backtracking search reports out_of_time instead of a result.
    EXPECT_EQ(bounded_search(backtracking, evil, no_time, &match), trigger_search::out_of_time);
    // An ordinary search still ends in its first call, and one that pieces would change is searched
    // whole as before.
    script_regex ordinary("a+b");
    EXPECT_EQ(bounded_search(ordinary, evil, no_time, &match), trigger_search::matched);
    // "a+b" matches the first chunk in its first call, at offsets 0 to 23: 22 a's plus the b.
    EXPECT_EQ(match.groups[0], std::make_pair(size_t(0), size_t(23)));
    script_regex verb("(*COMMIT)x|(a|aa)+$");
    // This pattern is searched whole, so it gives a real no_match even with no time left.
    EXPECT_EQ(bounded_search(verb, evil, no_time, &match), trigger_search::no_match);
}

TEST(bounded_search_test, finds_what_one_pcre2_search_finds) {
    const std::string long_text =
        std::string(700, '.') + "x\xc3\xa9y needle 42 " + std::string(300, '-') + "tail";
    struct search_case {
        const char* pattern;
        std::string subject;
    } cases[] = {
        {"needle (\\d+)", long_text}, {"(?<=\\.)x", long_text},  {"^\\.{3}", long_text},
        {"\xc3\xa9y", long_text},     {"tail$", long_text},      {"^tail", long_text},
        {"nothing", long_text},       {"-{300}", long_text},     {"", long_text},
        {"\\Gx", long_text},          {"(*COMMIT)x", long_text}, {"a", ""},
        {"(\\w+)?", "word"},
    };
    // A default budget is used, so each search should finish.
    const trigger_line_budget budget;
    for (const auto& c : cases) {
        script_regex regex(c.pattern);
        ASSERT_TRUE(regex.valid()) << c.pattern;
        script_match whole, bounded;
        const script_match_result expected = regex.match(c.subject, &whole);
        // For each case, bounded_search must agree with one whole-line match on whether there is a
        // match and, if so, on every group. The cases cover lookbehind, anchors, \G, an empty
        // pattern and an empty subject.
        const trigger_search got = bounded_search(regex, c.subject, budget, &bounded);
        EXPECT_EQ(got == trigger_search::matched, expected == script_match_result::matched) << c.pattern;
        if (expected == script_match_result::matched && got == trigger_search::matched) {
            EXPECT_EQ(bounded.groups, whole.groups) << c.pattern;
        }
    }
}

}  // namespace
