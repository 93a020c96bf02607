// The main window's menu bar: items, ids and the value lists of the radio groups.
#pragma once

class wxMenuBar;

enum main_menu_id : int {
    MENU_CONNECT = 1,
    MENU_DISCONNECT = 2,
    MENU_SAVE_LOGFILE = 3,
    MENU_SAVE_AND_QUIT = 4,
    MENU_VERIFY_EXIT = 5,
    MENU_CLEAR_SCROLLBACK = 6,
    MENU_CHANNEL_WINDOW = 7,
    MENU_CHANNEL_DUPE = 8,
    MENU_COLORFLASH = 9,
    MENU_TOOLTIPS = 10,
    MENU_PUSHTHROUGH = 11,
    MENU_SEPARATOR = 12,
    MENU_LOCAL_ECHO = 13,
    MENU_KEYPAD = 14,
    MENU_SCROLLBAR = 15,
    MENU_LOCKING_SCROLLBACK = 16,
    MENU_URL_LINKING = 17,
    MENU_COMPACT_FONT = 18,
    MENU_SOUNDS = 19,
    MENU_DEFAULT_PREFERENCES = 20,
    MENU_BACKGROUND_COLOR_FIRST = 21,  // 21 to 29
    MENU_BUTTON_COLOR_FIRST = 30,      // 30 to 38
    MENU_BACKGROUND_STYLE_FIRST = 39,  // 39 to 44
    MENU_DEFAULT_THEME = 45,
    MENU_FONT_COLORS_FIRST = 46,  // 46 to 49
    MENU_BIGGER_FONT = 50,
    MENU_SMALLER_FONT = 51,
    MENU_CHANGE_FONT = 52,
    MENU_CHANGE_BUTTON_FONT = 53,
    MENU_MAP_BIGGER = 54,
    MENU_MAP_SMALLER = 55,
    MENU_KEYBOARD_HELP = 56,
    MENU_BASIC_COMMANDS = 57,
    MENU_MORE_COMMANDS = 58,
    MENU_WEB_FIRST = 59,  // 59 to 72 are web pages
    MENU_WEB_LAST = 72,
    MENU_ABOUT = 73,
    // The player's comforts.
    MENU_FIND = 80,
    MENU_SESSION_LOG = 81,
    MENU_SESSION_LOG_HTML = 82,
    MENU_CHANNEL_TIMESTAMPS = 83,
    MENU_AUTO_RECONNECT = 84,
    MENU_NON_ASCII_AS_DOTS = 85,
    MENU_SPLIT_VIEW = 86,
    MENU_SPEAK_INCOMING_TEXT = 90,
    MENU_SPEECH_SETTINGS = 91,
    MENU_AUTOMATION = 95,  // 95 to 99: aliases, triggers, timers and keys
    // Low vision.
    MENU_HIGH_CONTRAST_THEME = 100,
    MENU_LAST = 100,
};

// The nine colour theme codes in menu order (Red ... Grey).
extern const int THEME_MENU_VALUES[9];
// The six background styles in menu order (None, Solid, Maze1, Maze2, Maze3, Bubbles).
extern const int BACKGROUND_STYLE_MENU_VALUES[6];
// "font_colors_setting" in menu order (Default, ZMud, GMud, Bright).
extern const int FONT_COLORS_MENU_VALUES[4];

// The radio item of a group for a value; the group's first item for a value outside its list.
int radio_menu_id(int first_id, const int* values, int count, int value);
// The value of a radio item, or -1 when the id is outside the group.
int radio_menu_value(int first_id, const int* values, int count, int menu_id);

wxMenuBar* build_main_menu_bar();
