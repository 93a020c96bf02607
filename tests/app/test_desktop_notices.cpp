// Desktop notices: raised only while the window is in the background, at most one per gap with the
// ones held back counted in the next, their text made plain and short; and the shell's sources of
// them (a trigger, a script, the game's bell when the character asks for it).
#include <gtest/gtest.h>

#include "app/desktop_notices.h"
#include "fake_ports.h"
#include "foundation/clock.h"

namespace {

// Keeps each notice's text in order instead of showing it.
struct recording_notices : desktop_notice_port {
    void show_desktop_notice(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Trace: "one" is not raised because the window is in front. "two" is raised at 2000. "three" and
// "four" fall inside the gap and are held. "five", at exactly 2000 + gap, is raised with a count
// of the 2 held. "six" is held. Returning to the window drops that held count, so "seven" is not
// raised and "eight" carries no count.
TEST(desktop_notices, raised_only_in_the_background_and_spaced_with_a_count_of_those_held_back) {
    recording_notices port;
    desktop_notices notices;
    notices.set_port(&port);
    const uint64_t gap = desktop_notices::min_gap_ms;
    struct step {
        const char* what;
        bool active;
        uint64_t at_ms;
        const char* text;
        bool raised;
    } steps[] = {
        {"in front of the player", true, 1000, "one", false},
        {"the first in the background", false, 2000, "two", true},
        {"inside the gap", false, 2000 + gap - 1, "three", false},
        {"inside the gap again", false, 2000 + gap - 1, "four", false},
        {"after the gap, counting those held back", false, 2000 + gap, "five", true},
        {"inside the next gap", false, 2000 + gap + 1, "six", false},
        {"back at the window forgets what was held back", true, 2000 + 3 * gap, "seven", false},
        {"away again", false, 2000 + 3 * gap, "eight", true},
    };
    std::vector<std::string> expected;
    for (const step& s : steps) {
        notices.set_window_active(s.active);
        EXPECT_EQ(notices.notify(s.text, s.at_ms), s.raised) << s.what;
    }
    EXPECT_EQ(port.shown, (std::vector<std::string>{"two", "five (and 2 more)", "eight"}));
}

// Escape sequences and control bytes are removed, runs of whitespace become one space, and the
// ends are trimmed. A multi-byte character that would cross max_text_bytes is dropped whole, along
// with everything after it, leaving max_text_bytes - 1 bytes.
TEST(desktop_notices, the_text_is_plain_single_spaced_and_cut_at_a_character) {
    struct text_case {
        std::string in, out;
    } cases[] = {
        {"\x1b[1;31mRed\x1b[0m alert", "Red alert"},
        {"  tabs\tand\r\nline  ends  ", "tabs and line ends"},
        {"\x07\x1b[0m", ""},
        {std::string(desktop_notices::max_text_bytes - 1, 'a') + "\xc3\xa9z",
         std::string(desktop_notices::max_text_bytes - 1, 'a')},
    };
    for (const text_case& c : cases) EXPECT_EQ(desktop_notices::notice_text(c.in), c.out) << c.in;
    recording_notices port;
    desktop_notices notices;
    notices.set_port(&port);
    notices.set_window_active(false);
    // Text that cleans down to nothing still raises a notice, with a placeholder text.
    notices.notify("\x1b[0m", 0);
    EXPECT_EQ(port.shown, std::vector<std::string>{"(an empty notice)"});
}

// The test clock is pinned, and it is advanced by min_gap_ms before each notice that must be
// raised, so spacing holds none back. The first bell raises nothing. After bell_notices is set,
// the bell raises its own text, and a script's qv.notify raises its argument.
TEST(desktop_notices, triggers_scripts_and_the_bell_when_asked_raise_them_through_the_shell) {
    velk_test_clock_set_ms(1000000);
    shell_fixture shell;
    shell.go_online();
    recording_notices port;
    shell.core.notices().set_port(&port);
    shell.core.notices().set_window_active(false);
    auto receive = [&](const std::string& text) {
        shell.core.router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    shell.core.commands().process_input_line("//trigger {pages you} {} notify", false);
    receive("Vela pages you.\r\n");
    velk_test_clock_advance_ms(desktop_notices::min_gap_ms);
    receive("\x07");
    EXPECT_EQ(port.shown, std::vector<std::string>{"Vela pages you."}) << "the bell raises none unless asked";
    shell.settings.bell_notices = true;
    receive("\x07");
    velk_test_clock_advance_ms(desktop_notices::min_gap_ms);
    shell.core.scripting().core().run_lua("qv.notify('scan done')");
    EXPECT_EQ(port.shown,
              (std::vector<std::string>{"Vela pages you.", "The game rang the bell.", "scan done"}));
    // port is destroyed before shell, so the pointer is cleared first to keep shell's teardown
    // from holding a dangling port.
    shell.core.notices().set_port(nullptr);
    velk_test_clock_release();
}

}  // namespace
