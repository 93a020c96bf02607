/*
 * Checks that preference_changes names each setting that differs between two configurations by its
 * menu label, with old -> new values, and that preference_changes_notice lists them indented or
 * says nothing changed.
 */
#include "app/preference_changes.h"

#include <gtest/gtest.h>

TEST(preference_changes, names_each_changed_setting_as_the_menus_do) {
    character_config before("Vela", character_font{}, character_font{});
    before.channel_window_enable = 1;
    before.local_echo = 0;
    before.current_theme = 60;
    before.channel_window_height = 40;
    before.speech_rate = 35;
    before.speak_channels = 0;
    before.speech_voice = "English (Great Britain)";
    character_config after = before;
    // The copy is reset to defaults, so each expected line is a value the before configuration set
    // away from its default; comparing the vectors checks the order too.
    after.load_defaults();
    const std::vector<std::string> changes = preference_changes(before, after);
    const std::vector<std::string> expected = {
        "Tabbed Channel Window: on -> off",
        "Enable Local Echo: off -> on",
        "Button Colors: 60 -> 1",
        "Channel window share (%): 40 -> 25",
        "Speech rate: 35 -> 0",
        "Speak channel lines: off -> on",
        "Speech voice: English (Great Britain) -> server default",
    };
    EXPECT_EQ(changes, expected);
    const std::string notice = preference_changes_notice(changes);
    EXPECT_NE(notice.find("\n  Tabbed Channel Window: on -> off"), std::string::npos) << notice;
    EXPECT_NE(preference_changes_notice({}).find("nothing changed"), std::string::npos);
}
