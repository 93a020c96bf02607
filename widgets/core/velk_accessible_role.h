// What an owner-drawn window is to a screen reader. The toolkit port maps each to its own role.
#pragma once

enum class velk_accessible_role {
    panel,        // a plain area holding other windows
    text_region,  // read-only text, such as a channel's scrollback
    terminal,     // the game's own scrollback, where what a command answers appears, as in a terminal
    push_button,
    page_tab,
    page_tab_list,  // the strip holding a tabbed window's tabs
};
