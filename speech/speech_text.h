#pragma once
// Received text turned into text fit to speak: lines split, colour notation removed, bytes made
// valid UTF-8, and lines kept to a length a synthesiser can say in reasonable time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The two colour notations of game text: game text and command output carry ANSI escape
// sequences, channel messages tilde codes ("~R" red, "~~" a tilde).
enum class speech_notation { ansi, tilde };

// Splits a stream of received bytes into lines and removes the colour notation. The state survives
// between calls, so a sequence split across two packets is still removed. A line keeps at most
// `keep_bytes` bytes of text; the rest of it is read (for the notation's sake) and discarded, so a
// 1 MB line costs no more memory than a short one.
class speech_line_splitter {
  public:
    speech_line_splitter(speech_notation notation, size_t keep_bytes);

    // Appends each line completed by `data` (without its line end, still to be made speakable).
    void feed(const char* data, size_t length, std::vector<std::string>* completed);
    // As feed, but of the lines `data` completes only the newest `keep_newest` are appended; the
    // older ones are counted, and the number of them with something left once the notation is
    // removed is returned. In a flood most lines are never spoken: they cost a search for their
    // line end and a look at their first bytes, not a copy each.
    size_t feed_newest(const char* data, size_t length, size_t keep_newest,
                       std::vector<std::string>* completed);
    bool has_partial_line() const { return !line_.empty(); }
    // One whole line (no line end) without its notation, at most `keep_bytes` bytes of it; what
    // was fed before is forgotten.
    std::string plain_line(std::string_view line);
    // Whether plain_line(line) would keep a byte other than a blank.
    bool has_text(std::string_view line) const {
        const auto* begin = reinterpret_cast<const unsigned char*>(line.data());
        return line_has_text(begin, begin + line.size());
    }
    // The text received since the last line end, handed out and forgotten (a prompt, say).
    std::string take_partial_line();
    void reset();

  private:
    enum state_t { normal, after_escape, in_csi, after_tilde };
    void keep(char c) {
        if (line_.size() < keep_bytes_)
            line_.push_back(c);
    }
    // A byte that normal_byte would keep unchanged (the escape byte is a control byte).
    bool kept_as_is(unsigned char c) const {
        return c >= 32 && c != 127 && (c != '~' || notation_ != speech_notation::tilde);
    }
    void end_line(std::vector<std::string>* completed);
    void normal_byte(unsigned char c, std::vector<std::string>* completed);
    // Whether the line [begin, end), starting with no sequence open, would keep a byte other than
    // a blank.
    bool line_has_text(const unsigned char* begin, const unsigned char* end) const;

    speech_notation notation_;
    size_t keep_bytes_;
    state_t state_ = normal;
    std::string line_;
};

// Text as it may be handed to the speech server: valid UTF-8 (a byte that starts no valid sequence is
// read as Latin-1, the C1 controls 0x80-0x9F as blanks), control bytes as blanks, runs of blanks as
// one, no blanks at the ends, and at most `max_bytes` bytes, cut at a character boundary and at a
// word boundary near the limit when there is one. Empty when nothing in it could be spoken.
std::string speakable_text(std::string_view text, size_t max_bytes);

// What a line of game text (its notation removed) is read as: runs of one sign (rulers, frames:
// "-----") are left out, a number alone in brackets ("[0]") is read as the number, and a line that
// is a picture drawn in signs (a banner) is not read: `drawing` is set and the result is empty, for
// the caller to say one short word for the whole picture.
std::string spoken_form(std::string_view plain, bool* drawing);
