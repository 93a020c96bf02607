#include "scripting/literal_prefilter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>

namespace {

bool is_quantifier_brace(const std::string& p, size_t at, size_t* end) {
    // "{n}", "{n,}", "{n,m}", "{,m}"; PCRE2 10.43 also reads "{,m}" and blanks inside ("{ 2 , 3 }"),
    // older versions take those as text. Either reading is taken as a quantifier: then nothing there is
    // counted on, which is safe whichever version compiled the pattern.
    size_t i = at + 1;
    bool digits = false;
    for (; i < p.size() && p[i] != '}'; i++) {
        if (isdigit(static_cast<unsigned char>(p[i])))
            digits = true;
        else if (p[i] != ',' && p[i] != ' ' && p[i] != '\t')
            return false;
    }
    if (!digits || i >= p.size())
        return false;
    *end = i;
    return true;
}

// The index of the ']' closing the class that opens at `at`, or npos.
size_t class_end(const std::string& p, size_t at) {
    size_t i = at + 1;
    if (i < p.size() && p[i] == '^')
        i++;
    if (i < p.size() && p[i] == ']')
        i++;  // a leading ']' is a member
    for (; i < p.size(); i++) {
        if (p[i] == '\\')
            i++;
        else if (p[i] == '[' && i + 1 < p.size() && p[i + 1] == ':') {
            const size_t close = p.find(":]", i + 2);
            if (close == std::string::npos)
                return std::string::npos;
            i = close + 1;
        } else if (p[i] == ']')
            return i;
    }
    return std::string::npos;
}

// Removes the last character (a whole UTF-8 sequence) from the run.
void pop_character(std::string& run) {
    while (!run.empty() && (static_cast<unsigned char>(run.back()) & 0xc0) == 0x80) run.pop_back();
    if (!run.empty())
        run.pop_back();
}

}  // namespace

