#include "speech/speech_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char escape_byte = 27;
constexpr unsigned char delete_byte = 127;

// Letters that, after a tilde, change the colour and show nothing.
bool tilde_color_letter(unsigned char c) {
    switch (c) {
        case 'B':
        case 'C':
        case 'F':
        case 'G':
        case 'H':
        case 'O':
        case 'P':
        case 'R':
        case 'W':
        case 'Y':
            return true;
        default:
            return false;
    }
}

bool continuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// Length of the valid UTF-8 sequence at p (0 when none starts there).
size_t utf8_sequence_length(const unsigned char* p, size_t available) {
    unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t need;
    unsigned char low = 0x80, high = 0xbf;  // bounds of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        need = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        need = 3;
        if (c == 0xe0)
            low = 0xa0;  // overlong
        if (c == 0xed)
            high = 0x9f;  // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        need = 4;
        if (c == 0xf0)
            low = 0x90;  // overlong
        if (c == 0xf4)
            high = 0x8f;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (available < need || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < need; ++i) {
        if (!continuation(p[i]))
            return 0;
    }
    return need;
}

}  // namespace

speech_line_splitter::speech_line_splitter(speech_notation notation, size_t keep_bytes)
    : notation_(notation), keep_bytes_(keep_bytes) {}

void speech_line_splitter::reset() {
    state_ = normal;
    line_.clear();
}

std::string speech_line_splitter::take_partial_line() {
    std::string line;
    line.swap(line_);
    return line;
}

std::string speech_line_splitter::plain_line(std::string_view line) {
    reset();
    feed(line.data(), line.size(), nullptr);
    std::string plain = take_partial_line();
    state_ = normal;
    return plain;
}

void speech_line_splitter::end_line(std::vector<std::string>* completed) {
    if (completed != nullptr)  // null: a caller that feeds one line and wants no line end in it
        completed->push_back(std::move(line_));
    line_.clear();
    state_ = normal;
}

void speech_line_splitter::normal_byte(unsigned char c, std::vector<std::string>* completed) {
    if (c == '\n') {
        end_line(completed);
    } else if (c == escape_byte && notation_ == speech_notation::ansi) {
        state_ = after_escape;
    } else if (c == '~' && notation_ == speech_notation::tilde) {
        state_ = after_tilde;
    } else if (c == '\t') {
        keep(' ');
    } else if (c >= 32 && c != delete_byte) {
        keep(char(c));
    }
    // Other control bytes (a carriage return among them) show nothing and say nothing.
}

void speech_line_splitter::feed(const char* data, size_t length, std::vector<std::string>* completed) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = p[i];
        switch (state_) {
            case normal: {
                // A run of text that is kept as it is goes in one piece.
                size_t run_end = i;
                while (run_end < length && kept_as_is(p[run_end])) ++run_end;
                if (run_end == i) {
                    normal_byte(c, completed);
                    break;
                }
                if (line_.size() < keep_bytes_)
                    line_.append(data + i, std::min(run_end - i, keep_bytes_ - line_.size()));
                i = run_end - 1;
                break;
            }
            case after_escape:
                // A line end always ends the line: a stray escape must not swallow it.
                if (c == '\n')
                    end_line(completed);
                else
                    state_ = c == '[' ? in_csi : normal;  // any other byte after ESC is its command
                break;
            case in_csi:
                if (c >= 0x20 && c <= 0x3f)
                    break;  // parameters and intermediates
                state_ = normal;
                if (c < 0x40 || c > 0x7e)
                    normal_byte(c, completed);  // not a sequence after all: the byte is ordinary
                break;
            case after_tilde:
                state_ = normal;
                if (tilde_color_letter(c))
                    break;
                keep('~');
                if (c != '~')
                    normal_byte(c, completed);
                break;
        }
    }
}

bool speech_line_splitter::line_has_text(const unsigned char* begin, const unsigned char* end) const {
    // The states and bytes of feed, with the bytes kept only counted: a line longer than
    // `keep_bytes` is judged by the bytes feed would have kept of it.
    state_t state = normal;
    size_t kept = 0;
    for (const unsigned char* p = begin; p < end; ++p) {
        unsigned char c = *p;
        switch (state) {
            case normal:
                break;
            case after_escape:
                state = c == '[' ? in_csi : normal;
                continue;
            case in_csi:
                if (c >= 0x20 && c <= 0x3f)
                    continue;
                state = normal;
                if (c >= 0x40 && c <= 0x7e)
                    continue;
                break;
            case after_tilde:
                state = normal;
                if (tilde_color_letter(c))
                    continue;
                return ++kept <= keep_bytes_;  // the tilde is kept
        }
        if (c == escape_byte && notation_ == speech_notation::ansi) {
            state = after_escape;
        } else if (c == '~' && notation_ == speech_notation::tilde) {
            state = after_tilde;
        } else if (c == '\t' || c == ' ') {
            ++kept;
        } else if (c > 32 && c != delete_byte) {
            return ++kept <= keep_bytes_;
        }
    }
    // A tilde just before the line end is kept as text.
    return state == after_tilde && ++kept <= keep_bytes_;
}

