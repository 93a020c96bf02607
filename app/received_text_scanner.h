// The in-band control bytes of the game text stream: the bell, the echo off/on commands the server
// sends around password entry, and the telnet marks that end a prompt (GA, EOR). Plain bytes are collected and handed on in pieces of at most 10000 bytes.
// The state survives between messages, so a control sequence split across two messages is understood.
#pragma once

#include <cstddef>

class received_text_sink {
  public:
    virtual ~received_text_sink() = default;
    virtual void text_bytes(const char* bytes, size_t length) = 0;
    virtual void bell() = 0;
    virtual void echo_off() = 0;  // the input line goes into password mode
    virtual void echo_on() = 0;
    // The game marked the text so far as a prompt.
    virtual void prompt_mark() {}
};

class received_text_scanner {
  public:
    static constexpr int STATE_TEXT = 1;
    static constexpr int STATE_COMMAND = 10;
    static constexpr int STATE_OPTION = 11;
    static constexpr size_t BUFFER_SIZE = 10000;

    void process(const unsigned char* bytes, size_t length, received_text_sink& sink);
    void reset() { state_ = STATE_TEXT; }
    int state() const { return state_; }

  private:
    static constexpr unsigned char BELL = 7;
    static const unsigned char* plain_run_end(const unsigned char* p, const unsigned char* end);
    static bool all_plain(const unsigned char* bytes, size_t length);
    void flush(received_text_sink& sink);

    int state_ = STATE_TEXT;
    unsigned char command_ = 0;
    size_t used_ = 0;
    char buffer_[BUFFER_SIZE];
};