namespace {

// Constructs that change how the rest of the pattern reads, wherever they stand: quoting (\Q..\E can
// hide parentheses and brackets), comments, option settings (extended mode makes blanks and '#'
// text vanish, caseless makes the bytes differ), verbs and callouts. A pattern holding one is not read.
bool changes_the_reading(const std::string& p) {
    if (p.find("\\Q") != std::string::npos || p.find("(*") != std::string::npos)
        return true;
    for (size_t at = p.find("(?"); at != std::string::npos; at = p.find("(?", at + 1)) {
        const char next = at + 2 < p.size() ? p[at + 2] : '\0';
        // Groups that only group or name: (?: (?| (?> (?= (?! (?<= (?<! (?<name> (?'name'.
        if (!strchr(":|>=!<'", next) || next == '\0')
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> required_runs(const std::string& p, size_t max_length) {
    if (changes_the_reading(p))
        return {};
    std::vector<std::string> runs;
    std::string run;
    bool last_literal = false;  // the previous atom was a literal character, now at the end of run
    auto flush = [&] {
        // A prefix of a longer run is still required; keep it to whole UTF-8 characters.
        if (run.size() > max_length) {
            run.resize(max_length);
            size_t keep = run.size();
            while (keep > 0 && (static_cast<unsigned char>(run[keep - 1]) & 0xc0) == 0x80) keep--;
            if (keep > 0 && static_cast<unsigned char>(run[keep - 1]) >= 0xc0)
                run.resize(keep - 1);
        }
        if (run.size() >= 3)
            runs.push_back(run);
        run.clear();
        last_literal = false;
    };
    int depth = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const char c = p[i];
        if (depth > 0) {  // inside a group: nothing there is counted on
            if (c == '\\')
                i++;  // \Q was refused before the walk, so an escape is one character here
            else if (c == '[') {
                i = class_end(p, i);
                if (i == std::string::npos)
                    return {};
            } else if (c == '(')
                depth++;
            else if (c == ')')
                depth--;
            continue;
        }
        switch (c) {
            case '\\': {
                if (i + 1 >= p.size())
                    return {};
                const char e = p[++i];
                if (!isalnum(static_cast<unsigned char>(e))) {
                    run.push_back(e);
                    last_literal = true;
                } else if (e == 'N' && i + 1 < p.size() && p[i + 1] == '{') {
                    return {};  // \N{U+hhhh} is one character; \N{3} a quantifier: either way unread
                } else if (e >= '1' && e <= '9' && i + 1 < p.size() &&
                           isdigit(static_cast<unsigned char>(p[i + 1]))) {
                    return {};  // "\12" may be an octal character rather than a back reference
                } else if (strchr("dDwWsSbBhHvVRXNAzZGK123456789E", e)) {
                    flush();
                } else {
                    return {};  // \x{..}, \p{..}, \g, \k, \c, \o, octal: not worth reading
                }
                break;
            }
            case '[':
                flush();
                i = class_end(p, i);
                if (i == std::string::npos)
                    return {};
                break;
            case '(':
                if (i + 1 < p.size() && p[i + 1] == '?' && !(i + 2 < p.size() && p[i + 2] == ':'))
                    return {};  // options, lookaround, named groups: not read
                if (i + 1 < p.size() && p[i + 1] == '*')
                    return {};  // (*VERB)
                flush();
                depth++;
                break;
            case ')':
            case '|':
                return {};
            case '*':
            case '?':
                if (last_literal)
                    pop_character(run);
                flush();
                break;
            case '{': {
                size_t end = 0;
                if (is_quantifier_brace(p, i, &end)) {
                    if (last_literal)
                        pop_character(run);
                    i = end;
                }
                flush();
                break;
            }
            case '+':
                flush();  // the character before is still required, once
                break;
            case '.':
            case '^':
            case '$':
                flush();
                break;
            default:
                run.push_back(c);
                last_literal = true;
                break;
        }
    }
    flush();
    return runs;
}

std::string required_literal(const std::string& pattern, size_t max_length) {
    std::string best;
    for (const std::string& run : required_runs(pattern, max_length))
        if (run.size() > best.size())
            best = run;
    return best;
}

void literal_scanner::build(const std::vector<std::string>& needles, const std::vector<int>& sets,
                            const std::vector<char>& needs_all) {
    needle_count_ = needles.size();
    set_.resize(needles.size());
    set_count_ = 0;
    for (size_t n = 0; n < needles.size(); n++) {
        set_[n] = sets.empty() ? static_cast<int>(n) : sets[n];
        set_count_ = std::max(set_count_, static_cast<size_t>(set_[n]) + 1);
    }
    needed_.assign(set_count_, 0);
    for (size_t n = 0; n < needles.size(); n++)
        if (static_cast<size_t>(set_[n]) < needs_all.size() && needs_all[set_[n]])
            needed_[set_[n]]++;
    for (int& needed : needed_) needed = std::max(needed, 1);  // a set found by any one needs one
    byte_class_.assign(256, 0);
    columns_ = 1;
    for (const std::string& needle : needles)
        for (unsigned char b : needle)
            if (!byte_class_[b])
                byte_class_[b] = static_cast<uint8_t>(columns_++);
    // A trie of the distinct needles; equal needles share the first one's output.
    same_.assign(needles.size(), {});
    std::map<std::string, int> first_of;
    std::vector<std::vector<int32_t>> goto_table(1, std::vector<int32_t>(columns_, -1));
    output_.assign(1, -1);
    for (size_t n = 0; n < needles.size(); n++) {
        auto [it, fresh] = first_of.emplace(needles[n], static_cast<int>(n));
        if (!fresh) {
            same_[it->second].push_back(static_cast<int>(n));
            continue;
        }
        int state = 0;
        for (unsigned char b : needles[n]) {
            int& to = goto_table[state][byte_class_[b]];
            if (to < 0) {
                to = static_cast<int32_t>(goto_table.size());
                goto_table.emplace_back(columns_, -1);
                output_.push_back(-1);
            }
            state = to;
        }
        output_[state] = static_cast<int32_t>(n);
    }
    // Failure links breadth first, turning the trie into a full automaton.
    const size_t states = goto_table.size();
    std::vector<int32_t> fail(states, 0);
    output_link_.assign(states, -1);
    next_.assign(states * columns_, 0);
    std::deque<int> queue;
    for (int col = 0; col < columns_; col++) {
        const int to = goto_table[0][col];
        next_[col] = to < 0 ? 0 : to;
        if (to > 0)
            queue.push_back(to);
    }
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        const int f = fail[state];
        output_link_[state] = output_[f] >= 0 ? f : output_link_[f];
        for (int col = 0; col < columns_; col++) {
            const int to = goto_table[state][col];
            if (to < 0) {
                next_[state * columns_ + col] = next_[f * columns_ + col];
            } else {
                next_[state * columns_ + col] = to;
                fail[to] = next_[f * columns_ + col];
                queue.push_back(to);
            }
        }
    }
    // The scan's table: each entry the next state's row (state * columns_) shifted left once, with the
    // low bit set when a needle ends there or on its failure chain, so the loop is one load per byte.
    for (int32_t& to : next_) {
        const bool output = output_[to] >= 0 || output_link_[to] >= 0;
        to = (to * columns_) << 1 | (output ? 1 : 0);
    }
}

void literal_scanner::scan(std::string_view text, std::vector<char>* found) const {
    found->assign(set_count_, 0);
    if (next_.empty())
        return;
    seen_.assign(needle_count_, 0);
    hits_.assign(set_count_, 0);
    const auto hit = [&](int needle) {
        seen_[needle] = 1;
        const int set = set_[needle];
        if (++hits_[set] == needed_[set])
            (*found)[set] = 1;
    };
    int32_t row = 0;
    for (unsigned char b : text) {
        const int32_t entry = next_[row + byte_class_[b]];
        row = entry >> 1;
        if (!(entry & 1))
            continue;
        const int state = row / columns_;
        for (int s = output_[state] >= 0 ? state : output_link_[state]; s >= 0; s = output_link_[s]) {
            const int needle = output_[s];
            if (seen_[needle])
                break;  // this one and the shorter ones on its chain were already marked
            hit(needle);
            for (int same : same_[needle]) hit(same);
        }
    }
}

namespace {

// ASCII rules whatever the locale: PCRE2's default tables are ASCII ones.
bool ascii_punctuation(unsigned char b) {
    return b < 0x80 && ispunct(b);
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool has_ascii_letter(std::string_view text) {
    for (const char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
    return false;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool read_plain_literal(const std::string& p, plain_literal* out) {
    plain_literal literal;
    size_t i = 0;
    if (p.compare(0, 4, "(?i)") == 0) {
        literal.caseless = true;
        i = 4;
    }
    if (i < p.size() && p[i] == '^') {
        literal.at_start = true;
        i++;
    }
    for (; i < p.size(); i++) {
        const char c = p[i];
        if (c == '\\') {
            // An escaped ASCII punctuation character is itself; letters, digits and the rest are more.
            if (i + 1 >= p.size() || !ascii_punctuation(static_cast<unsigned char>(p[i + 1])))
                return false;
            literal.text.push_back(p[++i]);
        } else if (c == '$' && i + 1 == p.size()) {
            literal.at_end = true;
        } else if (c == '\n' || strchr("^$.[]()|*+?{}", c)) {
            return false;
        } else {
            literal.text.push_back(c);
        }
    }
    if (literal.text.empty())
        return false;
    if (literal.caseless)
        for (const char c : literal.text) {
            if (static_cast<unsigned char>(c) >= 0x80 || ascii_lower(c) == 'k' || ascii_lower(c) == 's')
                return false;
        }
    literal.caseless = literal.caseless && has_ascii_letter(literal.text);  // quicker compared exactly
    *out = std::move(literal);
    return true;
}

bool plain_literal::same_caseless(const char* bytes, std::string_view text) {
    for (size_t i = 0; i < text.size(); i++)
        if (ascii_lower(bytes[i]) != ascii_lower(text[i]))
            return false;
    return true;
}

size_t plain_literal::find(std::string_view subject) const {
    constexpr size_t npos = std::string_view::npos;
    const auto equal = [&](size_t at) {
        const std::string_view piece = subject.substr(at, text.size());
        return piece.size() == text.size() && (caseless ? same_caseless(piece.data(), text) : piece == text);
    };
    if (at_end) {
        // "$" matches before a final line feed too; the text holds none, so only one place can match.
        const size_t end = !subject.empty() && subject.back() == '\n' ? subject.size() - 1 : subject.size();
        if (end < text.size())
            return npos;
        const size_t at = end - text.size();
        return (!at_start || at == 0) && equal(at) ? at : npos;
    }
    if (at_start)
        return subject.size() >= text.size() && equal(0) ? 0 : npos;
    if (!caseless)
        return subject.find(text);
    if (subject.size() < text.size())
        return npos;
    const char first_lower = ascii_lower(text[0]);
    const char first_upper = ascii_upper(text[0]);
    for (size_t at = 0; at + text.size() <= subject.size(); at++)
        if ((subject[at] == first_lower || subject[at] == first_upper) && equal(at))
            return at;
    return npos;
}

namespace {

// A '|' outside every group and class: the pattern's start anchor then holds for one branch only.
bool has_top_level_alternation(const std::string& p) {
    int depth = 0;
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i] == '\\') {
            i++;
        } else if (p[i] == '[') {
            i = class_end(p, i);
            if (i == std::string::npos)
                return true;  // unsure
        } else if (p[i] == '(') {
            depth++;
        } else if (p[i] == ')') {
            depth--;
        } else if (p[i] == '|' && depth == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool read_line_start(const std::string& pattern, plain_literal* out) {
    plain_literal start;
    start.at_start = true;
    size_t i = 0;
    if (pattern.compare(0, 4, "(?i)") == 0) {
        start.caseless = true;
        i = 4;
    }
    const std::string p = pattern.substr(i);
    if (p.empty() || p[0] != '^' || changes_the_reading(p) || has_top_level_alternation(p))
        return false;
    for (i = 1; i < p.size(); i++) {
        char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size() || !ascii_punctuation(static_cast<unsigned char>(p[i + 1])))
                break;
            c = p[i + 1];
        } else if (strchr("^$.[]()|*+?{}", c)) {
            break;
        }
        if (start.caseless &&
            (static_cast<unsigned char>(c) >= 0x80 || ascii_lower(c) == 'k' || ascii_lower(c) == 's'))
            break;  // its case is read more widely than ASCII's (read_plain_literal)
        start.text.push_back(c);
        if (p[i] == '\\')
            i++;
    }
    // "^abc?", "^abc*", "^abc{0,2}": the last character may be absent ('+' keeps it).
    if (i < p.size() && strchr("?*{", p[i]))
        pop_character(start.text);
    if (start.text.empty())
        return false;
    start.caseless = start.caseless && has_ascii_letter(start.text);
    *out = std::move(start);
    return true;
}

namespace {

// The ')' closing the group that opens at `at`, or npos.
size_t group_end(const std::string& p, size_t at) {
    int depth = 0;
    for (size_t i = at; i < p.size(); i++) {
        if (p[i] == '\\') {
            i++;
        } else if (p[i] == '[') {
            i = class_end(p, i);
            if (i == std::string::npos)
                return i;
        } else if (p[i] == '(') {
            depth++;
        } else if (p[i] == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// "(?:word|word|word)" or "(word|word)" between `open` and `close`: the words, or none.
std::vector<std::string> plain_words(const std::string& p, size_t open, size_t close) {
    size_t body = open + 1;
    if (p.compare(body, 2, "?:") == 0)
        body += 2;
    std::vector<std::string> words(1);
    for (size_t i = body; i < close; i++) {
        if (p[i] == '|')
            words.emplace_back();
        else if (strchr("\\^$.[]()*+?{}", p[i]))
            return {};
        else
            words.back().push_back(p[i]);
    }
    for (const std::string& word : words)
        if (word.size() < 3)
            return {};
    return words;
}

}  // namespace

std::vector<std::string> required_one_of(const std::string& p) {
    if (changes_the_reading(p) || has_top_level_alternation(p))
        return {};
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i] == '\\') {
            i++;
        } else if (p[i] == '[') {
            i = class_end(p, i);
            if (i == std::string::npos)
                return {};
        } else if (p[i] == '(') {
            const size_t close = group_end(p, i);
            if (close == std::string::npos)
                return {};
            // A group that may be absent ("(?:a|b)?", "*", "{0,1}") is not required.
            const bool optional = close + 1 < p.size() && strchr("?*{", p[close + 1]);
            if (!optional)
                if (std::vector<std::string> words = plain_words(p, i, close); !words.empty())
                    return words;
            i = close;
        }
    }
    return {};
}
