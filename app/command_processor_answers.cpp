/*
 * Every local text write goes on to the wrapped display. Between begin_recording and take_lines,
 * the text is also kept in a capped buffer. take_lines splits that buffer at newlines, trims a
 * trailing carriage return and keeps only the lines that say something.
 */
#include "app/command_processor_answers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool says_something(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        // A byte with the high bit set counts, so a line of UTF-8 letters beyond ASCII is kept. A
        // ruler made only of dashes or equals signs has none of these and is dropped.
        return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
    });
}

}  // namespace

void answer_recording_display::begin_recording() {
    recording_ = true;
    recorded_.clear();
}

std::vector<std::string> answer_recording_display::take_lines() {
    recording_ = false;
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= also reads the text after the last newline: "a\nb" gives "a", then "b" with end 3,
    // then start 4 ends the loop. "a\n" adds an empty last line, which is dropped.
    while (start <= recorded_.size()) {
        size_t end = recorded_.find('\n', start);
        if (end == std::string::npos)
            end = recorded_.size();
        std::string line = recorded_.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (says_something(line))
            lines.push_back(std::move(line));
        start = end + 1;
    }
    recorded_.clear();
    return lines;
}

void answer_recording_display::append_text(const char* text) {
    display_.append_text(text);
    if (recording_ && text) {
        // Room is what is left under recorded_limit, so a text crossing the limit is cut to fit.
        // Once the buffer is full, later text is still shown but not kept.
        const size_t room = recorded_limit > recorded_.size() ? recorded_limit - recorded_.size() : 0;
        recorded_.append(text, std::min(room, std::strlen(text)));
    }
}
