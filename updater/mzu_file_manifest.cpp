/*
 * Reads, checks and writes manifest lines of the form hash, size, name. parse_line splits one line
 * and refuses bad fields; load_file feeds it each line of a file and builds the entry list plus
 * the name index, dropping everything on the first syntax error. The list keeps order while index_
 * maps each name to its list node, so every add or removal must touch both; std::list iterators
 * stay valid across other insertions and erasures, which is what lets the index hold them.
 * save_file writes the list back in the same syntax.
 */
#include "updater/mzu_file_manifest.h"

#include <cstdio>
#include <cstring>

#include "config/safe_file_save.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/velk_safe_relative_name.h"

namespace {

void notify_updater(const std::string& text, int flags) {
    library_code_notify(text.c_str(), flags, MODULE_UPDATER);
}

// Sends the two-part report and returns LINE_ERROR so callers can return it directly; strnlen
// keeps the echoed line within length even when it has no terminator.
int syntax_error(const char* label, const char* what, const char* line, size_t length) {
    notify_updater(std::string("Syntax error in ") + label + " - " + what + " for line:", NOTIFY_FERR);
    notify_updater(std::string(line, strnlen(line, length)), NOTIFY_FERR);
    return mzu_file_manifest::LINE_ERROR;
}

// Only lowercase hex digits count, so a hash written in uppercase is refused.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

int mzu_file_manifest::parse_line(const char* line, size_t length, const char* label,
                                  mzu_manifest_entry* out) {
    size_t i = 0;
    while (i < length && is_blank(line[i])) {
        ++i;
    }
    // An empty or all-blank line, one whose first non-blank is '#', or one holding only blanks
    // before "\r" is a comment.
    if (i == length || line[i] == '#' || line[i] == '\r') {
        return LINE_COMMENT;
    }
    size_t hash_start = i;
    while (i < length && !is_blank(line[i]) && line[i] != '\r') {
        ++i;
    }
    size_t hash_length = i - hash_start;
    // The hash field needs at least 10 characters and only its first 10 are checked for hex; the
    // whole field, of any length, is stored, so "abcdef0123XYZ" passes as a hash.
    bool hash_ok = hash_length >= 10;
    for (size_t k = 0; hash_ok && k < 10; ++k) {
        hash_ok = is_hex(line[hash_start + k]);
    }
    if (!hash_ok) {
        return syntax_error(label, "bad or missing hash field", line, length);
    }
    while (i < length && is_blank(line[i])) {
        ++i;
    }
    int64_t size = 0;
    size_t digits = 0;
    // At most 18 digits are read, which keeps size within int64_t; a 19th digit stops the loop and
    // then fails the check below because it is not a blank. "12a" fails the same way.
    while (i < length && line[i] >= '0' && line[i] <= '9' && digits < 18) {
        size = size * 10 + (line[i] - '0');
        ++i;
        ++digits;
    }
    // When the size runs to the end of the line, this check passes and the missing name is caught
    // below instead.
    if (digits == 0 || (i < length && !is_blank(line[i]))) {
        return syntax_error(label, "bad or missing file size", line, length);
    }
    while (i < length && is_blank(line[i])) {
        ++i;
    }
    size_t name_end = length;
    if (name_end > i && line[name_end - 1] == '\r') {
        --name_end;  // a list written with "\r\n" line ends
    }
    if (i >= name_end) {
        return syntax_error(label, "missing file name", line, length);
    }
    const char* why = nullptr;
    if (!velk_safe_relative_name(line + i, name_end - i, &why)) {
        notify_updater(
            std::string("Syntax error in ") + label + " - unsafe file name (" + why + ") for line:",
            NOTIFY_FERR);
        notify_updater(std::string(line, strnlen(line, length)), NOTIFY_FERR);
        return LINE_ERROR;
    }
    // Fields go into out only after every check has passed, so out is untouched on LINE_ERROR and
    // LINE_COMMENT.
    out->hash.assign(line + hash_start, hash_length);
    out->size = size;
    out->name.assign(line + i, name_end - i);
    return LINE_ENTRY;
}

void mzu_file_manifest::clear() {
    entries_.clear();
    index_.clear();
}

const mzu_manifest_entry* mzu_file_manifest::find(const std::string& name) const {
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : &*found->second;
}

// A repeated name keeps its first position in the list and takes the later hash and size.
void mzu_file_manifest::append_entry(const mzu_manifest_entry& entry) {
    auto found = index_.find(entry.name);
    if (found != index_.end()) {
        found->second->hash = entry.hash;
        found->second->size = entry.size;
        return;
    }
    entries_.push_back(entry);
    index_[entry.name] = std::prev(entries_.end());
}

void mzu_file_manifest::update_entry(const std::string& name, const std::string& hash, int64_t size) {
    auto found = index_.find(name);
    if (found != index_.end()) {
        found->second->hash = hash;
        found->second->size = size;
        return;
    }
    // New names go to the head, so they are written first on the next save.
    entries_.push_front(mzu_manifest_entry{name, hash, size});
    index_[name] = entries_.begin();
}

int mzu_file_manifest::load_file(const char* path) {
    FILE* file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    // Old entries are dropped only once the file has opened; a failed open leaves the manifest and
    // loaded_path_ as they were.
    clear();
    loaded_path_ = path;
    // One byte beyond max_file_line for the terminator; a longer line is cut to its first
    // max_file_line characters, which are parsed as the whole line.
    char line[max_file_line + 1];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        size_t length = std::strlen(line);
        bool whole = length > 0 && line[length - 1] == '\n';
        if (whole) {
            line[--length] = '\0';
        } else if (!std::feof(file)) {
            // The rest of an overlong line is no entry of its own.
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        }
        mzu_manifest_entry entry;
        // A syntax error anywhere discards all entries read so far and returns -1, so a half-read
        // manifest is never kept.
        int result = parse_line(line, length, "file manifest", &entry);
        if (result == LINE_ERROR) {
            std::fclose(file);
            clear();
            return -1;
        }
        if (result == LINE_ENTRY) {
            append_entry(entry);
        }
    }
    std::fclose(file);
    // The count is of distinct names, since repeats merge in append_entry.
    return count();
}

