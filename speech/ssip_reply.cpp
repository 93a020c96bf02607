/*
 * Parses the speech server's reply stream chunk by chunk. feed splits the bytes on LF, keeps an
 * unfinished line in partial_ and gives each whole line to take_line, which builds current_ until
 * the reply's last line and then queues it in done_ for next to hand out in order. Any malformed
 * or oversized input goes through fail, which keeps only the first reason, frees the buffered line
 * and leaves the parser failed, so every later feed returns false. The voice list reply is turned
 * into names here, and a text into the dotted body sent after SPEAK.
 */
#include "speech/ssip_reply.h"

#include <algorithm>
#include <cstring>

namespace {

// A short, printable piece of what the server sent, for the error line.
std::string printable_sample(std::string_view bytes) {
    // At most 40 bytes are shown, with control bytes as '?' and "..." when more was sent.
    constexpr size_t longest = 40;
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < longest; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += c < 0x20 || c == 0x7f ? '?' : char(c);
    }
    if (bytes.size() > longest)
        out += "...";
    return out;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool has_control(std::string_view text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return true;
    }
    return false;
}

}  // namespace

std::string ssip_reply::summary() const {
    return std::to_string(code) + " " + text;
}

bool ssip_reply_parser::fail(std::string why, std::string_view sample) {
    if (error_.empty()) {
        error_ = std::move(why);
        // A reason that ends in ':' gets the quoted sample even when the sample is empty, so the
        // line never ends on the colon.
        if (!sample.empty() || error_.back() == ':')
            error_ += " \"" + printable_sample(sample) + "\"";
    }
    // The buffer is released, not only emptied, since a failed parser never takes bytes again.
    partial_.clear();
    partial_.shrink_to_fit();
    current_ = ssip_reply{};
    return false;
}

bool ssip_reply_parser::feed(std::string_view bytes) {
    if (failed())
        return false;
    while (!bytes.empty()) {
        const char* end = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        if (end == nullptr) {
            // Bytes with no LF are checked against the line limit before they are kept; the sample
            // is the stored start of the line, or these bytes when nothing was stored yet.
            if (partial_.size() + bytes.size() > ssip_max_line_bytes)
                return fail("the speech server sent a line longer than " +
                                std::to_string(ssip_max_line_bytes) + " bytes:",
                            partial_.empty() ? bytes : std::string_view(partial_));
            partial_.append(bytes);
            return true;
        }
        size_t length = size_t(end - bytes.data());
        std::string_view line;
        // A line wholly inside this chunk is read in place; only a line split across chunks is
        // copied into partial_.
        if (partial_.empty()) {
            line = bytes.substr(0, length);
        } else {
            partial_.append(bytes.substr(0, length));
            line = partial_;
        }
        bytes.remove_prefix(length + 1);
        // The +1 counts the LF: with the limit of 4096, a line of 4095 bytes before its LF passes
        // and one of 4096 fails.
        if (line.size() + 1 > ssip_max_line_bytes)
            return fail("the speech server sent a line longer than " + std::to_string(ssip_max_line_bytes) +
                            " bytes:",
                        line);
        if (!take_line(line))
            return false;
        // Cleared only after take_line, because line may point into partial_.
        partial_.clear();
    }
    return true;
}

bool ssip_reply_parser::take_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    bool digits = line.size() >= 3 && is_digit(line[0]) && is_digit(line[1]) && is_digit(line[2]);
    bool bare_code = digits && line.size() == 3;  // a last line without text
    // A reply line is three digits followed by '-' or ' ', or three digits alone.
    if (!bare_code && !(digits && line.size() >= 4 && (line[3] == '-' || line[3] == ' ')))
        return fail("the speech server sent a line that is not a reply:", line);
    int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code < 100)
        return fail("the speech server sent an unknown reply code:", line);
    bool last = line.size() == 3 || line[3] == ' ';
    std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
    if (in_reply_ && code != current_.code)
        return fail("the speech server changed the reply code within a reply:", line);
    if (!in_reply_) {
        in_reply_ = true;
        current_ = ssip_reply{};
        current_.code = code;
        current_bytes_ = 0;
    }
    // The +2 counts CR LF for every line, whether or not the CR came.
    current_bytes_ += line.size() + 2;
    if (current_bytes_ > ssip_max_reply_bytes)
        return fail("the speech server sent a reply longer than " + std::to_string(ssip_max_reply_bytes) +
                        " bytes",
                    {});
    if (last) {
        current_.text.assign(text);
        done_.push_back(std::move(current_));
        current_ = ssip_reply{};
        in_reply_ = false;
        return true;
    }
    // With 99,999 data lines stored, another data line fails, leaving room for the last line to
    // make 100,000 lines.
    if (current_.data.size() + 1 >= ssip_max_reply_lines)  // with the last line still to come
        return fail("the speech server sent a reply of more than " + std::to_string(ssip_max_reply_lines) +
                        " lines",
                    {});
    current_.data.emplace_back(text);
    return true;
}

bool ssip_reply_parser::next(ssip_reply* out) {
    if (done_.empty())
        return false;
    *out = std::move(done_.front());
    done_.pop_front();
    return true;
}

std::vector<std::string> ssip_voice_names(const ssip_reply& reply) {
    std::vector<std::string> names;
    names.reserve(std::min(reply.data.size(), ssip_max_voices));
    for (const std::string& line : reply.data) {
        if (names.size() >= ssip_max_voices)
            break;
        std::string_view name(line);
        // The name is the text before the first tab; a line without a tab is taken whole.
        size_t tab = name.find('\t');
        if (tab != std::string_view::npos)
            name = name.substr(0, tab);
        if (name.empty() || has_control(name))
            continue;
        names.emplace_back(name);
    }
    return names;
}

std::string ssip_message_body(std::string_view text) {
    std::string body;
    body.reserve(text.size() + 8);
    bool line_start = true;
    // Trace: "a\r\n.b" becomes "a\r\n..b\r\n.\r\n": the CR is dropped, the LF becomes CR LF and
    // the dot that starts a line is doubled.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r')
            continue;  // a line end is CR LF on the wire, whatever the text held
        if (line_start && c == '.')
            body += '.';
        if (c == '\n') {
            body += "\r\n";
            line_start = true;
            continue;
        }
        body += c;
        line_start = false;
    }
    body += "\r\n.\r\n";
    return body;
}
