#pragma once
// The speech server's side of SSIP, the line protocol of speech-dispatcher, read from untrusted bytes.
// No I/O: ssip_reply_parser is fed what the socket gave and hands back whole replies.
//
// A reply is one or more lines "NNN-text" (data) ending in one line "NNN text" (the last), every line
// ending in CR LF (a bare LF is taken too) and every line of a reply carrying the same three-digit
// code. Codes 2xx are success, 3xx, 4xx and 5xx refusals, 7xx events the server sends on its own (a
// message began, ended, was cancelled), between replies.
//
// Limits, past which the stream counts as malformed and the parser stops for good:
//   ssip_max_line_bytes   one line, its code and line end included
//   ssip_max_reply_lines  lines of one reply (espeak-ng lists about 13,400 voices, one a line)
//   ssip_max_reply_bytes  bytes of one reply
//   ssip_max_voices       names ssip_voice_names takes from one voice list

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t ssip_max_line_bytes = 4096;
constexpr size_t ssip_max_reply_lines = 100000;
constexpr size_t ssip_max_reply_bytes = 8 * 1024 * 1024;
constexpr size_t ssip_max_voices = 100000;

struct ssip_reply {
    int code = 0;
    std::vector<std::string> data;  // the texts of the "NNN-" lines, in order
    std::string text;               // the text of the last line

    bool ok() const { return code >= 200 && code < 300; }
    bool event() const { return code >= 700 && code < 800; }
    // "NNN text" for messages to the player and the log.
    std::string summary() const;
};

class ssip_reply_parser {
  public:
    // Takes the next bytes of the stream. False once the stream is malformed; error() says how, and
    // every later call is ignored (the connection is of no further use).
    bool feed(std::string_view bytes);
    // The oldest whole reply not yet taken; false when there is none.
    bool next(ssip_reply* out);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    bool take_line(std::string_view line);
    bool fail(std::string why, std::string_view sample);

    std::string partial_;  // the start of a line whose end has not come yet
    ssip_reply current_;
    bool in_reply_ = false;
    size_t current_bytes_ = 0;
    std::deque<ssip_reply> done_;
    std::string error_;
};

// The voice names of a LIST SYNTHESIS_VOICES reply: each data line is "name TAB language TAB
// variant"; the name is taken. Names that are empty or hold control characters are left out, and
// at most ssip_max_voices are taken.
std::vector<std::string> ssip_voice_names(const ssip_reply& reply);

// The bytes that send `text` after SPEAK: its lines joined by CR LF, a dot doubled at the start of
// a line (so no line of the text reads as the end), then the lone dot that ends the message.
std::string ssip_message_body(std::string_view text);
