#pragma once
// Menu ids of the main window's Preferences and Themes menus that the settings keep in step,
// and the radio groups that map a setting's code to its menu item.

constexpr int menu_id_channel_window = 7;
constexpr int menu_id_channel_dupe = 8;
constexpr int menu_id_colorflash = 9;
constexpr int menu_id_tooltips = 10;
constexpr int menu_id_cmd_pushthrough = 11;
constexpr int menu_id_cmd_separator = 12;
constexpr int menu_id_local_echo = 13;
constexpr int menu_id_keypad_walking = 14;
constexpr int menu_id_main_scrollbar = 15;
constexpr int menu_id_locking_scrollback = 16;
constexpr int menu_id_url_hotlinking = 17;
constexpr int menu_id_compact_font = 18;
constexpr int menu_id_sounds = 19;
// The player's comforts (Preferences, after the standard items).
constexpr int menu_id_session_log = 81;
constexpr int menu_id_session_log_html = 82;
constexpr int menu_id_channel_timestamps = 83;
constexpr int menu_id_auto_reconnect = 84;
constexpr int menu_id_non_ascii_as_dots = 85;
constexpr int menu_id_speak_incoming_text = 90;

struct zconfig_radio_group {
    int first_menu_id;
    int codes[9];
    int count;

    // The menu item of a code, or -1 when the code is not in the group.
    int menu_id_of(int code) const {
        for (int i = 0; i < count; i++) {
            if (codes[i] == code) {
                return first_menu_id + i;
            }
        }
        return -1;
    }
};

constexpr zconfig_radio_group button_colour_radio = {30, {2, 40, 0, 50, 60, 70, 1, 80, 90}, 9};
constexpr zconfig_radio_group background_colour_radio = {21, {2, 40, 0, 50, 60, 70, 1, 80, 90}, 9};
constexpr zconfig_radio_group background_style_radio = {39, {0, 1, 2, 3, 5, 4}, 6};
constexpr zconfig_radio_group font_colours_radio = {46, {0, 2, 3, 1}, 4};