int mzu_file_manifest::verify_files(const char* directory) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        std::string path = std::string(directory) + "/" + it->name;
        velk_file_info info;
        // An entry stays only when its path is a regular file of the recorded size; the hash is
        // not compared. The index erase comes first because erasing the node would free it->name.
        if (!velk_filename_get_file_info(path.c_str(), &info) || !info.is_file || info.size != it->size) {
            index_.erase(it->name);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return count();
}

bool mzu_file_manifest::save_file(const char* path) const {
    velk_safe_file_save saver(path);
    FILE* file = saver.open();
    if (file == nullptr) {
        notify_updater(
            std::string("Error in mzu_file_manifest::save_file() - unable to save file '") + path + "'.",
            NOTIFY_FERR);
        return false;
    }
    std::fputs(
        "# This is an automatically generated file - do not modify\n"
        "# It contains a list of the files currently managed by the\n"
        "# updater.  Changing or deleting it may cause your next\n"
        "# update to download far more things than it needs.\n"
        "\n",
        file);
    for (const mzu_manifest_entry& entry : entries_) {
        // A hash shorter than 20 characters is warned about but still written.
        if (entry.hash.size() < 20) {
            notify_updater("Error in mzu_file_manifest::save_file(), file '" + entry.name +
                               "' had short hash len of " + std::to_string(entry.hash.size()) + ".\n",
                           NOTIFY_FWARN);
        }
        // %10lld pads the size to ten columns; parse_line skips any run of blanks, so the file
        // reads back.
        std::fprintf(file, "%s %10lld %s\n", entry.hash.c_str(), static_cast<long long>(entry.size),
                     entry.name.c_str());
    }
    // The result of the fputs and fprintf calls is not looked at; commit alone decides whether the
    // new file replaces the old.
    if (!saver.commit()) {
        notify_updater(
            std::string("Error in mzu_file_manifest::save_file() - unable to save file '") + path + "'.",
            NOTIFY_FERR);
        return false;
    }
    return true;
}
