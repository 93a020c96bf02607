// The client's key table: every chord named the way bindings name keys, none twice, the reserved
// ones refused to players' bindings, and the help listing them in one column.
#include "app/client_key_chords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/scripting_wiring_keys.h"
#include "scripting/key_bindings.h"

// A row with no key is a label-only row and must still carry a label. Every key, the optional
// second one included, is turned into a chord name. That name must already be in normalised form,
// and the shared set catches the same chord appearing in two rows.
TEST(client_key_chords, each_chord_has_one_name_as_bindings_write_it_and_appears_once) {
    std::set<std::string> seen;
    for (const client_key_chord& chord : client_key_chords()) {
        if (chord.key == nullptr) {
            EXPECT_NE(chord.label, nullptr);
            continue;
        }
        for (const char* key : {chord.key, chord.second}) {
            if (key == nullptr)
                continue;
            const std::string name = key_chord_name(chord.ctrl, chord.alt, chord.shift, key);
            EXPECT_EQ(normalise_key_name(name), name) << "a binding would name it otherwise";
            EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
        }
    }
    // Modifiers are always written in the order Ctrl, Alt, Shift, and normalising also fixes the
    // case of the modifiers and the key.
    EXPECT_EQ(key_chord_name(true, true, true, "X"), "Ctrl+Alt+Shift+X");
    EXPECT_EQ(normalise_key_name("shift+ALT+ctrl+f6"), "Ctrl+Alt+Shift+F6");
}

// Lookup by key code must find the chord. Its name must be reserved, and player_key_name must give
// an empty name, so a player's binding can never claim it.
TEST(client_key_chords, the_speech_keys_are_carried_out_and_reserved_from_bindings) {
    // Each case: the key press, the action the table carries out.
    const struct {
        int code;
        bool ctrl, alt, shift;
        client_key_action action;
    } cases[] = {
        {'S', true, false, true, client_key_action::speech_switch},
        {'A', true, false, true, client_key_action::speak_action_buttons},
        {'L', true, false, true, client_key_action::speak_status},
    };
    for (const auto& c : cases) {
        const client_key_chord* chord = client_key_action_of(c.code, c.ctrl, c.alt, c.shift);
        ASSERT_NE(chord, nullptr) << char(c.code);
        EXPECT_EQ(chord->action, c.action);
        EXPECT_TRUE(reserved_client_chord(client_key_chord_name(*chord)));
        EXPECT_EQ(player_key_name(c.code, c.ctrl, c.alt, c.shift), "");
    }
    // Modifiers must match exactly: adding Alt to Ctrl+Shift+S finds no chord.
    EXPECT_EQ(client_key_action_of('S', true, true, true), nullptr);
    EXPECT_FALSE(reserved_client_chord("Ctrl+K"));
}

// The input line's own keys come from the same table: the help line and the key pressed are one row.
TEST(client_key_chords, the_input_lines_keys_are_rows_of_the_table) {
    // The same lookup by key name: Tab with or without Shift reaches one action, and Ctrl+Shift+S
    // is the speech switch while Ctrl+S freezes text.
    const struct {
        const char* key;
        bool ctrl, alt, shift;
        client_key_action action;
    } cases[] = {
        {"S", true, false, false, client_key_action::freeze_text},
        {"Z", true, false, false, client_key_action::freeze_text},
        {"Q", true, false, false, client_key_action::unfreeze_text},
        {"K", true, false, false, client_key_action::kill_line},
        {"D", true, false, false, client_key_action::break_line},
        {"\\", true, false, false, client_key_action::abort_line},
        {"V", true, false, false, client_key_action::paste},
        {"Tab", true, false, false, client_key_action::next_channel_tab},
        {"Tab", true, false, true, client_key_action::next_channel_tab},  // Shift: the tab before
        {"End", true, false, false, client_key_action::to_newest_text},
        {"S", true, false, true, client_key_action::speech_switch},       // not Ctrl+S
    };
    for (const auto& c : cases) {
        const client_key_chord* chord = client_key_action_of(c.key, c.ctrl, c.alt, c.shift);
        ASSERT_NE(chord, nullptr) << c.key << (c.shift ? " with Shift" : "");
        EXPECT_EQ(chord->action, c.action) << c.key;
    }
    // AltGr (Ctrl+Alt) typing a character is no client key; nor is Ctrl+Shift+K.
    EXPECT_EQ(client_key_action_of("Q", true, true, false), nullptr);
    EXPECT_EQ(client_key_action_of("K", true, false, true), nullptr);
    // An empty key name matches no row.
    EXPECT_EQ(client_key_action_of("", true, false, false), nullptr);
}

// Each row gives one help line. The line starts with a newline, and the key column is padded to 17
// characters (the width of "PageUp / PageDown") before " - ". So 1 + 17 + 3 gives the 21-character
// minimum checked below.
TEST(client_key_chords, the_help_lists_every_row_in_one_column) {
    const auto lines = client_key_help_lines();
    ASSERT_EQ(lines.size(), client_key_chords().size());
    bool speech = false, review = false, pages = false;
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), 21u);
        EXPECT_EQ(line[0], '\n');
        EXPECT_NE(line.find(" - "), std::string::npos) << line;
        speech = speech || line.rfind("\nCtrl+Shift+S      - speech on/off", 0) == 0;
        review = review || line.rfind("\nAlt+Shift+Delete  - review: where am I", 0) == 0;
        pages = pages || line.rfind("\nPageUp / PageDown - lock and scroll", 0) == 0;
    }
    EXPECT_TRUE(speech);
    EXPECT_TRUE(review);
    EXPECT_TRUE(pages);
}
