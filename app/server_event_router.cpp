/*
 * Routes what the game connection reports into the shell's ports. Received bytes go through the
 * scanner, which calls back into this router as its text sink; game text then goes to the line
 * stage, which cuts it into lines for speech and triggers. Key/value pairs are dispatched by key
 * to the login, event, installation id and configuration handlers. Connection progress updates the
 * display, the input line's history and masking, the reconnect schedule and the scripts, and a
 * close or failed start ends in one disconnected report. Speech, scripting, history, reconnect and
 * notices are optional and checked for null at each use.
 */
#include "app/server_event_router.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_words.h"
#include "app/reconnect_schedule.h"
#include "app/command_history_keeper.h"
#include "app/desktop_notices.h"
#include "app/scripting_wiring.h"
#include "foundation/clock.h"
#include "foundation/local_time.h"
#include "foundation/log.h"
#include "foundation/text_util.h"
#include "speech/speech_policy.h"

// The line stage gets the same policy, so the events routed here and the lines it cuts always
// reach one speech policy.
void server_event_router::set_speech(speech_policy* speech) {
    speech_ = speech;
    lines_.set_speech(speech);
}

// The line stage takes the scripting wiring as its trigger target, so received lines reach the
// triggers as well as the events routed from here.
void server_event_router::set_scripting(scripting_wiring* scripting) {
    scripting_ = scripting;
    lines_.set_triggers(scripting);
}

// The new-text marks are cleared first so only this block's text is marked. The scanner calls the
// text, bell, echo and prompt callbacks before process returns, and end_of_block lets the line
// stage finish what the block left. The main display refreshes only if text_bytes ran during this
// block; the channel windows refresh every time.
void server_event_router::text_block(const unsigned char* bytes, size_t length) {
    ports_.display->clear_new_text_mark();
    ports_.channels->clear_new_text_marks();
    // Set by text_bytes during scanning and read once the scanner returns.
    display_received_ = false;
    scanner_.process(bytes, length, *this);
    lines_.end_of_block();
    if (display_received_) {
        ports_.display->refresh_for_new_text();
    }
    ports_.channels->refresh_all();
}

// Called by the scanner inside process(); marks this block as having shown game text.
void server_event_router::text_bytes(const char* bytes, size_t length) {
    lines_.received(bytes, length);
    display_received_ = true;
}

void server_event_router::bell() {
    ports_.window->beep();
    // The beep always sounds; the desktop notice needs a notices target and the character's bell
    // setting too, and carries the current time.
    if (notices_ != nullptr && ports_.settings->notify_on_bell()) {
        notices_->notify("The game rang the bell.", get_time_ms());
    }
}

// Masks the input line and tells speech the input is masked; echo_on undoes both.
void server_event_router::echo_off() {
    ports_.input->set_masked();
    if (speech_ != nullptr) {
        speech_->set_input_masked(true);
    }
}

void server_event_router::echo_on() {
    ports_.input->clear_masked();
    if (speech_ != nullptr) {
        speech_->set_input_masked(false);
    }
}

void server_event_router::command_output(const char* tab_id, const char* text, size_t length) {
    // Null pointers become empty views, and a null text also forces the length to zero so the
    // length is never used without text.
    const std::string_view id(tab_id ? tab_id : "");
    const std::string_view answer(text ? text : "", text ? length : 0);
    if (ports_.tab_output != nullptr) {
        ports_.tab_output->show_tab_output(id, answer);
        // Shown in a panel of its own rather than in the game text, but an answer all the same: read by
        // the review cursor there, and spoken as game text.
        answer_.replace(answer);
        // The lines come from answer_ after replace, so speech hears the answer line by line, then
        // one end_of_lines for the whole answer.
        if (speech_ != nullptr) {
            for (const std::string& line : answer_.lines()) {
                speech_->game_line(line);
            }
            speech_->end_of_lines();
        }
    } else if (log_level >= 1) {
        log_printf("server_event_router::command_output() - no game tabs, output for '%.40s' dropped.\n",
                   std::string(id).c_str());
    }
}

