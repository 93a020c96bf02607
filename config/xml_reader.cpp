/*
 * Implements the streaming reader on top of the byte source that each subclass supplies through
 * next_byte. read_tag skips to a '<', and read_block gathers the text up to the next bracket into
 * the caller's buffer, decoding the three entities on the way. Opening names are pushed onto the
 * tag stack; closing ones are popped and compared with the name pushed last. read_data reads a
 * value up to the '<' that starts its closing tag, then reads that tag as a second block and pops
 * it. skip_data pushes and pops nested tags until the stack is shallower than when it began.
 */
#include "config/xml_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/log.h"

namespace {

void notify(const std::string& text, int flags) {
    library_code_notify(text.c_str(), flags, MODULE_XML);
}

bool is_printable(unsigned char c) {
    return c >= 32 && c <= 126;
}

// The dialect's number rule: a digit, or a sign followed by a digit; trailing junk is ignored.
// Values beyond the int range are held at its ends instead of overflowing.
bool parse_number(const char* text, int* result) {
    // The sign is only skipped for this digit test; strtoll still reads it. "-12abc" gives -12,
    // while "-x" and "" give false. "99999999999" is held at INT_MAX.
    const char* digits = (text[0] == '+' || text[0] == '-') ? text + 1 : text;
    if (digits[0] < '0' || digits[0] > '9') {
        return false;
    }
    long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX) {
        value = INT_MAX;
    } else if (value < INT_MIN) {
        value = INT_MIN;
    }
    *result = static_cast<int>(value);
    return true;
}

// One block's text going into the caller's buffer. The three entities are decoded as the bytes
// arrive, so the capacity counts the characters the value holds rather than their escaped length:
// whatever the writer wrote from a buffer of the same size fits whole, and a cut never falls
// inside an entity. Bytes past the capacity are dropped unexamined.
class decoding_buffer {
  public:
    decoding_buffer(char* dest, int capacity) : dest_(dest), capacity_(capacity) {}

    // Example "&lt;": the '&' opens pending, "&l" and "&lt" can still continue, and "&lt;"
    // matches, so only '<' is stored. pending_ never holds more than five bytes, the length of
    // "&amp;", because at that length it either matches or cannot continue.
    void add(char c) {
        if (pending_length_ == 0) {
            if (c == '&') {
                pending_[pending_length_++] = c;
            } else {
                store(c);
            }
            return;
        }
        pending_[pending_length_++] = c;
        bool could_continue = false;
        for (const entity& known : entities) {
            size_t length = strlen(known.text);
            if (pending_length_ == length && memcmp(pending_, known.text, length) == 0) {
                pending_length_ = 0;
                store(known.character);
                return;
            }
            if (pending_length_ < length && memcmp(pending_, known.text, pending_length_) == 0) {
                could_continue = true;
            }
        }
        // Example "&&lt;": "&&" starts no entity, so one '&' is stored with a warning and the
        // second '&' is fed again, where it opens "&lt;".
        if (!could_continue) {
            // Only the first byte is an '&' that starts no entity; the others are read again,
            // the last of them may begin the next entity.
            char rest[sizeof pending_];
            size_t rest_length = pending_length_ - 1;
            memcpy(rest, pending_ + 1, rest_length);
            pending_length_ = 0;
            store_unknown_ampersand();
            for (size_t i = 0; i < rest_length; i++) {
                add(rest[i]);
            }
        }
    }

    // Ends the text: an entity left unfinished stays as it was written.
    void finish() {
        // Example: text ending in "&am" is stored as "&am", with the unknown-'&' warning.
        if (pending_length_ > 0) {
            store_unknown_ampersand();
            for (size_t i = 1; i < pending_length_; i++) {
                store(pending_[i]);
            }
            pending_length_ = 0;
        }
        // store never goes past capacity - 1, so the terminator always fits.
        dest_[stored_] = '\0';
    }

    bool all_printable() const { return all_printable_; }

