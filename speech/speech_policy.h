#pragma once
// What the client says aloud, and when. The user-interface thread hands it everything that appears
// in the text windows, by kind; it keeps the lines the player wants spoken, strips their colour
// notation, makes them safe to speak and hands them to a speech_output with their speech_kind (game
// text, channel lines, notices and the command's echo, alerts; a key's answer and the switch's words
// are general), which chooses the voice. Off until the settings turn it on.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "speech/speech_output.h"
#include "speech/speech_settings.h"
#include "speech/speech_text.h"

class speech_policy {
  public:
    // Longest line spoken, in bytes; the rest of a longer line is left to the review cursor.
    static constexpr size_t line_limit = 1000;
    // Said for a picture drawn in characters (a banner) rather than its lines.
    static constexpr const char* drawing_word = "Picture.";

    explicit speech_policy(speech_output& output);

    // Applies new settings: turning speech on (again) connects the output, turning it off silences it.
    // `switch_words`, when the switch changes, are said as speech starts or as its last words before
    // it stops ("Speech on", "Speech off" when the player pressed the switch; nothing at start-up).
    void set_settings(const speech_settings& settings, std::string_view switch_words = {});
    const speech_settings& settings() const { return settings_; }

    // Whether received game lines are wanted now (speech on, game text spoken).
    bool wants_game_lines() const { return settings_.enabled && settings_.speak_game_text; }
    // One received line as the main display shows it (ANSI sequences included, no line end). The
    // lines handed since the last end_of_lines() are spoken then, in order; each one's text must
    // stay where it is until then.
    void game_line(std::string_view line);
    // The lines of a received piece are all handed. In a flood only the newest that may wait are
    // made speakable, and the older ones counted for the skip line, except the first lines of the
    // answer to the player's last command, which are always spoken.
    void end_of_lines();
    // Text whose lines are all whole (the last one may lack its line end), such as an answer shown in
    // a panel of its own: spoken as game text.
    void game_text(std::string_view text);
    // One channel message (tilde colour codes), spoken line by line.
    void channel_text(std::string_view text);
    // A line the client itself shows (connection state, its own commands' answers).
    void client_notice(std::string_view text);
    // The player pressed Enter on a command: silences what is being spoken unless that is turned
    // off. Call it before the command's echo.
    void command_entered();
    // The echo of the player's command in the main display. Never spoken while the input line is
    // masked: what is typed then is a password.
    void command_echo(std::string_view command);
    // A change in the game half (where the ship is, what the player controls), spoken with the game
    // text and under its switch.
    void game_change(std::string_view text);
    // What the player asked to hear with a key: spoken whatever the kinds' switches say, at once,
    // silencing what was being spoken; in `kind`'s voice (a sample of a kind's new voice).
    void on_request(std::string_view text, speech_kind kind = speech_kind::general);
    // Speech that must be heard now (a trigger's or a script's urgent line): cuts into what is being
    // spoken, goes ahead of what waits and is never dropped for a flood. Under the main switch only.
    // Spoken in the game text's voice: it is about the game.
    void urgent(std::string_view text);
    // A threshold of the game crossed (fuel low, arrival, a ship in range): urgent, under the alerts'
    // switch, in the alerts' voice.
    void alert(std::string_view text);
    // The server turned the echo off (password entry) or on again.
    void set_input_masked(bool masked) { input_masked_ = masked; }

  private:
    void speak(std::string_view raw, speech_priority priority, speech_kind kind);
    void say_urgently(std::string_view text, speech_kind kind);
    // A received line (ANSI notation) in its spoken form.
    void speak_game_line(std::string_view raw, speech_priority priority);
    void speak_lines(std::vector<std::string>& lines, size_t already_dropped);
    // The first lines of batch_ that belong to the head of an answer, spoken as such: how many.
    size_t speak_answer_head();

    speech_output& output_;
    speech_settings settings_;
    speech_line_splitter game_lines_;  // one game line at a time: its notation removed
    speech_line_splitter channel_lines_;
    std::vector<std::string> completed_;
    std::vector<std::string_view> batch_;  // game lines handed since the last end_of_lines()
    // Lines with text of the answer to the player's command still to be spoken whatever follows.
    size_t answer_lines_left_ = 0;
    bool in_drawing_ = false;  // the last game line said was part of a picture
    bool input_masked_ = false;
};
