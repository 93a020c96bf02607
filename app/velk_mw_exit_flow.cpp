// Leaving the game the wrong way can strand a character or lose a half-made one: before a disconnect
// or an exit while connected the player is asked, in a dialog chosen by the login state.
#include "app/velk_mw_core.h"
#include "foundation/log.h"

namespace {
// Writes the line only when log_level is above 1, so the dialog handlers below can log their
// actions without repeating the level check.
void log_handler(const char* line) {
    if (log_level > 1) {
        log_printf("%s", line);
    }
}
}  // namespace

// Asks before a disconnect only in the creating and playing login states, choosing
// newbie_disconnect or disconnect; the disconnect itself then waits for dialog_button. In any
// other connected state it disconnects at once, and the display is refreshed on every path.
void velk_mw_core::verify_disconnect() {
    if (!connected()) {
        begin_output();
        append_output("\nYou are not connected to the server.\n");
    } else if (login_state_ == LOGIN_STATE_CREATING || login_state_ == LOGIN_STATE_PLAYING) {
        if (log_level > 1) {
            log_printf("velk_mw::verify_disconnect\n");
        }
        ports_.window->show_dialog(login_state_ == LOGIN_STATE_CREATING ? exit_dialog_kind::newbie_disconnect
                                                                        : exit_dialog_kind::disconnect);
    } else {
        process_input_line("//disconnect", false);
    }
    ports_.display->refresh();
}

void velk_mw_core::verify_program_exit() {
    if (log_level > 1) {
        log_printf("velk_mw::verify_program_exit()\n");
    }
    // Only a connected session in the creating or playing state is asked; otherwise the program
    // shuts down with no dialog.
    if (connected() && login_state_ == LOGIN_STATE_CREATING) {
        if (log_level > 1) {
            log_printf("velk_mw::verify_program_exit() - raising dialog for newbie create mode\n");
        }
        ports_.window->show_dialog(exit_dialog_kind::newbie_quit);
    } else if (connected() && login_state_ == LOGIN_STATE_PLAYING) {
        // Sent before the dialog opens, so the check's reply is already under way while the player
        // decides.
        process_input_line("quit -check", false);
        ports_.window->show_dialog(exit_dialog_kind::pgm_exit);
    } else {
        system_shutdown_handler();
    }
}

// Follows verify_program_exit, except that a playing character gets save_quit and nothing is sent
// before the dialog.
void velk_mw_core::menu_file_save_and_quit() {
    if (log_level > 1) {
        log_printf("velk_mw::menu_file_save_and_quit()\n");
    }
    if (connected() && login_state_ == LOGIN_STATE_CREATING) {
        ports_.window->show_dialog(exit_dialog_kind::newbie_quit);
    } else if (connected() && login_state_ == LOGIN_STATE_PLAYING) {
        ports_.window->show_dialog(exit_dialog_kind::save_quit);
    } else {
        system_shutdown_handler();
    }
}

// Sends the first count entries in order; only the last may be echoed, and only when echo_last is
// set. With count 5 and echo_last true, entries 0 to 3 go unechoed and entry 4 is echoed. The
// caller must keep count within the array.
void velk_mw_core::send_lines(const char* const* lines, int count, bool echo_last) {
    for (int i = 0; i < count; ++i) {
        process_input_line(lines[i], echo_last && i == count - 1);
    }
}

// Acts on the button the player pressed in the dialog named by dialog. A button not tested in that
// case does nothing, so the session stays as it was.
void velk_mw_core::dialog_button(exit_dialog_kind dialog, int button) {
    // Both arrays have the same five entries in the same order and differ only in using "quit -f"
    // or "quit"; callers always send all five.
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
                send_lines(quit_forced, 5, false);
            }
            break;
        case exit_dialog_kind::pgm_exit:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_pgm_exit_dialog::logoff_handler()\n");
                // OK logs the character off with the forced sequence, while NO closes the program
                // without sending any quit.
                send_lines(quit_forced, 5, false);
            } else if (button == DIALOG_BUTTON_NO) {
                log_handler("velk_pgm_exit_dialog::quit_handler()\n");
                system_shutdown_handler();
            }
            break;
        case exit_dialog_kind::newbie_disconnect:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_newbie_disconnect_dialog::disconnect_handler()\n");
                process_input_line("//disconnect", false);
            }
            break;
        case exit_dialog_kind::disconnect:
            if (button == DIALOG_BUTTON_OK) {
                log_handler("velk_disconnect_dialog::logoff_handler()\n");
                // Only the final "quit" is echoed to the player.
                send_lines(quit_plain, 5, true);
            } else if (button == DIALOG_BUTTON_NO) {
                log_handler("velk_disconnect_dialog::disconnect_handler()\n");
                process_input_line("//disconnect", false);
            }
            break;
    }
}