  private:
    struct entity {
        const char* text;
        char character;
    };
    static constexpr entity entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};

    bool store(char c) {
        // The last byte is kept for the terminator; a capacity of 1 stores nothing and yields "".
        if (stored_ >= capacity_ - 1) {
            return false;
        }
        // Tab and newline count as unprintable too, so a value holding them makes read_block
        // return false.
        if (!is_printable(static_cast<unsigned char>(c))) {
            all_printable_ = false;
        }
        dest_[stored_++] = c;
        return true;
    }

    void store_unknown_ampersand() {
        // The warning is given only when the '&' was actually stored, not when it fell past the
        // capacity.
        if (store('&')) {
            notify("Warning in velk_xml_reader::compact_string(), unknown '&' conversion found?",
                   NOTIFY_PERR);
        }
    }

    char* dest_;
    int capacity_;
    int stored_ = 0;
    bool all_printable_ = true;
    char pending_[8];  // an '&' and what followed it, while it can still become an entity
    size_t pending_length_ = 0;
};

}  // namespace

// The bracket that ends the block is consumed. A data block stops at the '<' of its closing tag,
// and a tag block stops at '>'. The result is true only when every stored byte was printable.
bool velk_xml_reader::read_block(char* dest, int capacity, bool closing_mode) {
    if (dest == nullptr) {
        notify("Error in velk_xml_reader::read_block(), NULL dest?", NOTIFY_SANITY);
        return false;
    }
    if (capacity < 1) {
        notify("Error in velk_xml_reader::read_block(), dest is too small?", NOTIFY_SANITY);
        return false;
    }
    decoding_buffer block(dest, capacity);
    int c;
    while (true) {
        c = next_byte();
        if (c < 0) {
            block.finish();
            notify(
                "Warning in velk_xml_reader::read_block(), file corruption - got EOF before trailing "
                "bracket.",
                NOTIFY_PERR);
            return false;
        }
        if (c == '>' || c == '<') {
            break;
        }
        block.add(static_cast<char>(c));
    }
    block.finish();
    // A bracket of the wrong kind is only reported; the text read so far is still returned.
    if (closing_mode && c == '<') {
        notify("Warning in velk_xml_reader::read_block(), got second open bracket?", NOTIFY_PERR);
    } else if (!closing_mode && c == '>') {
        notify("Warning in velk_xml_reader::read_block(), got second closing bracket?", NOTIFY_PERR);
    }
    return block.all_printable();
}

bool velk_xml_reader::push_open_tag(const char* name, const char* method) {
    if (stack_.size() >= max_open_tags) {
        notify(std::string("Error in velk_xml_reader::") + method + ", tags nested too deep.", NOTIFY_SANITY);
        return false;
    }
    stack_.push(name);
    return true;
}

bool velk_xml_reader::read_tag(char* dest, int capacity) {
    if (dest == nullptr) {
        notify("Error in velk_xml_reader::read_tag(), NULL dest?", NOTIFY_SANITY);
        return false;
    }
    if (capacity < 1) {
        notify("Error in velk_xml_reader::read_tag(), dest is too small?", NOTIFY_SANITY);
        return false;
    }
    // dest is emptied first, so it holds "" if the input ends before any '<'.
    dest[0] = '\0';
    int c;
    // Bytes between elements, such as whitespace, are dropped without any check.
    do {
        c = next_byte();
        if (c < 0) {
            return false;
        }
    } while (c != '<');
    if (!read_block(dest, capacity, true)) {
        return false;
    }
    // A closing tag is popped and ends the caller's read_tag loop with false.
    if (dest[0] == '/') {
        pop_stack_entry(dest);
        return false;
    }
    return push_open_tag(dest, "read_tag()");
}

bool velk_xml_reader::read_data(char* dest, int capacity) {
    if (dest == nullptr) {
        notify("Error in velk_xml_reader::read_data(char[]), NULL dest?", NOTIFY_SANITY);
        return false;
    }
    if (capacity < 1) {
        notify("Error in velk_xml_reader::read_data(char[]), dest is too small?", NOTIFY_SANITY);
        return false;
    }
    if (!read_block(dest, capacity, false)) {
        return false;
    }
    // The closing tag is popped only when it read as printable text; otherwise the stack keeps the
    // entry.
    char closing[1000];
    if (read_block(closing, sizeof closing, true)) {
        pop_stack_entry(closing);
    }
    return true;
}