void server_event_router::sound(const char* name) {
    // A null or empty name is dropped before scripts or the player hear of it.
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    // Scripts hear of the game's sounds with the player's sounds off too.
    if (scripting_ != nullptr) {
        scripting_->sound_played(name);
    }
    // The audio setting gates only playback, which comes after the scripts were told.
    if (!ports_.settings->system_audio_enable()) {
        return;
    }
    if (ports_.sound != nullptr) {
        ports_.sound->play(name);
    } else if (log_level > 1) {
        log_printf("velk_mw::process_rx_audio_playout() - no sound player, not playing '%s'.\n", name);
    }
}

void server_event_router::channel_send(const char* channel, const char* text) {
    // Null channel and text become empty strings so every later use can treat them as C strings.
    if (channel == nullptr) {
        channel = "";
    }
    if (text == nullptr) {
        text = "";
    }
    if (speech_ != nullptr) {
        speech_->channel_text(text);  // the message itself: a clock read aloud on every line is noise
    }
    // Speech and scripts both get the text before any timestamp is added below.
    if (scripting_ != nullptr) {
        scripting_->channel_line(channel, text);
    }
    std::string stamped;
    // The clock text is put in brackets before the message; `stamped` owns the new buffer, so
    // `text` stays valid until the function returns.
    if (ports_.settings->channel_timestamps()) {
        char clock[16];
        local_time_of_day_text(int64_t(get_time_ms() / 1000), clock, sizeof clock);
        stamped = std::string("[") + clock + "] " + text;
        text = stamped.c_str();
    }
    // Each message starts on a new line in its channel window.
    ports_.channels->channel_text(channel, "\n");
    ports_.channels->channel_text(channel, text);
    ports_.channels->refresh_all();
    // The main display gets a copy unless the channel window is on and set not to duplicate:
    // window off, or on and duplicating, both copy the message here.
    if (!(ports_.settings->channel_window_enable() && !ports_.settings->channel_window_dupe())) {
        // Players' chat carries tilde colour codes; it must never reach the ANSI parser, which would
        // show "~R" as text and obey escape sequences another player typed.
        ports_.display->append_channel_bytes("\n", 1);
        ports_.display->append_channel_bytes(text, std::strlen(text));
        ports_.display->refresh();
    }
}

void server_event_router::kv_pair(const char* key, const char* value, int value_int) {
    process_rx_kv_pair(key, value);
}

// Matches the whole key exactly; null key or value become empty strings, and an unknown key only
// logs, above log level 1.
void server_event_router::process_rx_kv_pair(const char* key, const char* value) {
    if (key == nullptr) {
        key = "";
    }
    if (value == nullptr) {
        value = "";
    }
    if (std::strcmp(key, "login") == 0) {
        login(value);
    } else if (std::strcmp(key, "event") == 0) {
        process_event(value);
    } else if (std::strcmp(key, "uuid") == 0) {
        ports_.settings->set_uuid(value);
    } else if (std::strcmp(key, "config") == 0) {
        config_cmd_process(value);
    } else if (log_level > 1) {
        log_printf("Warning in velk_mw::process_rx_kv_pair(), no handler for key '%s', value '%s'.\n", key,
                   value);
    }
}

void server_event_router::login(const char* value) {
    // The character's name is the value's first word. With no name the title and character
    // settings stay as they were, but the session still becomes playing and reconnect still hears
    // of the login.
    std::string name = command_words::first_word(value);
    if (!name.empty()) {
        std::string title = "Quorvane - Company " + name;
        ports_.window->set_title(title.c_str());
        ports_.settings->switch_character(name.c_str());
        ports_.settings->set_session_name(name.c_str());
    }
    session_.set_login_state(LOGIN_STATE_PLAYING);
    if (reconnect_ != nullptr) {
        reconnect_->logged_in();
    }
    // Switches the input line to the logged-in history; the history keeper is told only with a
    // name.
    ports_.input->select_history("logged_in");
    if (history_ != nullptr && !name.empty()) {
        history_->logged_in(name);
    }
    // Push-through follows the character's setting, and masking is cleared in case a password
    // prompt left it on.
    ports_.input->set_pushthrough(ports_.settings->cmd_pushthrough());
    ports_.input->clear_masked();
    ports_.window->request_relayout();
    if (scripting_ != nullptr && !name.empty()) {
        scripting_->logged_in(name);
    }
}

