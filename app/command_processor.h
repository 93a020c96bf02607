// Every line the player enters (the input line's Enter, the number pad, menu items and dialog buttons
// that act as typed lines): echoed when local echo is on, the client's own "//" commands handled here
// with their screens, any other line sent to the server while connected, and a few bare words
// ("connect", "quit") understood while disconnected.
#pragma once

#include <functional>
#include <string>

#include "app/client_screens.h"
#include "app/client_session.h"
#include "app/shell_output.h"
#include "app/shell_ports.h"

class answer_recording_display;
class exit_flow;
class game_connection_events;
class reconnect_schedule;
class speech_policy;
class scripting_wiring;

class command_processor {
  public:
    // connection_reports: where a disconnect without a socket is reported (the server-event router).
    command_processor(client_session& session, shell_output& output, const velk_mw_ports& ports,
                      exit_flow& exits, game_connection_events& connection_reports);

    void process_input_line(const char* line, bool echo);
    // Number-pad walking: codes 1 to 11 are the eight directions, scan, down and up.
    bool keypad_walk(int code, bool repeating);
    void menu_connect();
    void clear_scrollback();
    client_screens& screens() { return screens_; }
    // Told of the player's own "connect" and "//disconnect" (null: nothing to tell).
    void set_reconnect(reconnect_schedule* reconnect) { reconnect_ = reconnect; }
    // Told of every Enter and of the echo (null: no speech).
    void set_speech(speech_policy* speech) { speech_ = speech; }
    // The scripting words and the aliases of typed lines (null: lines go out as typed).
    void set_scripting(scripting_wiring* scripting) { scripting_ = scripting; }
    // The display that keeps a copy of what the client's own commands write, for speech (null: their
    // answers are shown and not spoken).
    void set_answers(answer_recording_display* answers) { answers_ = answers; }
    // Runs `show` (one of the client's own commands or screens) and speaks what it wrote, line by
    // line, as notices when it answers true; its result is returned.
    bool speak_answer(const std::function<bool()>& show);

  private:
    void echo_line(const char* line);
    bool dispatch_client_command(const char* line);
    void show_debug_status();
    void show_scripting_help();
    void debug_level_command(const char* argument);
    void debug_filename_command(const char* argument);
    void colorflash_command(const char* argument);
    void connect_command(const char* line);

    client_session& session_;
    shell_output& output_;
    velk_mw_ports ports_;
    exit_flow& exits_;
    game_connection_events& connection_reports_;
    client_screens screens_;
    reconnect_schedule* reconnect_ = nullptr;
    speech_policy* speech_ = nullptr;
    scripting_wiring* scripting_ = nullptr;
    answer_recording_display* answers_ = nullptr;
};
