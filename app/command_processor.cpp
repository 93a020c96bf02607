/*
 * Decides where each entered line goes. A line recognised as a "//" command stays in the client
 * (scripting is tried before the built-ins). Otherwise, while connected, the line goes to the
 * server, through scripting when it is present. While disconnected, only the connect and quit
 * words do anything. The line is echoed and reported to speech first, and speak_answer can collect
 * a command's displayed answer so speech says it once. The file also holds number-pad walking, the
 * debug-log commands, colorflash and the parsing of connect's host and port.
 */
#include "app/command_processor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_processor_answers.h"
#include "app/command_words.h"
#include "app/exit_flow.h"
#include "app/reconnect_schedule.h"
#include "app/scripting_wiring.h"
#include "foundation/log.h"
#include "foundation/text_util.h"
#include "platform/memory.h"
#include "speech/speech_policy.h"

namespace {
constexpr const char* SEPARATOR_LINE =
    "\n-------------------------------------------------------------------------";
}  // namespace

command_processor::command_processor(client_session& session, shell_output& output,
                                     const velk_mw_ports& ports, exit_flow& exits,
                                     game_connection_events& connection_reports)
    : session_(session),
      output_(output),
      ports_(ports),
      exits_(exits),
      connection_reports_(connection_reports),
      screens_(session, output, *ports.display, *ports.input, *ports.settings) {}

void command_processor::echo_line(const char* line) {
    mw_display_port& display = *ports_.display;
    // The separator is drawn only for a non-empty line, and even when local echo is off.
    bool separator = ports_.settings->cmd_separator() && line[0] != '\0';
    // Resetting first stops the echo from taking the colours of the last game text.
    display.reset_colors();
    if (ports_.settings->local_echo()) {
        display.append_text("\n");
        if (separator) {
            display.append_text("\n");
        }
        output_.bright(">");
        display.reset_colors();
        display.append_text(line);
        output_.bright("<");
    }
    if (separator) {
        display.set_ansi_codes(ANSI_ATTR_BRIGHT, ANSI_COLOR_WHITE);
        display.append_text(SEPARATOR_LINE);
    }
    display.reset_colors();
    display.refresh();
}

void command_processor::process_input_line(const char* line, bool echo) {
    // A null line is treated as empty, so every check below can index line[0].
    if (line == nullptr) {
        line = "";
    }
    if (speech_ != nullptr) {
        speech_->command_entered();
    }
    // A masked input line (a password) is never echoed or spoken.
    if (echo && !ports_.input->masked()) {
        echo_line(line);
        if (speech_ != nullptr && ports_.settings->local_echo()) {
            speech_->command_echo(line);
        }
    }
    // Client commands are tried first, so a recognised "//" line never reaches the server. An
    // unrecognised one goes on to the server while connected.
    if (speak_answer([&] { return dispatch_client_command(line); })) {
        return;
    }
    if (session_.connected()) {
        // Empty lines bypass scripting and go straight to the link.
        if (scripting_ != nullptr && line[0] != '\0') {
            scripting_->send_typed(line);
        } else {
            session_.link()->send_command(line);
        }
        return;
    }
    if (word_list_match(line, "connect restart start login rpcconnect", 3)) {
        connect_command(line);
        return;
    }
    if (abbrev_match(line, "quit", 3) || abbrev_match(line, "exit", 2)) {
        exits_.system_shutdown_handler();
    }
    // Any other line while disconnected has nowhere to go.
}

bool command_processor::speak_answer(const std::function<bool()>& show) {
    // With no answers or speech, or while an outer call is already recording, show simply runs. A
    // nested command therefore has its answer spoken once, by the outer call.
    if (answers_ == nullptr || speech_ == nullptr || answers_->recording()) {
        return show();
    }
    answers_->begin_recording();
    // The notices shown meanwhile are spoken with the rest of the answer, once.
    output_.set_speech(nullptr);
    const bool answered = show();
    output_.set_speech(speech_);
    // Lines collected for a line that was not a client command are taken and dropped unspoken.
    const std::vector<std::string> lines = answers_->take_lines();
    if (answered) {
        for (const std::string& said : lines) {
            speech_->client_notice(said);
        }
    }
    return answered;
}

