// The scripts' status lines: shown, replaced and removed by name, with or without a gauge; bounded in
// number and length; read aloud in order; made by qv.status and gone with the scripts at a reload.
#include <cmath>

#include "scripting/script_status_lines.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// The steps share one object and run in order, so each accepted step's spoken text is the whole
// set so far: replacing "mode" keeps it before "fuel".
TEST(script_status_lines, set_replace_remove_and_refuse) {
    script_status_lines status;
    struct step {
        const char* what;
        std::string name, text;
        std::optional<script_gauge> gauge;
        bool accepted;
        // Spoken text joins the lines with ". " in the order they were first set; a gauge reads as
        // "text, value of max" with 12.5 kept, a newline in the text reads as a space, and an
        // empty text reads the name.
        const char* spoken;
    } steps[] = {
        {"a plain line", "mode", "Mining mode", std::nullopt, true, "Mining mode"},
        {"a gauge", "fuel", "Fuel", script_gauge{30, 120}, true, "Mining mode. Fuel, 30 of 120"},
        {"replaced in place", "mode", "Trading\nmode", std::nullopt, true, "Trading mode. Fuel, 30 of 120"},
        {"a gauge's fraction numbers", "fuel", "Fuel", script_gauge{12.5, 100}, true,
         "Trading mode. Fuel, 12.5 of 100"},
        {"an empty name", "", "x", std::nullopt, false, nullptr},
        {"a long name", std::string(script_status_lines::max_name_bytes + 1, 'n'), "x", std::nullopt, false,
         nullptr},
        {"a control character in the name", "a\tb", "x", std::nullopt, false, nullptr},
        {"a maximum of 0", "hull", "Hull", script_gauge{1, 0}, false, nullptr},
        {"a value that is no number", "hull", "Hull", script_gauge{std::nan(""), 10}, false, nullptr},
        {"an empty text says the name", "cargo", "", std::nullopt, true,
         "Trading mode. Fuel, 12.5 of 100. cargo"},
    };
    // An accepted set must change the revision; a refused one must fill why and leave the revision
    // where it was.
    for (const step& s : steps) {
        std::string why;
        const uint64_t before = status.revision();
        EXPECT_EQ(status.set(s.name, s.text, s.gauge, &why), s.accepted) << s.what;
        if (s.accepted) {
            EXPECT_EQ(status.spoken(), s.spoken) << s.what;
            EXPECT_NE(status.revision(), before) << s.what;
        } else {
            EXPECT_FALSE(why.empty()) << s.what;
            EXPECT_EQ(status.revision(), before) << s.what;
        }
    }
    const uint64_t unchanged = status.revision();
    // Setting "cargo" again with the same values still returns true.
    EXPECT_TRUE(status.set("cargo", "", std::nullopt, nullptr));
    EXPECT_EQ(status.revision(), unchanged) << "the same line again changes nothing";
    // remove reports whether the name was present, so the second removal of "mode" returns false.
    EXPECT_TRUE(status.remove("mode"));
    EXPECT_FALSE(status.remove("mode"));
    EXPECT_EQ(status.spoken(), "Fuel, 12.5 of 100. cargo");
}

TEST(script_status_lines, the_count_and_the_text_are_bounded) {
    script_status_lines status;
    // Fills the set to exactly max_lines.
    for (size_t i = 0; i < script_status_lines::max_lines; i++)
        ASSERT_TRUE(status.set("line" + std::to_string(i), "x", std::nullopt, nullptr));
    std::string why;
    // A new name past the limit is refused with a reason, while replacing an existing name is
    // still accepted at the limit.
    EXPECT_FALSE(status.set("one more", "x", std::nullopt, &why));
    EXPECT_NE(why.find("at most"), std::string::npos);
    EXPECT_TRUE(status.set("line0", "replacing is still allowed", std::nullopt, nullptr));
    // Cut at a character: the two bytes of "é" are not split.
    const std::string long_text = std::string(script_status_lines::max_text_bytes - 1, 'a') + "\xc3\xa9";
    // The text is max_text_bytes + 1 bytes; cutting at max_text_bytes would split "é", so the
    // whole character goes and max_text_bytes - 1 bytes stay.
    ASSERT_TRUE(status.set("line1", long_text, std::nullopt, nullptr));
    // Index 1 is "line1" because lines keep the order they were first set.
    EXPECT_EQ(status.lines()[1].text, std::string(script_status_lines::max_text_bytes - 1, 'a'));
    // fraction is value over max clamped to 0..1: 150 of 100 gives 1.0, -5 of 100 gives 0.0, 25 of
    // 100 gives 0.25.
    EXPECT_DOUBLE_EQ((script_gauge{150, 100}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((script_gauge{-5, 100}.fraction()), 0.0);
    EXPECT_DOUBLE_EQ((script_gauge{25, 100}.fraction()), 0.25);
}

class script_status_test : public scripting_fixture {};

TEST_F(script_status_test, qv_status_shows_replaces_and_removes_lines_and_a_reload_clears_them) {
    start();
    // Three calls show or replace a line and count as status changes; removing the missing
    // 'nothing' returns false and does not notify, hence 3.
    ASSERT_TRUE(
        core.run_lua("assert(qv.status('fuel', 'Fuel low', {value = 8, max = 100}))\n"
                     "assert(qv.status('target', 'Target: Vega'))\n"
                     "assert(qv.status('target', 'Target: Sol'))\n"
                     "assert(qv.status('nothing') == false)"));
    EXPECT_EQ(core.status.spoken(), "Fuel low, 8 of 100. Target: Sol");
    EXPECT_EQ(port.status_changes, 3);
    port.echoed.clear();
    // A bad name returns nil and a reason to the script and also echoes a line naming qv.status.
    ASSERT_TRUE(core.run_lua("local ok, why = qv.status('', 'x') assert(ok == nil and why:find('name'))"));
    EXPECT_TRUE(port.echoed_containing("qv.status: a status line's name"))
        << ::testing::PrintToString(port.echoed);
    // A value that is not a number makes the call fail the whole chunk, unlike the nil-and-reason
    // answer for a bad name.
    EXPECT_FALSE(core.run_lua("qv.status('fuel', 'x', {value = 'lots'})"));
    // qv.status with a name alone removes that line and returns true.
    ASSERT_TRUE(core.run_lua("assert(qv.status('target') == true)"));
    EXPECT_EQ(core.status.spoken(), "Fuel low, 8 of 100");
    const int before = port.status_changes;
    // A reload empties the lines and tells the port exactly once.
    core.reload_scripts();
    EXPECT_TRUE(core.status.lines().empty());
    EXPECT_EQ(port.status_changes, before + 1);
}

}  // namespace