void server_event_router::process_event(const char* value) {
    // colorflash is matched with word_equal and the rest after its first word goes to the display;
    // the other events must equal the whole value.
    if (word_equal(value, "colorflash")) {
        if (ports_.settings->colorflash_enable()) {
            ports_.display->parse_colorflash(command_words::rest_after_first_word(value));
        }
    } else if (std::strcmp(value, "newcreate") == 0) {
        session_.set_login_state(LOGIN_STATE_CREATING);
    } else if (std::strcmp(value, "logoff") == 0) {
        // The logged-off state set here is read later by disconnected_report and passed on to the
        // reconnect schedule; the command history is saved at once.
        session_.set_login_state(LOGIN_STATE_LOGGED_OFF);
        if (history_ != nullptr) {
            history_->save_now();
        }
        // The game ends this session on purpose: its close is not a loss to repair.
        if (reconnect_ != nullptr) {
            reconnect_->player_disconnect();
        }
    } else if (log_level > 1) {
        log_printf("Warning in velk_mw::process_tagged_data(), got unhandled event '%s'.\n", value);
    }
}

void server_event_router::config_cmd_process(const char* command) {
    // A null or empty command logs and does nothing.
    if (command == nullptr || command[0] == '\0') {
        if (log_level > 1) {
            log_printf("Warning in velk_mw::config_cmd_process() - got null string?\n");
        }
        return;
    }
    // main_window and input_window share one path, and the flag picks the window: "input_window
    // flash" flashes the input line. An empty argument is ignored without a log; any other
    // argument logs.
    bool main_window = word_equal(command, "main_window");
    if (main_window || word_equal(command, "input_window")) {
        const char* argument = command_words::rest_after_first_word(command);
        if (argument[0] == '\0') {
            return;
        }
        if (word_equal(argument, "flash")) {
            if (main_window) {
                ports_.display->flash();
            } else {
                ports_.input->flash();
            }
        } else if (log_level > 1) {
            log_printf(main_window ? "Error in velk_mw::parse_cmd_main_display(), bad command '%s'.\n"
                                   : "Error in velk_mw::parse_cmd_input_window(), bad command '%s'.\n",
                       argument);
        }
        return;
    }
    if (log_level > 1) {
        log_printf("Warning in velk_mw::config_cmd_process() - got unknown command '%s'.\n", command);
    }
}

// A new attempt clears the failure flag so an earlier failure cannot shape this attempt's close
// message.
void server_event_router::connection_starting() {
    attempt_failed_ = false;
    output_.begin_output();
    ports_.display->append_text("\n");
    ports_.display->append_text("Connecting to server...\n");
    ports_.display->refresh();
}

void server_event_router::connection_status(int code) {
    // Every status resets the scanner and the line stage, so nothing half-read from before carries
    // into the new connection.
    scanner_.reset();
    lines_.reset();
    // This text is only for the log; any code but the three known ones reads "unknown status".
    const char* what = code == CONNECT_STATUS_FAILED          ? "connect status failed\n"
                       : code == CONNECT_STATUS_TRANSPORT_UP  ? "connect status success\n"
                       : code == CONNECT_STATUS_AUTHENTICATED ? "connect status auth success\n"
                                                              : "unknown status\n";
    if (log_level >= 2) {
        log_printf("velk_mw::socket_update_start_connection_status() got status %d - %s", code, what);
    }
    if (code == CONNECT_STATUS_FAILED) {
        // Kept for connection_closed, which then names the target instead of saying the connection
        // closed.
        attempt_failed_ = true;
        output_.begin_output();
        ports_.display->append_text("Unable to connect to remote server.\n");
        ports_.display->append_text("Please check your network connection.\n");
        ports_.display->refresh();
    } else if (code == CONNECT_STATUS_AUTHENTICATED) {
        // Only authentication tells reconnect and scripts; the transport coming up alone does no
        // more than the resets and the log.
        if (reconnect_ != nullptr) {
            reconnect_->authenticated();
        }
        ports_.input->select_history("connected");
        ports_.display->refresh();
        ports_.window->set_status_text("connected");
        if (scripting_ != nullptr) {
            scripting_->connected();
        }
    }
}