bool command_processor::dispatch_client_command(const char* line) {
    mw_display_port& display = *ports_.display;
    // Scripting gets "//" lines before the built-ins, so a script command can take a built-in's
    // name.
    if (scripting_ != nullptr && line[0] == '/' && line[1] == '/' && scripting_->run_command(line)) {
        return true;
    }
    if (abbrev_match(line, "//commands", 3)) {
        screens_.show_command_list();
        show_scripting_help();
    } else if (abbrev_match(line, "//help", 3)) {
        screens_.show_keyboard_help();
    } else if (abbrev_match(line, "//version", 3)) {
        screens_.show_version();
    } else if (abbrev_match(line, "//break", 3)) {
        if (session_.link() != nullptr) {
            // Needs only a link, not a live connection.
            session_.link()->send_command("\x03");
        }
        display.jump_to_bottom();
    } else if (abbrev_match(line, "//history", 3)) {
        screens_.show_history();
    } else if (abbrev_match(line, "//quit", 6) || abbrev_match(line, "//exit", 6)) {
        exits_.system_shutdown_handler();
    } else if (abbrev_match(line, "//disconnect", 6)) {
        if (reconnect_ != nullptr) {
            // The reconnect schedule hears of the player's disconnect before the connection
            // closes.
            reconnect_->player_disconnect();
        }
        if (session_.link() != nullptr && session_.link()->has_socket()) {
            // The close notification brings the report with its own text.
            session_.link()->close_connection();
        } else {
            connection_reports_.connection_closed("Disconnecting.");
        }
    } else if (abbrev_match(line, "//clear", 4)) {
        display.clear();
        display.refresh();
        // Clearing frees the scrollback's pages; releasing free memory returns them to the system.
        platform_release_free_memory();
    } else if (abbrev_match(line, "//chanclear", 4) || abbrev_match(line, "//cclear", 4)) {
        ports_.channels->clear_tabs();
        display.refresh();
        platform_release_free_memory();
    } else if (abbrev_match(line, "//lag", 3)) {
        screens_.show_lag_report();
    } else if (abbrev_match(line, "//echo", 3)) {
        display.append_text("\n");
        display.append_text(command_words::rest_after_first_word(line));
        display.refresh();
    } else if (abbrev_match(line, "//debuglevel", 5)) {
        debug_level_command(command_words::second_word(line).c_str());
    } else if (abbrev_match(line, "//debugfilename", 8)) {
        debug_filename_command(command_words::second_word(line).c_str());
    } else if (word_equal(line, "//debugfill")) {
        display.fill_test_pattern();
        display.refresh();
    } else if (word_equal(line, "//colorflash")) {
        colorflash_command(command_words::rest_after_first_word(line));
    } else {
        return false;
    }
    return true;
}

void command_processor::show_scripting_help() {
    if (scripting_ == nullptr) {
        return;
    }
    mw_display_port& display = *ports_.display;
    display.append_text("\nScripting:");
    for (const std::string& help : scripting_wiring::help_lines()) {
        display.append_text("\n");
        display.append_text(help.c_str());
    }
    display.append_text("\n");
    display.refresh();
}

// Codes 1 to 11 index directions: 2 is "north", 9 is "scan" and 11 is "up". Codes 1 to 9 also map
// to the pad keys, and a pad key bound in scripting is handed to it instead. Down and up are never
// offered to scripting.
bool command_processor::keypad_walk(int code, bool repeating) {
    static const char* const directions[] = {"northwest", "north",     "northeast", "west",
                                             "east",      "southwest", "south",     "southeast",
                                             "scan",      "down",      "up"};
    if (code < 1 || code > 11) {
        return false;
    }
    // The eight directions and scan sit on the number pad's digits.
    static const char* const pad_keys[] = {"KP_7", "KP_8", "KP_9", "KP_4", "KP_6", "KP_1", "KP_2", "KP_3", "KP_5"};
    if (scripting_ != nullptr && code <= 9 && scripting_->core().key_bound(pad_keys[code - 1])) {
        if (!repeating) {
            scripting_->key_pressed(pad_keys[code - 1]);
        }
        return true;
    }
    // Repeats are taken but do nothing, so a held key walks a single step.
    if (repeating) {
        return true;  // a held key walks one step
    }
    // A scrolled-back display jumps to the bottom so the walk's result is seen.
    if (!ports_.display->following()) {
        ports_.display->jump_to_bottom();
    }
    // Sent as though typed, with echo, so it follows the same path as an entered line.
    process_input_line(directions[code - 1], true);
    return true;
}

