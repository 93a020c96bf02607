#include "app/received_text_scanner.h"

namespace {
constexpr unsigned char IAC = 255;
constexpr unsigned char BELL = 7;
constexpr unsigned char OPTION_ECHO = 1;
constexpr unsigned char CMD_WILL = 251;
constexpr unsigned char CMD_DONT = 254;
constexpr unsigned char CMD_DO = 253;
}  // namespace

void received_text_scanner::flush(received_text_sink& sink) {
    if (used_ > 0) {
        sink.text_bytes(buffer_, used_);
        used_ = 0;
    }
}

void received_text_scanner::process(const unsigned char* bytes, size_t length, received_text_sink& sink) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = bytes[i];
        switch (state_) {
            case STATE_COMMAND:
                if (byte >= CMD_WILL && byte <= CMD_DONT) {
                    command_ = byte;
                    state_ = STATE_OPTION;
                } else {
                    state_ = STATE_TEXT;
                }
                break;
            case STATE_OPTION:
                if (byte == OPTION_ECHO) {
                    flush(sink);
                    if (command_ == CMD_DONT) {
                        sink.echo_off();
                    } else if (command_ == CMD_DO) {
                        sink.echo_on();
                    }
                }
                state_ = STATE_TEXT;
                break;
            default:
                if (byte == IAC) {
                    flush(sink);
                    state_ = STATE_COMMAND;
                } else if (byte == BELL) {
                    sink.bell();
                } else if (byte != 0) {
                    buffer_[used_++] = static_cast<char>(byte);
                    if (used_ > BUFFER_SIZE - 1) {
                        flush(sink);
                    }
                }
                break;
        }
    }
    flush(sink);
}
