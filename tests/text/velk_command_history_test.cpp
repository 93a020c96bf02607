/*
 * Checks the command history against a fake entry: submitting, walking up and down while keeping
 * the half-typed line, push-through mode, masked and oversized lines, named lists with a capacity,
 * and cursor moves inside a multi-line entry.
 */
#include "text/velk_command_history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A text entry reduced to text, cursor and an all-selected flag.
struct fake_entry : velk_line_edit_target {
    std::string value;
    size_t position = 0;
    bool all_selected = false;
    std::string text() const override { return value; }
    // Like a text control, setting the text puts the cursor at its end and drops any selection.
    void set_text(const std::string& t) override {
        value = t;
        position = t.size();
        all_selected = false;
    }
    size_t cursor() const override { return position; }
    void set_cursor(size_t p) override { position = p; }
    void select_all() override { all_selected = true; }
    // Typing over a full selection replaces it, which the push-through test relies on.
    void type(const std::string& t) {
        if (all_selected)
            value.clear();
        all_selected = false;
        value += t;
        position = value.size();
    }
};

TEST(velk_command_history, up_up_down_down_returns_to_the_typed_text_and_down_clears) {
    velk_command_history history;
    fake_entry entry;
    for (const char* command : {"look", "scan", "dock"}) {
        entry.type(command);
        // Without push-through, a submit returns the text and empties the entry.
        EXPECT_EQ(history.submit(entry, false, false), command);
        EXPECT_EQ(entry.value, "");
    }
    entry.type("half typ");
    // The first step up saves "half typ" so that walking back down can restore it.
    history.history_up(entry);
    EXPECT_EQ(entry.value, "dock");
    history.history_up(entry);
    EXPECT_EQ(entry.value, "scan");
    history.history_down(entry);
    history.history_down(entry);
    EXPECT_EQ(entry.value, "half typ");
    // One step down past the saved text clears the entry; the next step up brings the saved text
    // back.
    history.history_down(entry);
    EXPECT_EQ(entry.value, "");
    history.history_up(entry);
    EXPECT_EQ(entry.value, "half typ");
    history.history_up(entry);
    history.history_up(entry);
    history.history_up(entry);
    history.history_up(entry);  // the oldest command stays
    EXPECT_EQ(entry.value, "look");
}

TEST(velk_command_history, the_same_command_twice_is_stored_once_and_push_through_keeps_it_selected) {
    velk_command_history history;
    fake_entry entry;
    entry.type("north");
    // With push-through on, the entry keeps the command and selects all of it, so Enter sends it
    // again and any letter replaces it.
    history.submit(entry, true, false);
    EXPECT_EQ(entry.value, "north");
    EXPECT_TRUE(entry.all_selected);
    EXPECT_EQ(history.submit(entry, true, false), "north");  // Enter again sends it again
    entry.type("s");                                         // a letter replaces it
    EXPECT_EQ(entry.value, "s");
    history.submit(entry, true, false);
    // `slot(2)` is the newest entry. "north" was submitted twice but appears once, and `slot(4)`
    // is empty because only two commands are stored.
    EXPECT_EQ(history.current().slot(2), "s");
    EXPECT_EQ(history.current().slot(3), "north");
    EXPECT_EQ(history.current().slot(4), "");
}

TEST(velk_command_history, masked_and_very_long_lines_are_not_recorded) {
    velk_command_history history;
    fake_entry entry;
    entry.type("secret");
    // A masked line is returned but never stored, and the entry is cleared even though
    // push-through is on.
    EXPECT_EQ(history.submit(entry, true, true), "secret");
    EXPECT_EQ(entry.value, "");  // always cleared while masked
    entry.type(std::string(10000, 'x'));
    // The 10000-character line is still returned in full; it is only left out of the history.
    EXPECT_EQ(history.submit(entry, false, false).size(), 10000u);
    EXPECT_EQ(history.current().slot(2), "");
}

TEST(velk_command_history, lists_keep_their_own_positions_and_a_new_list_starts_empty) {
    // This history holds at most 3 commands per list.
    velk_command_history history(3);
    history.get_history("disconnected").record("connect");
    history.select_history("disconnected");
    fake_entry entry;
    history.history_up(entry);
    EXPECT_EQ(entry.value, "connect");
    // Switching to a list that has never been used gives an empty history, so moving up leaves the
    // entry as it was.
    history.select_history("logged_in");
    entry.set_text("");
    history.history_up(entry);
    EXPECT_EQ(entry.value, "");
    for (const char* c : {"a", "b", "c", "d"}) history.current().record(c);
    EXPECT_EQ(history.current().slot(4), "b");  // capacity 3: "a" fell off
    // The listing numbers entries oldest first, counting down to 1 for the newest.
    EXPECT_EQ(history.history_listing(), "\nRecent Command History:\n 3 - b\n 2 - c\n 1 - d\n");
}

TEST(velk_command_history, up_and_down_inside_a_multi_line_entry_move_between_its_lines) {
    velk_command_history history;
    fake_entry entry;
    entry.type("x");
    history.submit(entry, false, false);
    entry.set_text("first\nsecond");
    entry.position = 8;
    // Offset 8 is the third character of "second". Moving up stays inside the entry and lands on
    // 5, the end of "first", and the history is not touched.
    history.history_up(entry);
    EXPECT_EQ(entry.position, 5u);
    EXPECT_EQ(entry.value, "first\nsecond");
    history.history_down(entry);
    // Moving down from the end of "first" lands on offset 6, the first character of the next line.
    EXPECT_EQ(entry.position, 6u);  // just past the line break
}

}  // namespace