void command_processor::debug_level_command(const char* argument) {
    mw_display_port& display = *ports_.display;
    if (argument[0] == '\0') {
        show_debug_status();
        display.append_text("\n");
        display.append_text("To change the debug level, you must give a number between 0 and 3.\n");
        display.append_text("\n");
        display.refresh();
        return;
    }
    int old_level = log_level;
    // atoi reads the leading number; text with no number gives 0.
    log_level = std::atoi(argument);
    char text[100];
    std::snprintf(text, sizeof text, "Debug level changed from %d to %d.\n", old_level, log_level);
    display.append_text("\n");
    display.append_text(text);
    display.append_text("\n");
    display.refresh();
}

void command_processor::show_debug_status() {
    mw_display_port& display = *ports_.display;
    velk_signal_safe_logfile& sink = velk_log_sink();
    display.append_text("\n");
    if (sink.is_open() && sink.file_name() != nullptr) {
        char text[100];
        std::snprintf(text, sizeof text, "The current debug level is:     %d\n", log_level);
        display.append_text(text);
        display.append_text("The current debug filename is:  ");
        display.append_text(sink.file_name());
    } else {
        display.append_text("\n");
        display.append_text("Debug logging is currently DISABLED - unable to open debug file.\n");
        display.append_text("The failed filename is:  ");
        // The sink's own record: a log that failed at start was never named by a command here.
        display.append_text(velk_log_sink().requested_name());
        display.append_text("\n");
    }
    display.append_text("\n");
}

void command_processor::debug_filename_command(const char* argument) {
    mw_display_port& display = *ports_.display;
    const char* message;
    if (argument[0] == '\0') {
        show_debug_status();
        display.append_text("\n");
        display.append_text("You must give a filename to change the debug file.\n");
        display.append_text("\n");
        display.refresh();
        return;
    }
    velk_signal_safe_logfile& sink = velk_log_sink();
    // The old name is copied before close, since the sink's own name may change once it closes or
    // reopens.
    std::string old_name = sink.file_name() != nullptr ? sink.file_name() : "";
    if (sink.is_open()) {
        sink.close();
    }
    // Tries the new file, then the old one again. The message says which of the three outcomes
    // happened.
    if (sink.open(argument)) {
        message = "Debug logfile changed.\n";
    } else if (!old_name.empty()) {
        if (sink.open(old_name.c_str())) {
            message = "Unable to open new logfile, old logfile not changed.\n";
        } else {
            message =
                "Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n";
        }
    } else {
        message = "Unable to open logfile.  Please try again with a different name/path.\n";
    }
    display.append_text("\n");
    display.append_text(message);
    display.append_text("\n");
    display.refresh();
}

void command_processor::colorflash_command(const char* arguments) {
    mw_display_port& display = *ports_.display;
    // Any arguments go to the display's colorflash parser; none shows the syntax.
    if (arguments[0] != '\0') {
        display.parse_colorflash(arguments);
        display.refresh();
        return;
    }
    display.reset_colors();
    const char* lines[] = {
        "\n", "\nSyntax",       "\n//colorflash <startcolor> <endcolor> <duration> [<color> <duration>] ...",
        "\n", "\nFor example:", "\n//colorflash ff0000 ffff00 40 00ff00 40 00ffff 40 0000ff 40 000000 40",
        "\n"};
    for (const char* text : lines) {
        display.append_text(text);
    }
    display.refresh();
}

// "connect [port]" as it always was, and "connect host [port]" for another server.
void command_processor::connect_command(const char* line) {
    if (reconnect_ != nullptr) {
        reconnect_->connect_requested();
    }
    std::string first = command_words::second_word(line);
    // A word of digits alone is the port; anything else names the host (an address has dots).
    bool port_only = first.find_first_not_of("0123456789-+") == std::string::npos;
    if (port_only) {
        session_.link()->connect(first.empty() ? 0 : std::atoi(first.c_str()));
        return;
    }
    std::string port_word = command_words::second_word(command_words::rest_after_first_word(line));
    session_.link()->connect_to(first.c_str(), port_word.empty() ? 0 : std::atoi(port_word.c_str()));
}

void command_processor::menu_connect() {
    if (session_.connected()) {
        output_.begin_output();
        output_.append_output("\nYou are already connected to the server.\n");
    } else {
        // Runs "connect" without echo, as though the player had typed it.
        process_input_line("connect", false);
    }
    ports_.display->refresh();
}

void command_processor::clear_scrollback() {
    ports_.display->clear();
    ports_.channels->clear_tabs();
    // The scrollback's pages lie among live allocations, where the allocator would keep them.
    platform_release_free_memory();
    // The notice comes after both clears, so it is the first thing in the emptied display.
    output_.show_notice("Scrollback cleared.");
}
