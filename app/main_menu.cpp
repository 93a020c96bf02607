/*
 * Builds the main window's menu bar from fixed item lists and maps between radio-item ids and the
 * stored values they stand for. Each radio group takes consecutive ids from its first id, in the
 * order of its names array. The matching values array gives the stored value at the same position,
 * so menu order need not follow value order. radio_menu_id goes from a stored value to the item to
 * tick, and radio_menu_value goes from a chosen item back to the value.
 */
#include "app/main_menu.h"

#include <wx/menu.h>

// Position i holds the value stored for the i-th entry of THEME_NAMES. For example, the second
// item, Brown, stores 40, and Blue stores 1.
const int THEME_MENU_VALUES[9] = {2, 40, 0, 50, 60, 70, 1, 80, 90};
// For example, the fifth style, Maze3, stores 5, and the sixth, Bubbles, stores 4.
const int BACKGROUND_STYLE_MENU_VALUES[6] = {0, 1, 2, 3, 5, 4};
// For example, the second entry, ZMud Font Colors, stores 2, and the fourth, Bright Font Colors,
// stores 1.
const int FONT_COLORS_MENU_VALUES[4] = {0, 2, 3, 1};

namespace {
const char* const THEME_NAMES[9] = {"Red",  "Brown", "Yellow", "YGreen", "Green",
                                    "Cyan", "Blue",  "Purple", "Grey"};
const char* const STYLE_NAMES[6] = {"None", "Solid", "Maze1", "Maze2", "Maze3", "Bubbles"};
const char* const FONT_COLOR_NAMES[4] = {"Default", "ZMud Font Colors", "GMud Font Colors",
                                         "Bright Font Colors"};

// Item i gets id first_id + i. The new menu is owned by whatever it is appended to.
wxMenu* radio_menu(int first_id, const char* const* names, int count) {
    auto* menu = new wxMenu;
    for (int i = 0; i < count; ++i) {
        menu->AppendRadioItem(first_id + i, names[i]);
    }
    return menu;
}

wxMenu* file_menu() {
    auto* menu = new wxMenu;
    menu->Append(MENU_CONNECT, "&Connect");
    menu->Append(MENU_DISCONNECT, "&Disconnect");
    menu->AppendSeparator();
    menu->Append(MENU_SAVE_LOGFILE, "&Save Logfile");
    menu->AppendSeparator();
    menu->Append(MENU_CLEAR_SCROLLBACK, "C&lear Scrollback");
    // Text after the tab is the accelerator wx shows and binds for the item.
    menu->Append(MENU_FIND, "&Find in Scrollback...\tCtrl+F");
    menu->AppendSeparator();
    menu->Append(MENU_SAVE_AND_QUIT, "Save and &Quit");
    return menu;
}

wxMenu* preferences_menu() {
    auto* menu = new wxMenu;
    menu->AppendCheckItem(MENU_COLORFLASH, "Show &Color Flash Events");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_CHANNEL_WINDOW, "Tabbed Channel &Window");
    menu->AppendCheckItem(MENU_CHANNEL_DUPE, "D&uplicate Channel Sends in Main Window");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_TOOLTIPS, "&Tooltips");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_PUSHTHROUGH, "Select &Last Command");
    menu->AppendCheckItem(MENU_LOCAL_ECHO, "&Enable Local Echo");
    menu->AppendCheckItem(MENU_SEPARATOR, "Command &Separator");
    menu->AppendCheckItem(MENU_KEYPAD, "Move Using &Number Pad");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_SCROLLBAR, "Main Scroll&bar");
    menu->AppendCheckItem(MENU_LOCKING_SCROLLBACK, "Locking Scr&ollback");
    menu->AppendCheckItem(MENU_URL_LINKING, "Enable URL Lin&king");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_SOUNDS, "Enable Soun&ds");
    menu->AppendSeparator();
    menu->AppendCheckItem(MENU_SESSION_LOG, "Keep Session Lo&gs");
    menu->AppendCheckItem(MENU_SESSION_LOG_HTML, "Session Logs as &HTML");
    menu->AppendCheckItem(MENU_CHANNEL_TIMESTAMPS, "Ti&me Stamps on Channel Lines");
    menu->AppendCheckItem(MENU_NON_ASCII_AS_DOTS, "Show Letters Beyond &ASCII as Dots");
    menu->AppendCheckItem(MENU_AUTO_RECONNECT, "&Reconnect Automatically");
    menu->AppendCheckItem(MENU_SPLIT_VIEW, "Split &View When Scrolled Back");
    menu->AppendCheckItem(MENU_SPEAK_INCOMING_TEXT, "Speak &Incoming Text\tCtrl+Shift+S");
    menu->Append(MENU_SPEECH_SETTINGS, "S&peech Settings...");
    menu->AppendSeparator();
    menu->Append(MENU_AUTOMATION, "Aliases, Triggers, Timers and Ke&ys...");
    menu->AppendSeparator();
    menu->Append(MENU_DEFAULT_PREFERENCES, "Use De&fault Preferences...");
    return menu;
}

