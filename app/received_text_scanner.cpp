#include "app/received_text_scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/velk_byte_scan.h"

namespace {
constexpr unsigned char IAC = 255;
constexpr unsigned char OPTION_ECHO = 1;
constexpr unsigned char CMD_WILL = 251;
constexpr unsigned char CMD_DONT = 254;
constexpr unsigned char CMD_DO = 253;
constexpr unsigned char CMD_GA = 249;   // go ahead: a prompt ends here
constexpr unsigned char CMD_EOR = 239;  // end of record: the same, for games that negotiated it
}  // namespace

void received_text_scanner::flush(received_text_sink& sink) {
    if (used_ > 0) {
        sink.text_bytes(buffer_, used_);
        used_ = 0;
    }
}

// The first byte in [p, end) that is not plain text: 0 (dropped), BELL or IAC. Eight bytes at a time:
// game text is almost all plain, and a burst carries megabytes of it.
const unsigned char* received_text_scanner::plain_run_end(const unsigned char* p, const unsigned char* end) {
    return velk_byte_scan::find_flagged(p, p, end, [](uint64_t x) {
        using velk_byte_scan::highs;
        using velk_byte_scan::ones;
        auto zero_byte = [](uint64_t v) { return (v - ones) & ~v & highs; };
        return zero_byte(x) | zero_byte(x ^ (ones * BELL)) | zero_byte(~x);
    });
}

bool received_text_scanner::all_plain(const unsigned char* bytes, size_t length) {
    return std::memchr(bytes, 0, length) == nullptr && std::memchr(bytes, BELL, length) == nullptr &&
           std::memchr(bytes, IAC, length) == nullptr;
}

void received_text_scanner::process(const unsigned char* bytes, size_t length, received_text_sink& sink) {
    // A burst's packets are plain text from end to end: they go on from where they lie, in the pieces
    // the buffer would have given, without being copied into it. (Each call ends with the buffer
    // flushed, so nothing collected earlier comes first.)
    if (state_ == STATE_TEXT && used_ == 0 && all_plain(bytes, length)) {
        for (size_t at = 0; at < length; at += BUFFER_SIZE) {
            sink.text_bytes(reinterpret_cast<const char*>(bytes) + at, std::min(BUFFER_SIZE, length - at));
        }
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        if (state_ == STATE_TEXT) {
            // Plain bytes up to the next control byte go into the buffer in pieces.
            const size_t run_end = size_t(plain_run_end(bytes + i, bytes + length) - bytes);
            while (i < run_end) {
                const size_t take = std::min(run_end - i, BUFFER_SIZE - used_);
                std::memcpy(buffer_ + used_, bytes + i, take);
                used_ += take;
                i += take;
                if (used_ == BUFFER_SIZE)
                    flush(sink);
            }
            if (i == length)
                break;
        }
        unsigned char byte = bytes[i];
        switch (state_) {
            case STATE_COMMAND:
                if (byte >= CMD_WILL && byte <= CMD_DONT) {
                    command_ = byte;
                    state_ = STATE_OPTION;
                } else if (byte == CMD_GA || byte == CMD_EOR) {
                    flush(sink);
                    sink.prompt_mark();
                    state_ = STATE_TEXT;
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