bool velk_xml_reader::read_data(int* dest) {
    if (dest == nullptr) {
        notify("Error in velk_xml_reader::read_data(int), NULL dest?", NOTIFY_SANITY);
        return false;
    }
    char value[100];
    if (!read_block(value, sizeof value, false)) {
        return false;
    }
    // On a non-number dest is unchanged, but the closing tag is still read, so the stream stays in
    // step.
    bool is_number = parse_number(value, dest);
    if (!is_number) {
        notify(std::string("Warning in velk_xml_reader::read_data(int) - got non-number'") + value + "'.",
               NOTIFY_PERR);
    }
    char closing[1000];
    if (read_block(closing, sizeof closing, true)) {
        pop_stack_entry(closing);
    }
    return is_number;
}

void velk_xml_reader::pop_stack_entry(const char* block) {
    const char* name = block;
    // A block without '/' is still treated as a closing tag and popped, with a warning.
    if (name[0] != '/') {
        notify(std::string("Warning in velk_xml_reader::pop_stack_entry() - got bad closing tag '") + block +
                   "'?",
               NOTIFY_PERR);
    } else {
        name++;
    }
    std::string popped;
    if (!stack_.pop(&popped)) {
        notify(std::string("Warning in velk_xml_reader::pop_stack_entry() - closing tag '") + name +
                   "' arrived with no tag open.",
               NOTIFY_PERR);
        return;
    }
    // A mismatch is only reported; the innermost entry has already been removed either way.
    if (popped != name) {
        notify(std::string("Warning in velk_xml_reader::pop_stack_entry() - popped tag '") + name +
                   "' did not match expected tag '" + popped + "'.",
               NOTIFY_PERR);
    }
}

void velk_xml_reader::skip_data() {
    if (stack_.empty()) {
        notify(
            "Error in velk_xml_reader::skip_data() - you must read at least the opening tag before skipping "
            "data.",
            NOTIFY_SANITY);
        return;
    }
    // Example: after read_tag returns "a" the depth is 1. "<b>" raises it to 2, "</b>" lowers it
    // to 1, and "</a>" lowers it to 0, which is below 1, so the loop returns.
    const int depth_of_skipped = stack_.size();
    char block[999];
    while (true) {
        int c;
        do {
            c = next_byte();
            if (c < 0) {
                notify("Warning in velk_xml_reader::skip_data() - unable to read chunk?", NOTIFY_PERR);
                return;
            }
            if (c == '>') {
                notify("Warning in velk_xml_reader::skip_chunk(), got closing bracket?", NOTIFY_PERR);
            }
        } while (c != '<');
        if (!read_block(block, sizeof block, true)) {
            notify("Warning in velk_xml_reader::skip_data() - unable to read block?", NOTIFY_PERR);
            return;
        }
        // Blocks starting with '!' leave the stack untouched.
        if (block[0] == '!') {
            continue;
        }
        if (block[0] == '/') {
            pop_stack_entry(block);
            if (stack_.size() < depth_of_skipped) {
                return;
            }
            continue;
        }
        if (!push_open_tag(block, "skip_data()")) {
            return;
        }
    }
}

velk_xml_file_reader::velk_xml_file_reader(FILE* file) : file_(file) {
    // With a null handle next_byte reports the end on every call, so every read fails rather than
    // crashing.
    if (file_ == nullptr) {
        notify("Error in velk_xml_file_reader::velk_xml_file_reader(), NULL file handle.", NOTIFY_HARDFAIL);
    }
}

int velk_xml_file_reader::next_byte() {
    if (file_ == nullptr) {
        return -1;
    }
    int c = fgetc(file_);
    return c == EOF ? -1 : c;
}

int velk_xml_string_reader::next_byte() {
    if (position_ >= data_.size()) {
        return -1;
    }
    // The byte is cast to unsigned char, so 0xFF comes back as 255 and cannot be mistaken for the
    // -1 end marker.
    return static_cast<unsigned char>(data_[position_++]);
}