size_t speech_line_splitter::feed_newest(const char* data, size_t length, size_t keep_newest,
                                         std::vector<std::string>* completed) {
    // The line end just before the newest `keep_newest` lines, found from the end of the block.
    std::string_view block(data, length);
    size_t boundary = std::string_view::npos;
    size_t searched = length;
    for (size_t found = 0; found <= keep_newest; ++found) {
        boundary = searched == 0 ? std::string_view::npos : block.rfind('\n', searched - 1);
        if (boundary == std::string_view::npos) {
            feed(data, length, completed);
            return 0;
        }
        searched = boundary;
    }
    size_t counted = 0;
    // The first line may finish what earlier blocks began (text, a sequence cut in two): it takes
    // the ordinary way. Every line end leaves no sequence open, so the lines after it start clean.
    size_t first_end = block.find('\n');
    feed(data, first_end + 1, completed);
    if (completed->back().find_first_not_of(' ') != std::string::npos)
        ++counted;
    completed->pop_back();
    const auto* p = reinterpret_cast<const unsigned char*>(data) + first_end + 1;
    const auto* counted_end = reinterpret_cast<const unsigned char*>(data) + boundary + 1;
    while (p < counted_end) {
        const auto* line_end =
            static_cast<const unsigned char*>(std::memchr(p, '\n', size_t(counted_end - p)));
        if (line_has_text(p, line_end))
            ++counted;
        p = line_end + 1;
    }
    feed(data + boundary + 1, length - boundary - 1, completed);
    return counted;
}

std::string speakable_text(std::string_view text, size_t max_bytes) {
    std::string out;
    out.reserve(text.size() < max_bytes ? text.size() : max_bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    bool blank_pending = false;
    // Collecting stops a little past the limit: enough to find a word boundary near it.
    size_t collect_limit = max_bytes + 4;
    for (size_t i = 0; i < n && out.size() < collect_limit;) {
        unsigned char c = p[i];
        size_t length = utf8_sequence_length(p + i, n - i);
        bool blank = c < 32 || c == delete_byte || c == ' ' || (length == 0 && c < 0xa0);
        if (blank) {
            blank_pending = !out.empty();
            i += length ? length : 1;
            continue;
        }
        if (blank_pending) {
            out.push_back(' ');
            blank_pending = false;
        }
        if (length == 0) {
            // Latin-1: U+00A0 to U+00FF in two bytes.
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
            i += 1;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
    if (out.size() <= max_bytes)
        return out;
    size_t cut = max_bytes;
    while (cut > 0 && continuation(static_cast<unsigned char>(out[cut]))) --cut;
    // A word boundary in the last eighth reads better than half a word.
    size_t word_end = out.rfind(' ', cut);
    if (word_end != std::string::npos && word_end > 0 && word_end >= cut - cut / 8)
        cut = word_end;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

namespace {
bool letter_or_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool sign(unsigned char c) {
    return c > ' ' && c < 0x7f && !letter_or_digit(c);
}
// A run of one sign this long is a ruler or a frame, not punctuation ("..." stays).
constexpr size_t ruler_run = 4;
}  // namespace

std::string spoken_form(std::string_view plain, bool* drawing) {
    size_t letters = 0, signs = 0;
    bool kinds[128] = {};
    size_t kind_count = 0;
    for (unsigned char c : plain) {
        letters += letter_or_digit(c);
        if (sign(c)) {
            ++signs;
            kind_count += !kinds[c];
            kinds[c] = true;
        }
    }
    // Signs with no letter or hardly one among them: a picture drawn in characters (a banner), or,
    // when they are all one sign, a ruler, which says nothing at all.
    *drawing = kind_count > 1 && ((letters == 0 && signs >= 3) || (signs >= 8 && letters * 3 < signs));
    if (*drawing || (letters == 0 && signs >= 3))
        return {};
    std::string out;
    out.reserve(plain.size());
    for (size_t i = 0; i < plain.size();) {
        const unsigned char c = static_cast<unsigned char>(plain[i]);
        size_t run = 1;
        while (i + run < plain.size() && plain[i + run] == plain[i]) ++run;
        if (!(sign(c) && run >= ruler_run))
            out.append(plain, i, run);
        else
            out.push_back(' ');
        i += run;
    }
    // A number in brackets alone ("[0]"): the number.
    const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    if (first != std::string::npos && last > first + 1 && out[first] == '[' && out[last] == ']' &&
        out.find_first_not_of("0123456789", first + 1) == last)
        return out.substr(first + 1, last - first - 1);
    return out;
}
