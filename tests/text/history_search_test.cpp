/*
 * Tests history_search on a fixed history. A table of cases replays typed text, backspace and
 * Ctrl+R, then checks the shown line and the status. Other tests cover taking and cancelling a
 * search, backspace over a UTF-8 character, and how velk_command_history replaces a whole list.
 */
#include "text/history_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/velk_command_history.h"

namespace {

// The list as the player left it: "kill bob" is the newest command.
velk_history_list history_of(const std::vector<std::string>& oldest_first) {
    // A capacity of 10 holds every command the tests here record, so none is pushed out.
    velk_history_list list(10);
    // Recorded oldest first, so the last element ends up as the newest.
    for (const std::string& command : oldest_first) list.record(command);
    return list;
}

// One key in a replayed case: typed text, backspace, or Ctrl+R.
enum class step { type, back, older };

struct search_case {
    const char* name;
    std::vector<std::pair<step, std::string>> steps;
    std::string shown;   // the line during the search
    std::string status;  // the status line
};

TEST(history_search, each_key_finds_the_newest_command_holding_the_query) {
    // Newest to oldest the list reads kill bob, look, KILL carl, scan, kill alice, so "kill"
    // matches three commands in that order.
    const velk_history_list list = history_of({"kill alice", "scan", "KILL carl", "look", "kill bob"});
    const std::vector<search_case> cases = {
        {"nothing typed yet shows the line", {}, "half", "History search '': type part of a command"},
        {"the newest match", {{step::type, "ki"}}, "kill bob", "History search 'ki': kill bob"},
        {"case of A to Z ignored",
         {{step::type, "kill c"}},
         "KILL carl",
         "History search 'kill c': KILL carl"},
        {"typing on keeps a match that still holds",
         {{step::type, "k"}, {step::type, "ill b"}},
         "kill bob",
         "History search 'kill b': kill bob"},
        {"typing on moves older when it must",
         {{step::type, "kill"}, {step::type, " a"}},
         "kill alice",
         "History search 'kill a': kill alice"},
        {"Ctrl+R goes older",
         {{step::type, "kill"}, {step::older, ""}},
         "KILL carl",
         "History search 'kill': KILL carl"},
        {"Ctrl+R stays at the oldest match",
         {{step::type, "kill"}, {step::older, ""}, {step::older, ""}, {step::older, ""}},
         "kill alice",
         "History search 'kill': kill alice"},
        {"no match keeps the last one shown",
         {{step::type, "sc"}, {step::type, "x"}},
         "scan",
         "History search 'scx': no match"},
        {"backspace searches again from the newest",
         {{step::type, "kill"}, {step::older, ""}, {step::type, "x"}, {step::back, ""}},
         "kill bob",
         "History search 'kill': kill bob"},
        {"backspace to nothing shows the line again",
         {{step::type, "s"}, {step::back, ""}},
         "half",
         "History search '': type part of a command"},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new search on the same list with "half" as the line being typed,
        // which is what an empty query shows.
        history_search search;
        search.start(list, "half");
        for (const auto& [what, text] : c.steps) {
            if (what == step::type)
                search.add_text(text);
            else if (what == step::back)
                search.remove_last_character();
            else
                search.older();
        }
        EXPECT_EQ(search.shown(), c.shown);
        EXPECT_EQ(search.status(), c.status);
    }
}

TEST(history_search, enter_takes_the_match_and_escape_gives_back_the_typed_text) {
    const velk_history_list list = history_of({"scan", "dock"});
    history_search search;
    search.start(list, "half typed");
    search.add_text("sc");
    EXPECT_EQ(search.take(), "scan");
    EXPECT_FALSE(search.active());

    search.start(list, "half typed");
    search.add_text("sc");
    EXPECT_EQ(search.cancel(), "half typed");
    EXPECT_FALSE(search.active());

    search.start(list, "half typed");
    search.add_text("zz");
    EXPECT_EQ(search.take(), "half typed");  // nothing matched: nothing to take
}

TEST(history_search, backspace_removes_a_whole_utf8_character) {
    // The older command ends in a two-byte UTF-8 character. Removing it whole leaves the query
    // "caf", which the newer "say cafe" matches first.
    const velk_history_list list = history_of({"say caf\xC3\xA9", "say cafe"});
    history_search search;
    search.start(list, "");
    search.add_text("caf\xC3\xA9");
    EXPECT_EQ(search.match(), "say caf\xC3\xA9");
    search.remove_last_character();
    EXPECT_EQ(search.query(), "caf");
    EXPECT_EQ(search.match(), "say cafe");
}

TEST(velk_command_history, a_replaced_list_keeps_its_capacity_and_order_and_stays_current) {
    velk_command_history history;
    history.select_history("logged_in");
    std::vector<std::string> newest_first;
    // 1200 commands newest first, plus an empty one second. The empty one is dropped and only the
    // first 1000 are kept, so the front is command 0 and the back is command 999.
    for (int i = 0; i < 1200; ++i) newest_first.push_back("command " + std::to_string(i));
    newest_first.insert(newest_first.begin() + 1, "");  // an empty one is skipped
    history.replace_history("logged_in", newest_first, 1000);
    const std::vector<std::string> kept = history.current().commands();
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(kept.front(), "command 0");
    EXPECT_EQ(kept.back(), "command 999");
    // Recording into the replaced list must change its revision and put the new command first
    // while the count stays at 1000.
    const unsigned before = history.current().revision();
    history.current().record("newest");
    EXPECT_NE(history.current().revision(), before);
    EXPECT_EQ(history.current().commands().front(), "newest");
    EXPECT_EQ(history.current().commands().size(), 1000u);
}

}  // namespace
