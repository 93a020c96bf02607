/*
 * Writes the client's own screens into the main display: the command list, the keyboard help, the
 * version, the history, the lag report and the offline in-game help notice. Most begin with
 * begin_output, frame their text with framing_line, and end with one refresh, so the display
 * redraws once. The in-game help and the server's version are asked of the server through the
 * session's link, and only while connected and playing, so the answers arrive later with the
 * server's own text.
 */
#include "app/client_screens.h"

#include <cstdio>

#include "app/client_key_chords.h"
#include "app/launcher_version.h"

const char* const CLIENT_VERSION_TEXT = "1.100-w32-rc4";

namespace {
// Writes the lines straight to the display, in order; each line carries its own leading line end.
void append_all(mw_display_port& display, const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        display.append_text(lines[i]);
    }
}
}  // namespace

namespace {
// Each entry starts with "\n", so appending them one after another puts each on its own line.
// command_list hands out this same array, so Tab completion and the shown screen always agree.
const char* const command_list_lines[] = {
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
}  // namespace

std::vector<std::string> client_screens::command_list() {
    return std::vector<std::string>(std::begin(command_list_lines), std::end(command_list_lines));
}

void client_screens::show_command_list() {
    output_.begin_output();
    output_.append_output("\n");
    output_.framing_line();
    // The count comes from the array's size, so adding a line needs no other change.
    append_all(display_, command_list_lines, sizeof command_list_lines / sizeof command_list_lines[0]);
    output_.framing_line();
    output_.append_output("\n");
    display_.refresh();
}

void client_screens::show_keyboard_help() {
    output_.begin_output();
    output_.append_output("\n");
    output_.framing_line();
    output_.append_output("\nKeyboard controls you can use with this client:");
    output_.append_output("\n");
    // The table's help lines already begin with a line end and are aligned to one column.
    for (const std::string& line : client_key_help_lines()) {
        display_.append_text(line.c_str());
    }
    // The function-key aliases are listed only while playing.
    if (session_.playing()) {
        output_.append_output("\nF1-F12            - trigger aliases 'f01' through 'f12'");
        output_.append_output(
            "\n                    (sends \"f01\" to \"f12\"; the server runs your key commands;"
            "\n                    with Shift \"sf01\", with Control \"cf01\")");
    }
    output_.framing_line();
    output_.append_output("\n");
    display_.refresh();
}

void client_screens::show_ingame_help(bool more) {
    // While connected and playing, the server answers and nothing is written here. Otherwise, the
    // notice tells apart being connected but not logged in from not being connected at all.
    if (session_.connected() && session_.playing()) {
        session_.link()->send_command(more ? "help me" : "help");
        return;
    }
    output_.begin_output();
    output_.append_output("\n");
    output_.framing_line();
    output_.append_output("\n");
    output_.append_output(session_.connected()
                              ? "\nSorry, but in-game help isn't available until after you have logged in."
                              : "\nYou must be connected to the server to view the in-game help.");
    output_.append_output("\n(The on-line help is the same, you could try there instead.)");
    output_.append_output("\n");
    output_.framing_line();
    output_.append_output("\n");
    display_.refresh();
}

void client_screens::show_version() {
    output_.begin_output();
    output_.append_output("\n");
    output_.framing_line();
    output_.append_output("\nQuorvane Client Version: ");
    output_.append_output(CLIENT_VERSION_TEXT);
    // The launcher line is skipped when launcher_version is empty.
    if (launcher_version[0] != '\0') {
        output_.append_output("\nLauncher Version:          ");
        output_.append_output(launcher_version);
    }
    output_.append_output("\nClient config directory:   ");
    const char* directory = settings_.config_directory();
    // A null directory is shown as empty text.
    output_.append_output(directory != nullptr ? directory : "");
    output_.append_output("\n");
    output_.framing_line();
    output_.append_output("\n");
    // The server's version comes back later as server output. Offline, a notice says it cannot be
    // retrieved.
    if (session_.connected() && session_.playing()) {
        session_.link()->send_command("version -server");
    } else {
        output_.append_output("\nUnable to retrieve server version.");
    }
    display_.refresh();
}

void client_screens::show_history() {
    output_.begin_output();
    output_.append_output("\nRecent Command History:");
    // Looks up entries 20 down to 2 and shows each as n - 1, so the labels run from 19 down to 1.
    // Missing entries are skipped, leaving gaps in the numbers. Entry 5, for example, prints " 4 -
    // " (%2d pads single digits).
    for (int n = 20; n >= 2; --n) {
        const char* entry = input_.history_entry(n);
        if (entry == nullptr) {
            continue;
        }
        char number[32];
        std::snprintf(number, sizeof number, "\n%2d - ", n - 1);
        output_.append_output(number);
        output_.append_output(entry);
    }
    output_.append_output("\n");
    display_.refresh();
}

// Writes no begin_output or framing: just one line end, then either the two latency lines or one
// of two notices.
void client_screens::show_lag_report() {
    output_.append_output("\n");
    int observed = 0, observed_average = 0, peer = 0, peer_average = 0;
    if (!session_.connected()) {
        output_.append_output("Sorry, you're not connected to any server.\n");
    } else if (session_.link()->get_latency(&observed, &observed_average, &peer, &peer_average)) {
        char text[200];
        std::snprintf(text, sizeof text, "Observed latency: %7d ms     Recent average: %7d ms\n", observed,
                      observed_average);
        output_.append_output(text);
        std::snprintf(text, sizeof text, "Peer latency:     %7d ms     Recent average: %7d ms\n", peer,
                      peer_average);
        output_.append_output(text);
    } else {
        output_.append_output("Sorry, connection latency data not yet available.\n");
    }
    display_.refresh();
}
