// Received game text cut into lines once. Each block's lines are handed, in order, to the triggers,
// the main display, speech (what the triggers let through, as the display shows it) and Tab
// completion. One unfinished line is held, with how much of it the display and speech have had: the
// display gets it at the end of its block (a prompt must show at once), speech and the prompt triggers
// once it has waited a few window ticks still unfinished (a line split between two blocks is spoken
// whole), or at once when the game marks it as a prompt.
// With triggers, a pass through them stops after pass_time (a large block would otherwise hold the
// user-interface thread past the window tick); the rest waits as a backlog, taken on in the next
// passes, and text arriving meanwhile queues behind it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class mw_display_port;
class speech_policy;

// What the stage asks of the character's triggers.
class received_line_triggers {
  public:
    virtual ~received_line_triggers() = default;
    // Triggers exist: every line goes through them one by one.
    virtual bool triggers_active() const = 0;
    // A complete line (without its line end and carriage return). False when a trigger gagged it.
    // When `unshown` (none of it is on the display yet) and highlights apply, `coloured` gets the
    // line with their colour codes; otherwise it is left empty and the line shows as it came.
    virtual bool line_through_triggers(std::string_view line, bool unshown, std::string* coloured) = 0;
    // Lines that passed without triggers, raw and ending in line feeds; `start` is the first one's
    // beginning held from earlier blocks. Only their words are wanted (Tab completion).
    virtual void lines_passed(std::string_view start, std::string_view lines) = 0;
    // A prompt (raw, without a carriage return): the unfinished line after a quiet time, or when the
    // game marked it; asked whether or not triggers are active. Each prompt once; it is on the
    // display already.
    virtual void prompt_through_triggers(std::string_view prompt) {}
};

class received_line_stage {
  public:
    // Window ticks an unfinished line waits before it is spoken as it is.
    static constexpr int ticks_before_speaking = 3;
    // The triggers' time in one pass (the window tick is 20 ms), and the lines between looks at the
    // clock (a look costs about what a line with few triggers does).
    static constexpr std::chrono::milliseconds pass_time{8};
    static constexpr int lines_between_looks = 32;

    explicit received_line_stage(mw_display_port& display) : display_(display) {}

    void set_triggers(received_line_triggers* triggers) { triggers_ = triggers; }
    void set_speech(speech_policy* speech) { speech_ = speech; }

    // Game text as the received-text scanner hands it on, in pieces of any size.
    void received(const char* bytes, size_t length);
    // The block ended: the unfinished line received so far is shown.
    void end_of_block();
    // One window tick: an unfinished line that waited long enough is spoken and is a prompt to the
    // triggers.
    void tick();
    // The game marked the unfinished line as a prompt: the triggers see it now.
    void prompt_mark();
    // A new connection, or none: the unfinished line is forgotten.
    void reset();

    bool holds_unfinished_line() const { return !line_.empty(); }

    // Received text the triggers have not had yet.
    bool has_backlog() const { return !backlog_.empty(); }
    // One more pass over the backlog (the window runs these when idle, and at every tick).
    void continue_backlog();
    // Told when a backlog forms, so that the next pass is not left to the next tick.
    void set_backlog_listener(std::function<void()> listener) { backlog_listener_ = std::move(listener); }
    // A pass's time other than pass_time: for tests (none: lines_between_looks lines a pass).
    void set_pass_time(std::chrono::nanoseconds time) { pass_time_ = time; }
    // The window's pass begins: the triggers' work of all the blocks it reads, and of the backlog it
    // continues, shares one pass_time.
    void begin_pass() { spent_in_pass_ = std::chrono::nanoseconds::zero(); }

  private:
    bool speaking() const;
    // The fast way, with no trigger: complete lines reach the display in one piece where they lie.
    void pass_whole(const char* bytes, size_t length);
    // Every line through the triggers, until the pass's time is up; the bytes not taken.
    size_t pass_through_triggers(const char* bytes, size_t length);
    // `rest` waits, ahead of what came meanwhile; the listener hears of a `fresh` backlog.
    void keep_backlog(std::string_view rest, bool fresh);
    // line_ is complete (`line_end`: it ended in a line feed, otherwise it grew too long).
    void end_line(bool line_end);
    // No trigger: the bytes after the last line feed are held.
    void hold(const char* bytes, size_t length);
    void forget_line();
    // The unfinished line, once, to the prompt triggers.
    void prompt();

    mw_display_port& display_;
    received_line_triggers* triggers_ = nullptr;
    speech_policy* speech_ = nullptr;

    std::string line_;     // the received bytes after the last line feed
    size_t shown_ = 0;     // of them, on the display already
    size_t spoken_ = 0;    // of them, spoken already
    size_t prompted_ = 0;  // of them, seen by the prompt triggers (all of it, or none)
    int waited_ticks_ = 0;

    std::string backlog_;
    bool block_ended_in_backlog_ = false;  // end_of_block() came while a backlog waited
    std::function<void()> backlog_listener_;
    std::chrono::nanoseconds pass_time_ = pass_time;
    std::chrono::nanoseconds spent_in_pass_{0};

    // What one piece's lines show, and the parts of speak_ to be spoken (reused between pieces).
    std::string shown_text_;
    std::string speak_;
    std::vector<std::pair<size_t, size_t>> speak_lines_;
};
