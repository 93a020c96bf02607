// Typed lines: the command separator, "#N" repeats, alias expansion with captures, the depth cut, and
// Tab completion.
#include "scripting/tab_completion.h"
#include "scripting/typed_line.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Empty pieces are dropped, so "a;;;;b;;" gives two commands, yet an empty line still gives one
// empty command; an empty separator leaves the line whole.
TEST(typed_line, splits_at_the_separator_and_repeats) {
    struct split_case {
        const char* line;
        const char* separator;
        strings expected;
    } cases[] = {
        {"look;;score", ";;", {"look", "score"}},
        {"look", ";;", {"look"}},
        {"", ";;", {""}},
        {"a;;;;b;;", ";;", {"a", "b"}},
        {"say a;b", ";;", {"say a;b"}},
        {"a|b", "|", {"a", "b"}},
        {"a;;b", "", {"a;;b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_commands(c.line, c.separator), c.expected) << c.line;

    // A repeat needs "#", a count of at least one and a space before the command; anything else
    // passes through as typed.
    struct repeat_case {
        const char* command;
        strings expected;
        bool cut;
    } repeats[] = {
        {"#3 north", {"north", "north", "north"}, false},
        {"#1 scan", {"scan"}, false},
        {"#0 north", {"#0 north"}, false},
        {"#3north", {"#3north"}, false},
        {"# 3 north", {"# 3 north"}, false},
        {"north", {"north"}, false},
    };
    for (const auto& c : repeats) {
        // Starts true so that each case also proves the call clears the flag when nothing is cut.
        bool cut = true;
        EXPECT_EQ(expand_repeat(c.command, &cut), c.expected) << c.command;
        EXPECT_EQ(cut, c.cut) << c.command;
    }
    bool cut = false;
    // A count too large for any integer is held to typed_repeat_limit and reported through the
    // flag.
    EXPECT_EQ(expand_repeat("#99999999999999999999 n", &cut).size(), static_cast<size_t>(typed_repeat_limit));
    EXPECT_TRUE(cut);
}

class alias_test : public scripting_fixture {};

TEST_F(alias_test, expands_words_and_regexes_with_captures) {
    std::string error;
    // In word aliases %1 is the first word after the name and %0 all of the rest, as "tell bob hi
    // there" shows; %% is a literal percent, and an absent %9 becomes empty.
    ASSERT_TRUE(core.aliases.add("k", "kill %1;;loot %1", 0, false, &error)) << error;
    ASSERT_TRUE(core.aliases.add("tell", "say to %1: %0", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("^go to (\\w+) and (\\w+)$", "fly %1;;land %2", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("pct", "say 100%% sure %9", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("nav", "k %1;;#2 scan", 0, false, &error));
    struct expansion_case {
        const char* typed;
        strings sent;
    } cases[] = {
        {"k rat", {"kill rat", "loot rat"}},
        {"K rat", {"kill rat", "loot rat"}},
        {"kill rat", {"kill rat"}},
        {"tell bob hi there", {"say to bob: bob hi there"}},
        {"go to sol and earth", {"fly sol", "land earth"}},
        {"go to sol", {"go to sol"}},
        {"pct", {"say 100% sure "}},
        {"k a;;k b", {"kill a", "loot a", "kill b", "loot b"}},
        {"#2 k rat", {"kill rat", "loot rat", "kill rat", "loot rat"}},
        // An alias expanding to another alias; "#2 scan" inside an expansion is not a typed repeat.
        {"nav x", {"kill x", "loot x", "#2 scan"}},
    };
    // The word match ignores case ("K rat"), a regex that does not match leaves the line as typed,
    // and "#2 k rat" gives the pair twice.
    for (const auto& c : cases) {
        const script_input_result result = core.process_input(c.typed);
        // In every case the echo is the line as typed, not its expansion.
        EXPECT_EQ(result.echo, c.typed);
        EXPECT_EQ(result.commands, c.sent) << c.typed;
    }
    // None of these expansions produced a warning line.
    EXPECT_TRUE(port.echoed.empty());
}

TEST_F(alias_test, an_alias_inside_its_own_expansion_is_sent_as_it_is) {
    std::string error;
    ASSERT_TRUE(core.aliases.add("n", "n;;look", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("ping", "pong", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("pong", "ping;;ping", 0, false, &error));
    // "n" inside its own expansion, and "ping" reached again through "pong", are sent literally
    // instead of expanding once more.
    EXPECT_EQ(core.process_input("n").commands, (strings{"n", "look"}));
    EXPECT_EQ(core.process_input("ping").commands, (strings{"ping", "ping"}));
    EXPECT_TRUE(port.echoed.empty());
}

TEST_F(alias_test, long_chains_and_explosions_are_cut_with_one_line) {
    std::string error;
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(core.aliases.add("a" + std::to_string(i),
                                     "a" + std::to_string(i + 1) + ";;a" + std::to_string(i + 1), 0, false,
                                     &error));
    // Each level doubles, so the chain would reach 2^20 commands; expansion stops at depth 8,
    // nothing is sent, and exactly one warning is echoed.
    const script_input_result deep = core.process_input("a0");
    EXPECT_EQ(deep.commands.size(), 0u);
    EXPECT_EQ(port.echoes_containing("Alias expansion stopped at depth 8"), 1);
    EXPECT_EQ(port.echoed.size(), 1u);

    port.echoed.clear();
    ASSERT_TRUE(core.aliases.add("wide", "x;;x;;x;;x;;x;;x;;x;;x;;x;;x", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("x", "y;;y;;y;;y;;y;;y;;y;;y;;y;;y", 0, false, &error));
    ASSERT_TRUE(core.aliases.add("y", "z;;z;;z;;z;;z;;z;;z;;z;;z;;z", 0, false, &error));
    // 10 × 10 × 10 gives 1000 "z" commands, more than max_expanded_commands, so the list is cut to
    // that many and one line reports the rest.
    const script_input_result wide = core.process_input("wide");
    EXPECT_EQ(wide.commands.size(), scripting_core::max_expanded_commands);
    EXPECT_EQ(port.echoes_containing("the rest were not sent"), 1);
    EXPECT_EQ(port.echoed.size(), 1u);
}

TEST_F(alias_test, expansions_are_measured_before_they_are_built) {
    std::string error;
    // Eight aliases each repeating what follows them ten times: a 13-byte line asks for gigabytes.
    for (int i = 1; i <= 8; i++)
        ASSERT_TRUE(core.aliases.add("e" + std::to_string(i),
                                     "e" + std::to_string(i + 1) + " %0%0%0%0%0%0%0%0%0%0", 0, false,
                                     &error));
    // The size is worked out before the text is built, so nothing is sent and a single line
    // explains why.
    EXPECT_TRUE(core.process_input("e1 0123456789").commands.empty());
    EXPECT_EQ(port.echoes_containing("the rest was not sent"), 1);
    EXPECT_EQ(port.echoed.size(), 1u);

    // Commands up to the per-command cap pass until the line's total would pass its cap.
    port.echoed.clear();
    std::string typed;
    // Each command is "say " plus 60000 bytes, 60004 in all; integer division gives how many fit
    // under max_line_bytes, and the trailing ";;" adds no command.
    for (int i = 0; i < 20; i++) typed += "say " + std::string(60000, 'x') + ";;";
    const script_input_result many = core.process_input(typed);
    EXPECT_EQ(many.commands.size(), line_output_budget::max_line_bytes / 60004);
    EXPECT_EQ(port.echoes_containing("the rest was not sent"), 1);

    port.echoed.clear();
    ASSERT_TRUE(core.aliases.add("twice", "say %0%0", 0, false, &error));
    // Doubling 40000 bytes gives 80004 with "say ", over the 64 KiB cap for one command, so it is
    // refused; "twice ab" shows the alias itself still works.
    EXPECT_TRUE(core.process_input("twice " + std::string(40000, 'x')).commands.empty());
    EXPECT_EQ(core.process_input("twice ab").commands, strings{"say abab"});
    EXPECT_EQ(port.echoes_containing("longer than 64 KiB"), 1);
}

// The function's returned string is split at ";;" like a text alias, while a function that returns
// nothing sends only what it passed to qv.send; m[0] holds the words after the name, m[1] and m[2]
// the captures.
TEST_F(alias_test, alias_made_by_a_lua_function) {
    write_file("scripts/a.lua",
               "qv.alias('hp', function(m) return 'say ' .. m[0] .. ';;score' end)\n"
               "qv.alias('^buy (\\\\d+) (\\\\w+)$', function(m) qv.send('purchase ' .. m[2] .. ' x' .. m[1]) "
               "end)\n");
    start();
    EXPECT_EQ(core.process_input("hp low").commands, (strings{"say low", "score"}));
    EXPECT_TRUE(core.process_input("buy 5 fuel").commands.empty());
    EXPECT_EQ(port.sent, strings{"purchase fuel x5"});
}

TEST_F(alias_test, a_bad_regex_is_refused_with_its_reason) {
    std::string error;
    EXPECT_FALSE(core.aliases.add("^(unclosed", "x", 0, false, &error));
    // The refusal passes on the pattern error's own text, which mentions an offset.
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
    EXPECT_FALSE(core.aliases.add("two words", "x", 0, false, &error));
}

// Candidates are words from received text and typed history, newest first, matching the typed
// word's prefix regardless of case; each call steps to the next and finally back to what was
// typed.
TEST(tab_completion_test, completes_from_received_text_and_history_and_cycles) {
    tab_completion tab;
    tab.add_received_text("The Starship Enterprise docks at Starport Alpha.");
    tab.add_history("starmap");
    EXPECT_EQ(tab.complete("look sta"), "look starmap");  // the most recent word first
    EXPECT_EQ(tab.complete("look starmap"), "look Starport");
    EXPECT_EQ(tab.complete("look Starport"), "look Starship");
    EXPECT_EQ(tab.complete("look Starship"), "look sta");  // back to what was typed
    EXPECT_EQ(tab.complete("look sta"), "look starmap");
    // reset drops the cycle state; an unmatched word, an empty line or a trailing space comes back
    // unchanged.
    tab.reset();
    EXPECT_EQ(tab.complete("xyz"), "xyz");
    EXPECT_EQ(tab.complete(""), "");
    EXPECT_EQ(tab.complete("look "), "look ");

    // Only recent text counts: a long burst pushes the old words out, never leaving a piece of one.
    const std::string filler = "Quasar drifts by " + std::string(80, '.');
    // Sends about three times kept_bytes of filler lines, so the earlier "Star" words fall out of
    // the kept text while the filler's own words stay.
    for (size_t kept = 0; kept < 3 * tab_completion::kept_bytes; kept += filler.size() + 1)
        tab.add_received_text(filler);
    tab.add_received_text("Stardust");
    // (Not the line's first word: there a typed command's first word, "starmap", comes first.)
    EXPECT_EQ(tab.complete("look sta"), "look Stardust");
    EXPECT_EQ(tab.complete("look Stardust"), "look sta");
    EXPECT_EQ(tab.complete("qua"), "Quasar");
    EXPECT_EQ(tab.complete("Quasar"), "qua");
}

}  // namespace