void server_event_router::connection_closed(const char* message) {
    // While the session still counts as connected, the link is asked to close and this call
    // reports nothing.
    if (session_.connected()) {
        session_.link()->close_connection();
        return;
    }
    if (attempt_failed_) {
        // It never opened: say where it could not go rather than that it closed.
        attempt_failed_ = false;
        // The target is split at its last colon: "gate:7000" gives host "gate" and port "7000".
        // With no colon the whole target is the host and the port is empty; an empty target gives
        // the general message.
        const char* target = session_.link() != nullptr ? session_.link()->last_target() : "";
        std::string host = target;
        std::string port;
        if (size_t colon = host.rfind(':'); colon != std::string::npos) {
            port = host.substr(colon + 1);
            host.resize(colon);
        }
        std::string text = host.empty() ? std::string("Unable to connect to the server.")
                                        : "Unable to connect to " + host + " port " + port + ".";
        disconnected_report(text.c_str());
        return;
    }
    // A null message gets the default close text.
    disconnected_report(message ? message : "Connection to server closed.\n");
}

void server_event_router::connection_start_failed(const char* message) {
    disconnected_report(message);
}

void server_event_router::disconnected_report(const char* message) {
    // Read before the state is set to none below, so the reconnect schedule learns whether the
    // game logged the player off.
    const bool logged_off = session_.login_state() == LOGIN_STATE_LOGGED_OFF;
    ports_.window->set_status_text("disconnected");
    session_.set_login_state(LOGIN_STATE_NONE);
    lines_.reset();
    // The kept answer is cleared so the review cursor cannot read a previous session's output.
    answer_.clear();
    ports_.window->set_title("Quorvane");
    if (scripting_ != nullptr) {
        scripting_->disconnected();
    }
    if (history_ != nullptr) {
        history_->save_now();
    }
    // Logged out: the history that starts with "connect", no push-through, no password mode.
    ports_.input->select_history("disconnected");
    ports_.input->set_pushthrough(false);
    ports_.input->clear_masked();
    output_.white("\n");
    output_.white("\n");
    output_.white(message);
    output_.white("\n");
    output_.white("\n");
    output_.white("To log in again, type '");
    output_.bright("connect");
    output_.white("' or use the ");
    output_.bright("File / Connect");
    output_.white(" menu option.\n");
    output_.white("\n");
    // connection_lost decides whether to retry, and only then is the retry line printed, its delay
    // and attempt read after that decision. The target is cut to 255 characters so the line fits
    // its 400-byte buffer; an empty target reads as "the server".
    if (reconnect_ != nullptr && reconnect_->connection_lost(get_time_ms(), logged_off)) {
        const char* target = session_.link() != nullptr ? session_.link()->last_target() : "";
        char line[400];
        std::snprintf(line, sizeof line, "Reconnecting to %.255s in %d seconds (attempt %d); type //disconnect to stop.\n",
                      target[0] != '\0' ? target : "the server", reconnect_->delay_s(), reconnect_->attempt());
        output_.white(line);
    }
    ports_.display->refresh();
    // Runs last, after the report is on screen and the display refreshed.
    if (disconnect_clear_)
        disconnect_clear_();
}

void server_event_router::keepalive_warning(const char* text) {
    // Shown at the bottom in reset colours on a fresh line, like the connection messages.
    output_.begin_output();
    ports_.display->append_text("\n");
    ports_.display->append_text(text);
    ports_.display->append_text("\n");
    ports_.display->refresh();
}

// The installation id the settings keep, set from the server's "uuid" pair.
const char* server_event_router::client_uuid() {
    return ports_.settings->uuid();
}