wxMenu* themes_menu() {
    auto* menu = new wxMenu;
    // Button and background colours share the theme names but use separate id ranges, so ticking
    // one group leaves the other alone.
    menu->AppendSubMenu(radio_menu(MENU_BUTTON_COLOR_FIRST, THEME_NAMES, 9), "Button Colors");
    menu->AppendSubMenu(radio_menu(MENU_BACKGROUND_COLOR_FIRST, THEME_NAMES, 9), "Background Colors");
    menu->AppendSubMenu(radio_menu(MENU_BACKGROUND_STYLE_FIRST, STYLE_NAMES, 6), "Background Styles");
    menu->Append(MENU_DEFAULT_THEME, "Default Color/Background");
    // Ticked while its colours are the current ones (whichever way they were chosen).
    menu->AppendCheckItem(MENU_HIGH_CONTRAST_THEME, "&High Contrast (White and Yellow on Black)");
    menu->AppendSeparator();
    menu->AppendSubMenu(radio_menu(MENU_FONT_COLORS_FIRST, FONT_COLOR_NAMES, 4), "Font Colors");
    // The keys shown are the input line's (Ctrl and the plus or minus key), which see them first.
    menu->Append(MENU_BIGGER_FONT, "Bigger Font\tCtrl+=");
    menu->Append(MENU_SMALLER_FONT, "Smaller Font\tCtrl+-");
    menu->AppendCheckItem(MENU_COMPACT_FONT, "Compact Font");
    menu->AppendSeparator();
    menu->Append(MENU_CHANGE_FONT, "Change &Font");
    menu->Append(MENU_CHANGE_BUTTON_FONT, "Change &Button/UI Font");
    return menu;
}

wxMenu* scanners_menu() {
    auto* menu = new wxMenu;
    // The maps page is also under Online Info; wx keeps one item per id, so this one carries the id.
    menu->Append(63, "&Online Maps");
    menu->AppendSeparator();
    menu->Append(MENU_MAP_BIGGER, "Increase Map Size");
    menu->Append(MENU_MAP_SMALLER, "Decrease Map Size");
    return menu;
}

wxMenu* online_info_menu() {
    auto* menu = new wxMenu;
    // These items use bare numeric ids, and a handler has to match the same numbers.
    menu->Append(59, "Quorvane &Web Site");
    menu->Append(60, "Player &Forums");
    menu->Append(62, "&Help Search");
    menu->AppendSeparator();
    menu->Append(63, "&Maps");
    menu->Append(66, "&Quests");
    menu->Append(65, "S&pells and Skills");
    menu->Append(64, "&Shops and Stores");
    menu->AppendSeparator();
    menu->Append(68, "Game &Rules");
    menu->Append(69, "All &Commands");
    menu->Append(70, "S&ocials");
    menu->Append(71, "F.A.&Q.");
    menu->AppendSeparator();
    menu->Append(72, "Recent &Changes");
    return menu;
}

wxMenu* help_menu() {
    auto* menu = new wxMenu;
    menu->Append(MENU_KEYBOARD_HELP, "&Keyboard Shortcuts");
    menu->Append(MENU_BASIC_COMMANDS, "&Basic Commands");
    menu->Append(MENU_MORE_COMMANDS, "&More Commands");
    menu->AppendSeparator();
    menu->Append(MENU_ABOUT, "&About");
    return menu;
}
}  // namespace

// A linear search for the value's position; a value not in the array ticks the group's first item
// rather than none. For example, theme value 0 sits at index 2, so the result is first_id + 2.
int radio_menu_id(int first_id, const int* values, int count, int value) {
    for (int i = 0; i < count; ++i) {
        if (values[i] == value) {
            return first_id + i;
        }
    }
    return first_id;
}

// An id outside the group's range gives -1, which none of the values arrays here contains. For
// example, MENU_BACKGROUND_STYLE_FIRST + 5 gives 4.
int radio_menu_value(int first_id, const int* values, int count, int menu_id) {
    int index = menu_id - first_id;
    return index >= 0 && index < count ? values[index] : -1;
}

// The order of the appends is the order on the bar. The bar takes over each menu, and the caller
// receives the bar.
wxMenuBar* build_main_menu_bar() {
    auto* bar = new wxMenuBar;
    bar->Append(file_menu(), "&File");
    bar->Append(preferences_menu(), "&Preferences");
    bar->Append(themes_menu(), "&Themes");
    bar->Append(scanners_menu(), "&Scanners");
    bar->Append(online_info_menu(), "Online &Info");
    bar->Append(help_menu(), "&Help");
    return bar;
}
