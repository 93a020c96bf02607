/*
 * Compares two character configurations setting by setting and turns each difference into a
 * readable "label: old -> new" line. A table pairs each menu label with a pointer to an int member
 * of character_config and says how its value is shown. preference_changes walks the table in
 * order, then checks the speech voice and the font by hand, since those are not plain ints.
 * preference_changes_notice takes that list and either reports that nothing changed or lists the
 * lines under a heading.
 */
#include "app/preference_changes.h"

namespace {

// on_off values count only as zero or nonzero and read "on" or "off"; number values are compared
// and shown exactly.
enum class shown_as { on_off, number };

struct described_setting {
    const char* label;
    // A pointer to an int member, so one loop can read the same field from both configurations
    // with .*.
    int character_config::*field;
    shown_as kind;
};

// The order of rows is the order of the lines reported. An int setting needs only a row here to be
// reported.
const described_setting settings[] = {
    {"Show Color Flash Events", &character_config::colorflash_enable, shown_as::on_off},
    {"Tabbed Channel Window", &character_config::channel_window_enable, shown_as::on_off},
    {"Duplicate Channel Sends in Main Window", &character_config::channel_window_dupe, shown_as::on_off},
    {"Tooltips", &character_config::button_tooltips, shown_as::on_off},
    {"Select Last Command", &character_config::cmd_pushthrough, shown_as::on_off},
    {"Enable Local Echo", &character_config::local_echo, shown_as::on_off},
    {"Command Separator", &character_config::cmd_separator, shown_as::on_off},
    {"Move Using Number Pad", &character_config::keypad_walking, shown_as::on_off},
    {"Main Scrollbar", &character_config::mw_scrollbar_enable, shown_as::on_off},
    {"Locking Scrollback", &character_config::locking_scrollback_enable, shown_as::on_off},
    {"Enable URL Linking", &character_config::url_hotlinking, shown_as::on_off},
    {"Keep Session Logs", &character_config::session_log, shown_as::on_off},
    {"Session Logs as HTML", &character_config::session_log_html, shown_as::on_off},
    {"Time Stamps on Channel Lines", &character_config::channel_timestamps, shown_as::on_off},
    {"Compact Font", &character_config::compact_mode, shown_as::on_off},
    {"Button Colors", &character_config::current_theme, shown_as::number},
    {"Background Colors", &character_config::current_background_theme, shown_as::number},
    {"Background Styles", &character_config::theme_bg_setting, shown_as::number},
    {"Font Colors", &character_config::font_colors_setting, shown_as::number},
    {"Channel window share (%)", &character_config::channel_window_height, shown_as::number},
    {"Input line height", &character_config::input_height, shown_as::number},
    {"Star map scale", &character_config::main_scanner_window_pixels_per_ly, shown_as::number},
    {"Speak Incoming Text", &character_config::speak_incoming_text, shown_as::on_off},
    {"Speech rate", &character_config::speech_rate, shown_as::number},
    {"Speech pitch", &character_config::speech_pitch, shown_as::number},
    {"Speech volume", &character_config::speech_volume, shown_as::number},
    {"Speak game text", &character_config::speak_game_text, shown_as::on_off},
    {"Speak channel lines", &character_config::speak_channels, shown_as::on_off},
    {"Speak the client's notices", &character_config::speak_notices, shown_as::on_off},
    {"Speak the echo of your commands", &character_config::speak_own_commands, shown_as::on_off},
    {"Enter silences speech", &character_config::speech_interrupt_on_enter, shown_as::on_off},
    {"Lines that may wait to be spoken", &character_config::speech_backlog_limit, shown_as::number},
    {"First lines of an answer always spoken", &character_config::speech_answer_lines, shown_as::number},
    {"Announce fuel low, arrival and ships in range", &character_config::speak_alerts, shown_as::on_off},
    {"Fuel level for the alert", &character_config::fuel_alert_level, shown_as::number},
    {"Place sounds where their cause is", &character_config::place_sounds, shown_as::on_off},
};

// For example, (2, on_off) gives "on", while (2, number) gives "2".
std::string value_text(int value, shown_as kind) {
    if (kind == shown_as::on_off) {
        return value != 0 ? "on" : "off";
    }
    return std::to_string(value);
}

}  // namespace

std::vector<std::string> preference_changes(const character_config& before, const character_config& after) {
    std::vector<std::string> lines;
    for (const described_setting& setting : settings) {
        const int old_value = before.*setting.field;
        const int new_value = after.*setting.field;
        // on_off settings are compared as booleans, so 1 -> 2 is no change. Numbers must match
        // exactly; speech rate 5 -> 6 gives "Speech rate: 5 -> 6".
        const bool differs =
            setting.kind == shown_as::on_off ? (old_value != 0) != (new_value != 0) : old_value != new_value;
        if (differs) {
            lines.push_back(std::string(setting.label) + ": " + value_text(old_value, setting.kind) + " -> " +
                            value_text(new_value, setting.kind));
        }
    }
    // An empty voice name reads "server default" on either side of the arrow.
    if (before.speech_voice != after.speech_voice) {
        auto shown = [](const std::string& voice) {
            return voice.empty() ? std::string("server default") : voice;
        };
        lines.push_back("Speech voice: " + shown(before.speech_voice) + " -> " + shown(after.speech_voice));
    }
    // The font name and size are reported together on one line when either of them changed, so a
    // size-only change still names the font on both sides.
    if (before.font_size != after.font_size || before.font != after.font) {
        lines.push_back("Font: " + before.font + " " + std::to_string(before.font_size) + " -> " +
                        after.font + " " + std::to_string(after.font_size));
    }
    return lines;
}

// Turns the list from preference_changes into the single notice text.
std::string preference_changes_notice(const std::vector<std::string>& changes) {
    if (changes.empty()) {
        // An empty list yields this fixed message rather than an empty heading.
        return "Default preferences: every preference was at its default already; nothing changed.";
    }
    std::string text = "Default preferences restored. Changed:";
    for (const std::string& line : changes) {
        // Each change goes on its own line, indented by two spaces under the heading.
        text += "\n  " + line;
    }
    return text;
}
