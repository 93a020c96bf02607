// The help, version, history and lag screens the client writes into the main display.
#include <cstdio>

#include "app/launcher_version.h"
#include "app/velk_mw_core.h"

namespace {
// Writes each line straight to the display in order, without going through append_output.
void append_all(mw_display_port& display, const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        display.append_text(lines[i]);
    }
}
}  // namespace

void velk_mw_core::show_command_list() {
    static const char* const lines[] = {
        "\nZClient Control Commands -------------------------------",
        "\n//commands               - this help screen",
        "\n//help                   - show keyboard shortcuts",
        "\n//version                - show client/server versions",
        "\n//break                  - send TTY *break*",
        "\n//history                - show recent client history",
        "\n//lag                    - check recent connection lag",
        "\n//debug                  - display/change debug level",
        "\n//debugfile              - change name of debug file",
        "\n//cclear                 - quick clear of channel windows",
        "\n//clear                  - quick clear of all backscroll",
        "\n//quit                   - quick program exit",
        "\n//disconnect             - quick disconnect",
        "\n",
        "\nCommands Used While Disconnected -----------------------",
        "\nconnect <port>           - connect on a specified port",
        "\nquit                     - quick program exit",
    };
    begin_output();
    append_output("\n");
    framing_line();
    // The sizeof division counts the array's entries, so adding a line needs no count to be
    // updated.
    append_all(*ports_.display, lines, sizeof lines / sizeof lines[0]);
    framing_line();
    append_output("\n");
    ports_.display->refresh();
}

void velk_mw_core::show_keyboard_help() {
    static const char* const lines[] = {
        "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
        "\nEscape            - erase current line",
        "\nControl D         - (break) erase current line and stop all aliases",
        "\nControl \\         - (abort) erase current line and stop all aliases",
        "\nControl K         - erase/kill current line",
        "\nControl S         - freeze screen scrolling",
        "\nControl Z         - freeze screen scrolling",
        "\nControl Q         - unfreeze screen scrolling",
        "\nControl -         - decrease font size",
        "\nControl +         - increase font size",
        "\nControl [         - decrease main scanner window size",
        "\nControl ]         - increase main scanner window size",
        "\nControl {         - decrease input window size",
        "\nControl }         - increase input window size",
        "\nControl-Shift 1-9 - quick enable/disable of various features",
    };
    begin_output();
    append_output("\n");
    framing_line();
    append_output("\nKeyboard controls you can use with this client:");
    append_output("\n");
    append_all(*ports_.display, lines, sizeof lines / sizeof lines[0]);
    // The F-key line appears only for a playing character, between the table and the Up/Down line.
    if (login_state_ == LOGIN_STATE_PLAYING) {
        append_output("\nF1-F12            - trigger aliases 'f01' through 'f12'");
    }
    append_output("\nUp/Down           - look through previous commands");
    framing_line();
    append_output("\n");
    ports_.display->refresh();
}

// A playing character's request goes to the server as "help" or "help me", and nothing is written
// locally. Otherwise a local notice explains why, worded by whether a connection exists.
void velk_mw_core::show_ingame_help(bool more) {
    if (connected() && login_state_ == LOGIN_STATE_PLAYING) {
        link_->send_command(more ? "help me" : "help");
        return;
    }
    begin_output();
    append_output("\n");
    framing_line();
    append_output("\n");
    append_output(connected() ? "\nSorry, but in-game help isn't available until after you have logged in."
                              : "\nYou must be connected to the server to view the in-game help.");
    append_output("\n(The on-line help is the same, you could try there instead.)");
    append_output("\n");
    framing_line();
    append_output("\n");
    ports_.display->refresh();
}

void velk_mw_core::show_version() {
    begin_output();
    append_output("\n");
    framing_line();
    append_output("\nQuorvane Client Version: ");
    append_output(CLIENT_VERSION_TEXT);
    // The launcher line is shown only when launcher_version holds text.
    if (launcher_version[0] != '\0') {
        append_output("\nLauncher Version:          ");
        append_output(launcher_version);
    }
    append_output("\nClient config directory:   ");
    const char* directory = ports_.settings->config_directory();
    // A null directory is shown as blank rather than passed on.
    append_output(directory != nullptr ? directory : "");
    append_output("\n");
    framing_line();
    append_output("\n");
    // The server's version arrives later as a reply; it is requested only when playing.
    if (connected() && login_state_ == LOGIN_STATE_PLAYING) {
        link_->send_command("version -server");
    } else {
        append_output("\nUnable to retrieve server version.");
    }
    ports_.display->refresh();
}

// Walks n from 20 down to 2, skipping entries that return null, and labels each one n-1, so the
// oldest comes first. Entry 20 prints as "19 - ", entry 2 prints as " 1 - ", and entry 1 is never
// listed.
void velk_mw_core::show_history() {
    begin_output();
    append_output("\nRecent Command History:");
    for (int n = 20; n >= 2; --n) {
        const char* entry = ports_.input->history_entry(n);
        if (entry == nullptr) {
            continue;
        }
        char number[32];
        std::snprintf(number, sizeof number, "\n%2d - ", n - 1);
        append_output(number);
        append_output(entry);
    }
    append_output("\n");
    ports_.display->refresh();
}

void velk_mw_core::show_lag_report() {
    append_output("\n");
    // All four values start at 0 but are printed only when get_latency returns true.
    int observed = 0, observed_average = 0, peer = 0, peer_average = 0;
    if (!connected()) {
        append_output("Sorry, you're not connected to any server.\n");
    } else if (link_->get_latency(&observed, &observed_average, &peer, &peer_average)) {
        char text[200];
        std::snprintf(text, sizeof text, "Observed latency: %7d ms     Recent average: %7d ms\n", observed,
                      observed_average);
        append_output(text);
        std::snprintf(text, sizeof text, "Peer latency:     %7d ms     Recent average: %7d ms\n", peer,
                      peer_average);
        append_output(text);
    } else {
        append_output("Sorry, connection latency data not yet available.\n");
    }
    ports_.display->refresh();
}

void velk_mw_core::menu_connect() {
    if (connected()) {
        begin_output();
        append_output("\nYou are already connected to the server.\n");
    } else {
        // Goes through the same input path as typing "connect", so no port is given.
        process_input_line("connect", false);
    }
    ports_.display->refresh();
}

// Clears both the main display and the channel tabs, then confirms with a notice.
void velk_mw_core::clear_scrollback() {
    ports_.display->clear();
    ports_.channels->clear_tabs();
    show_notice("Scrollback cleared.");
}
