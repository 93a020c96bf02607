/*
 * Keeps an ordered list of distinct, valid capture tab names and saves or loads it as a header
 * line plus one name per line. read and load rebuild the list through note, so a name the list
 * refuses is simply dropped.
 */
#include "scripting/capture_tab_list.h"

#include <algorithm>

#include "config/safe_file_save.h"
#include "platform/fs.h"
#include "scripting/trigger_kinds.h"

namespace {
constexpr const char* header = "# quorvane capture tabs 1";
// Names of at most 40 bytes, at most max_tabs of them: a sane file is small.
constexpr size_t max_file_bytes = 64 * 1024;
}  // namespace

// Returns true only when the name was added. A full list, an invalid name or a duplicate is
// refused.
bool capture_tab_list::note(const std::string& tab) {
    if (names_.size() >= max_tabs || !valid_capture_tab(tab, nullptr) ||
        std::find(names_.begin(), names_.end(), tab) != names_.end())
        return false;
    names_.push_back(tab);
    return true;
}

std::string capture_tab_list::text() const {
    std::string out = std::string(header) + "\n";
    for (const std::string& name : names_) out += name + "\n";
    return out;
}

// Comment lines, including the header, and empty lines are skipped. Each name then passes through
// note.
void capture_tab_list::read(const std::string& text) {
    names_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            note(line);
        start = end + 1;
    }
}

bool capture_tab_list::save(const std::string& path, std::string* why) const {
    if (!velk_safe_file_save::save_text(path, text())) {
        if (why)
            *why = "could not write " + path + " (the old file is kept)";
        return false;
    }
    return true;
}

// A missing file is no error: the list is left empty and the call succeeds. A file is read only up
// to max_file_bytes.
bool capture_tab_list::load(const std::string& path, std::string* why) {
    names_.clear();
    if (!platform_stat(path.c_str(), nullptr))
        return true;
    std::string text, reason;
    if (!platform_read_regular_file(path, max_file_bytes, &text, &reason)) {
        if (why)
            *why = path + " was not read: it " + reason;
        return false;
    }
    read(text);
    return true;
}
