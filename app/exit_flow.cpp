/*
 * Routes each request to disconnect or exit by connection and login state: creating a character or
 * playing raises one of the exit dialogs, and any other state acts at once. The dialogs' answers
 * come back through dialog_button, which starts the shutdown countdown, sends "//disconnect", or
 * sends log-off lines through log_off. A log-off that is to end the program sets
 * quit_after_logoff_ and a deadline, and shutdown_tick, called once per window tick, requests the
 * countdown when the connection closes or the deadline passes. It then hands the countdown's exit
 * steps to the window. reconnect_ is told before each close the player chose.
 */
#include "app/exit_flow.h"

#include "app/command_processor.h"
#include "app/reconnect_schedule.h"
#include "foundation/clock.h"
#include "foundation/log.h"

namespace {
// Traces the dialog handlers only above log level 1, the same gate as the other traces here.
void log_handler(const char* line) {
    if (log_level > 1) {
        log_printf("%s", line);
    }
}
}  // namespace

// Not connected prints a notice; creating or playing asks first; a connection in any other login
// state is dropped at once. The display is refreshed in every case so that the notice or the echo
// shows.
void exit_flow::verify_disconnect() {
    int login_state = session_.login_state();
    if (!session_.connected()) {
        output_.begin_output();
        output_.append_output("\nYou are not connected to the server.\n");
    } else if (login_state == LOGIN_STATE_CREATING || login_state == LOGIN_STATE_PLAYING) {
        if (log_level > 1) {
            log_printf("velk_mw::verify_disconnect\n");
        }
        // A half-made character gets the dialog whose OK only disconnects; a playing one gets the
        // dialog that can log off first.
        window_.show_dialog(login_state == LOGIN_STATE_CREATING ? exit_dialog_kind::newbie_disconnect
                                                                : exit_dialog_kind::disconnect);
    } else {
        commands_.process_input_line("//disconnect", false);
    }
    display_.refresh();
}

void exit_flow::verify_program_exit() {
    if (log_level > 1) {
        log_printf("velk_mw::verify_program_exit()\n");
    }
    if (session_.connected() && session_.login_state() == LOGIN_STATE_CREATING) {
        if (log_level > 1) {
            log_printf("velk_mw::verify_program_exit() - raising dialog for newbie create mode\n");
        }
        window_.show_dialog(exit_dialog_kind::newbie_quit);
    } else if (session_.connected() && session_.playing()) {
        commands_.process_input_line("quit -check", false);
        window_.show_dialog(exit_dialog_kind::pgm_exit);
    } else {
        // Reached when not connected, or connected in a state that is neither creating nor
        // playing: the countdown starts with no question.
        system_shutdown_handler();
    }
}

void exit_flow::menu_file_save_and_quit() {
    if (log_level > 1) {
        log_printf("velk_mw::menu_file_save_and_quit()\n");
    }
    if (session_.connected() && session_.login_state() == LOGIN_STATE_CREATING) {
        window_.show_dialog(exit_dialog_kind::newbie_quit);
    } else if (session_.connected() && session_.playing()) {
        window_.show_dialog(exit_dialog_kind::save_quit);
    } else {
        system_shutdown_handler();
    }
}

void exit_flow::system_shutdown_handler() {
    if (reconnect_ != nullptr) {
        reconnect_->player_disconnect();
    }
    // Clearing this stops shutdown_tick from requesting the countdown a second time after a
    // waited-for log-off.
    quit_after_logoff_ = false;
    shutdown_.request();
}

void exit_flow::shutdown_tick() {
    // Waits only while a quitting log-off is pending and the countdown has not yet been requested.
    if (quit_after_logoff_ && !shutdown_.pending()) {
        const bool closed = session_.link() == nullptr || !session_.link()->has_socket();
        // No link, or a link without a socket, counts as closed. Example: a log-off at 5000 ms
        // sets the deadline to 15000; if the socket is still open at a tick at 15000 ms, the
        // warning is logged and the program exits anyway.
        if (closed || get_time_ms() >= logoff_deadline_ms_) {
            if (!closed && log_level > 0) {
                log_printf(
                    "Warning in exit_flow::shutdown_tick() - the game did not close the connection "
                    "within %d seconds of the log-off; exiting anyway.\n",
                    LOGOFF_WAIT_MS / 1000);
            }
            system_shutdown_handler();
        }
    }
    // Runs on every tick, whether or not a log-off is waiting, so an exit requested directly also
    // counts down.
    switch (shutdown_.tick()) {
        case shutdown_countdown::step::forced_exit:
            window_.forced_exit();
            break;
        case shutdown_countdown::step::orderly_exit:
            window_.orderly_exit();
            break;
        default:
            break;
    }
}

// Only the last line can be echoed, and only with echo_last; the others are sent silently.
void exit_flow::send_lines(const char* const* lines, int count, bool echo_last) {
    for (int i = 0; i < count; ++i) {
        commands_.process_input_line(lines[i], echo_last && i == count - 1);
    }
}

void exit_flow::log_off(const char* const* lines, bool echo_last, bool then_quit) {
    // The player asked for this close: it is not a lost connection to bring back.
    if (reconnect_ != nullptr) {
        reconnect_->player_disconnect();
    }
    // Each table passed in must hold at least five lines: the count is fixed at five.
    send_lines(lines, 5, echo_last);
    // When the connection is already gone, there is nothing to wait for, so the countdown starts
    // at once.
    if (then_quit && session_.connected()) {
        quit_after_logoff_ = true;
        logoff_deadline_ms_ = get_time_ms() + LOGOFF_WAIT_MS;
    } else if (then_quit) {
        system_shutdown_handler();
    }
}

// CANCEL never arrives here. Each kind acts on OK and some also on NO; any other button value does
// nothing.
void exit_flow::dialog_button(exit_dialog_kind dialog, int button) {
    // Save-and-quit and program exit send the first table and then end the program. Disconnect
    // sends the second, echoing its last line, and keeps the program running.
    static const char* const quit_forced[] = {"", "recall", "quit -f", "recall", "quit -f"};
    static const char* const quit_plain[] = {"", "recall", "quit", "recall", "quit"};
    switch (dialog) {
        case exit_dialog_kind::newbie_quit:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_newbie_quit_dialog::quit_handler()\n");
                system_shutdown_handler();
            }
            break;
        case exit_dialog_kind::save_quit:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_save_quit_dialog::logoff_handler()\n");
                log_off(quit_forced, false, true);
            }
            break;
        case exit_dialog_kind::pgm_exit:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_pgm_exit_dialog::logoff_handler()\n");
                log_off(quit_forced, false, true);
            } else if (button == DIALOG_BUTTON_NO) {
                log_handler("velk_pgm_exit_dialog::quit_handler()\n");
                // NO exits without logging the character off.
                system_shutdown_handler();
            }
            break;
        case exit_dialog_kind::newbie_disconnect:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_newbie_disconnect_dialog::disconnect_handler()\n");
                commands_.process_input_line("//disconnect", false);
            }
            break;
        case exit_dialog_kind::disconnect:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_disconnect_dialog::logoff_handler()\n");
                log_off(quit_plain, true, false);
            } else if (button == DIALOG_BUTTON_NO) {
                log_handler("velk_disconnect_dialog::disconnect_handler()\n");
                // NO drops the connection without sending the log-off lines.
                commands_.process_input_line("//disconnect", false);
            }
            break;
    }
}
