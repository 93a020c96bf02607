/*
 * Writes and reads the store's text format. Writing walks a store_value tree recursively, sorting
 * each table's entries with store_key_less and indenting one space per level of nesting. Reading
 * runs store_parser, a recursive-descent parser with a single cursor over a string_view; it keeps
 * only the first failure, with its offset, and everything unwinds from there. read_store checks
 * the header, parses one value, and accepts it only if it is a table with nothing but blanks after
 * it.
 */
#include "scripting/script_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Compared byte for byte, newline included, so a first line ending in "\r\n" is refused.
constexpr std::string_view header = "# quorvane store 1\n";

// Anything that is not a string ranks 0, so number keys sort before string keys.
int key_rank(const store_value& key) {
    return key.type == store_value::kind::string ? 1 : 0;
}

double numeric(const store_value& v) {
    return v.type == store_value::kind::integer ? double(v.integer) : v.number;
}

// Declared ahead because write_table and write_value call each other.
void write_value(std::string& out, const store_value& value, int depth);

void write_table(std::string& out, const store_value& table, int depth) {
    // Sorting pointers leaves the const table untouched.
    std::vector<const store_entry*> order;
    order.reserve(table.entries.size());
    for (const auto& entry : table.entries) order.push_back(&entry);
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return store_key_less(a->key, b->key); });
    out += "{\n";
    for (const auto* entry : order) {
        // Each entry is indented depth+1 spaces and its table's closing brace depth spaces.
        out.append(size_t(depth + 1), ' ');
        write_value(out, entry->key, depth + 1);
        out += ' ';
        write_value(out, entry->value, depth + 1);
        out += '\n';
    }
    out.append(size_t(depth), ' ');
    out += '}';
}

void write_value(std::string& out, const store_value& value, int depth) {
    char number[40];
    switch (value.type) {
        case store_value::kind::string:
            out += 's';
            // The length comes first and then the raw bytes, so newlines, blanks and braces inside
            // a string round-trip; "gold" is written "s4:gold".
            out += std::to_string(value.text.size());
            out += ':';
            out += value.text;
            break;
        case store_value::kind::integer:
            out += 'i';
            out += std::to_string(value.integer);
            break;
        case store_value::kind::number:
            // %.17g writes enough significant digits for strtod to read the same double back.
            std::snprintf(number, sizeof number, "n%.17g", value.number);
            out += number;
            break;
        case store_value::kind::boolean:
            out += value.boolean ? 't' : 'f';
            break;
        case store_value::kind::table:
            write_table(out, value, depth);
            break;
    }
}

class store_parser {
  public:
    explicit store_parser(std::string_view text) : text_(text) {}

    // Dispatches on the first byte after blanks; only tables use `depth`.
    bool parse_value(store_value& out, int depth) {
        skip_blanks();
        if (at_ >= text_.size())
            return fail("the text ends where a value should be");
        const char c = text_[at_];
        switch (c) {
            case 's':
                return parse_string(out);
            case 'i':
                return parse_integer(out);
            case 'n':
                return parse_number(out);
            case 't':
            case 'f':
                ++at_;
                out = store_value::of_boolean(c == 't');
                return true;
            case '{':
                return parse_table(out, depth);
            default:
                return fail("unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
        }
    }

    bool at_end() {
        skip_blanks();
        return at_ == text_.size();
    }
    size_t offset() const { return at_; }
    const std::string& problem() const { return problem_; }
    // Only the first failure is kept, with the cursor position at the time of the call.
    bool fail(const std::string& why) {
        if (problem_.empty())
            problem_ = "offset " + std::to_string(at_) + ": " + why;
        return false;
    }

  private:
    void skip_blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }

    // The token's characters after its first up to the next blank, brace or end.
    std::string_view word() {
        // Skips the type letter; the word then ends at a blank or brace, so "i120}" yields "120".
        const size_t start = ++at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\n' && text_[at_] != '\r' &&
               text_[at_] != '\t' && text_[at_] != '{' && text_[at_] != '}')
            ++at_;
        return text_.substr(start, at_ - start);
    }

    bool parse_string(store_value& out) {
        ++at_;
        size_t length = 0;
        size_t digits = 0;
        // At most 9 digits, so the length stays under 10^9 and cannot overflow; a tenth digit
        // leaves the cursor on a digit rather than ':', which fails below.
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && digits < 9) {
            length = length * 10 + size_t(text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0 || at_ >= text_.size() || text_[at_] != ':')
            return fail("a string needs its length and ':'");
        ++at_;
        // Compared against the bytes left rather than computing at_ + length, so a huge length
        // cannot wrap around.
        if (length > text_.size() - at_)
            return fail("a string runs past the end of the text");
        out = store_value::of_string(std::string(text_.substr(at_, length)));
        at_ += length;
        return true;
    }

    bool parse_integer(store_value& out) {
        const std::string digits(word());
        if (digits.empty())
            return fail("an integer without digits");
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(digits.c_str(), &end, 10);
        // errno catches values outside long long; the end check refuses trailing bytes such as
        // "12x".
        if (errno != 0 || end != digits.c_str() + digits.size())
            return fail("not an integer: '" + digits + "'");
        out = store_value::of_integer(value);
        return true;
    }

    bool parse_number(store_value& out) {
        const std::string digits(word());
        if (digits.empty())
            return fail("a number without digits");
        char* end = nullptr;
        const double value = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size())
            return fail("not a number: '" + digits + "'");
        out = store_value::of_number(value);
        return true;
    }

    bool parse_table(store_value& out, int depth) {
        // The root table is parsed at depth 0 and each key or value inside adds 1, so the 33rd
        // level of nested tables is refused.
        if (depth >= max_store_depth)
            return fail("tables nested more than " + std::to_string(max_store_depth) + " deep");
        ++at_;
        out = store_value{};
        for (;;) {
            skip_blanks();
            if (at_ >= text_.size())
                return fail("a table is not closed");
            if (text_[at_] == '}') {
                ++at_;
                return true;
            }
            const size_t key_at = at_;
            store_value key;
            if (!parse_value(key, depth + 1))
                return false;
            // NaN is refused as a key because it compares equal to nothing, so neither ordering
            // nor the duplicate check could place it.
            const bool number_key = key.type == store_value::kind::integer ||
                                    (key.type == store_value::kind::number && !std::isnan(key.number));
            if (key.type != store_value::kind::string && !number_key) {
                // The cursor moves back so the reported offset points at the key, not past it.
                at_ = key_at;
                return fail("a key must be a string or a number");
            }
            store_value value;
            if (!parse_value(value, depth + 1))
                return false;
            // Keys are equal when neither sorts before the other, so i1 and n1 count as the same
            // key. Each entry costs a linear scan of the table so far.
            auto same = std::find_if(out.entries.begin(), out.entries.end(), [&](const auto& entry) {
                return !store_key_less(entry.key, key) && !store_key_less(key, entry.key);
            });
            if (same != out.entries.end()) {
                at_ = key_at;
                return fail("a key appears twice in one table");
            }
            out.entries.push_back({std::move(key), std::move(value)});
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    std::string problem_;
};

}  // namespace

store_value store_value::of_string(std::string s) {
    store_value v;
    v.type = kind::string;
    v.text = std::move(s);
    return v;
}
store_value store_value::of_integer(int64_t i) {
    store_value v;
    v.type = kind::integer;
    v.integer = i;
    return v;
}
store_value store_value::of_number(double d) {
    store_value v;
    v.type = kind::number;
    v.number = d;
    return v;
}
store_value store_value::of_boolean(bool b) {
    store_value v;
    v.type = kind::boolean;
    v.boolean = b;
    return v;
}

// Strings compare by bytes via std::string's operator<.
bool store_key_less(const store_value& a, const store_value& b) {
    const int ra = key_rank(a), rb = key_rank(b);
    if (ra != rb)
        return ra < rb;
    if (ra == 1)
        return a.text < b.text;
    // Two integers compare exactly; a mixed pair goes through double, so integers past 2^53 can
    // compare equal to nearby values.
    if (a.type == store_value::kind::integer && b.type == store_value::kind::integer)
        return a.integer < b.integer;
    // Lua sees 1 and 1.0 as one key, so numbers are compared by value.
    return numeric(a) < numeric(b);
}

std::string write_store(const store_value& table) {
    std::string out(header);
    write_table(out, table, 0);
    out += '\n';
    return out;
}

store_read_result read_store(std::string_view text) {
    store_read_result result;
    // A text shorter than the header yields a shorter view, which never equals it.
    if (text.substr(0, header.size()) != header) {
        result.problem = "is not a store file (its first line is not \"# quorvane store 1\")";
        return result;
    }
    // Problem offsets count from the first byte after the header line.
    store_parser parser(text.substr(header.size()));
    store_value table;
    if (!parser.parse_value(table, 0)) {
        result.problem = parser.problem();
        return result;
    }
    if (table.type != store_value::kind::table) {
        result.problem = "the store is not a table";
        return result;
    }
    // at_end skips trailing blanks, so the final newline that write_store adds is accepted.
    if (!parser.at_end()) {
        parser.fail("more after the table");
        result.problem = parser.problem();
        return result;
    }
    // Every refusal above returns the default store_value, which is an empty table.
    result.table = std::move(table);
    return result;
}
