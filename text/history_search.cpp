/*
 * Runs the backwards history search. start() records the list and the line's text. Each query
 * change calls find_from(), which scans slots upward from a starting slot, and then settle(),
 * which records the hit. take() and cancel() end the search by dropping the list pointer, which is
 * also what active() tests. Slots are read from 2 upward, and the scan stops at the first slot the
 * list reports as unfilled.
 */
#include "text/history_search.h"

#include "text/velk_command_history.h"

namespace {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A plain substring scan with only A to Z folded; for example 'KI' is found in 'kill bob' at
// offset 0. An empty part returns true, even on empty text.
bool holds_ignoring_case(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && lower_ascii(text[at + i]) == lower_ascii(part[i])) ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

const std::string no_text;

}  // namespace

void history_search::start(const velk_history_list& list, std::string typed) {
    list_ = &list;
    typed_ = std::move(typed);
    query_.clear();
    shown_ = typed_;
    slot_ = -1;
}

int history_search::find_from(int from) const {
    if (list_ == nullptr)
        return -1;
    // Slots below 2 are never searched.
    for (int slot = from < 2 ? 2 : from; list_->filled(slot); ++slot)
        if (holds_ignoring_case(list_->slot(slot), query_))
            return slot;
    return -1;
}

// A miss sets slot_ to -1 but leaves shown_ at the last match or the typed text, so the line does
// not go blank.
void history_search::settle(int found) {
    slot_ = found;
    if (found >= 0)
        shown_ = list_->slot(found);
}

void history_search::add_text(std::string_view more) {
    if (!active() || more.empty())
        return;
    query_ += more;
    // The scan starts at the current match itself, not past it, so a longer query that the current
    // command still holds keeps that command.
    settle(find_from(slot_ < 0 ? 2 : slot_));
}

void history_search::remove_last_character() {
    if (!active() || query_.empty())
        return;
    size_t cut = query_.size() - 1;
    // A whole UTF-8 character goes, its continuation bytes with it.
    while (cut > 0 && (static_cast<unsigned char>(query_[cut]) & 0xC0) == 0x80) --cut;
    query_.resize(cut);
    if (query_.empty()) {
        slot_ = -1;
        shown_ = typed_;
        return;
    }
    // A shorter query may match newer commands than the current one, so the scan restarts at slot
    // 2.
    settle(find_from(2));
}

void history_search::older() {
    if (!active() || query_.empty())
        return;
    const int found = find_from(slot_ < 0 ? 2 : slot_ + 1);
    // At the oldest match the search stays on it, as a shell's does.
    if (found >= 0)
        settle(found);
}

std::string history_search::take() {
    // With no match the typed text is returned, not shown_, which may still hold an earlier match.
    std::string line = slot_ >= 0 ? shown_ : typed_;
    list_ = nullptr;
    return line;
}

std::string history_search::cancel() {
    list_ = nullptr;
    return typed_;
}

const std::string& history_search::match() const {
    // no_text lives at namespace scope, so the returned reference stays valid after the call.
    return slot_ >= 0 ? shown_ : no_text;
}

std::string history_search::status() const {
    std::string line = "History search '" + query_ + "'";
    if (query_.empty())
        return line + ": type part of a command";
    if (slot_ < 0)
        return line + ": no match";
    return line + ": " + shown_;
}
