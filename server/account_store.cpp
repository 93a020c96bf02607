/*
 * Keeps each account as a text file of "key value" lines in the data folder's accounts folder,
 * named by the normalised character name. open creates both folders. load and save pass the name
 * through normalise_name first, so only an allowed name reaches a file path.
 */
#include "server/account_store.h"

#include "server/server_log.h"

#include "platform/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// An existing folder counts as success even though mkdir fails then; errno is restored to mkdir's
// failure so the caller reports that reason instead of stat's.
bool make_folder(const std::string& path) {
    if (platform_mkdir(path.c_str(), 0700))
        return true;
    int error = errno;  // the reason to report when the folder is not there after all
    platform_file_stat info;
    if (platform_stat(path.c_str(), &info) && info.is_dir)
        return true;
    errno = error;
    return false;
}

// Text fields are single lines; anything that could break the line format is replaced.
std::string one_line(const std::string& text) {
    std::string result;
    for (char c : text) result += (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
    return result;
}

}  // namespace

account_store::account_store(std::string folder) : data_folder(std::move(folder)) {}

bool account_store::open() {
    if (!make_folder(data_folder) || !make_folder(data_folder + "/accounts")) {
        server_log_error("Error in account_store::open() - cannot create data folder '%s': %s",
                         data_folder.c_str(), platform_error_text().c_str());
        return false;
    }
    return true;
}

std::string account_store::normalise_name(const std::string& name) {
    // The length counts the bytes as given, and only ASCII letters pass, folded to lower case:
    // "Bob" gives "bob", while "Bo" and "Anne-Marie" give empty.
    if (name.size() < 3 || name.size() > 16)
        return {};
    std::string lower;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return {};
        lower += c;
    }
    return lower;
}

std::string account_store::path_of(const std::string& name) const {
    // Every caller here passes a normalised name, so the file name is letters only.
    return data_folder + "/accounts/" + name + ".account";
}

bool account_store::exists(const std::string& name) const {
    std::string lower = normalise_name(name);
    return !lower.empty() && platform_stat(path_of(lower).c_str(), nullptr);
}

bool account_store::load(const std::string& name, account_record* record) const {
    std::string lower = normalise_name(name);
    if (lower.empty())
        return false;
    std::ifstream in(path_of(lower));
    if (!in)
        return false;
    *record = account_record{};
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first space, so a value keeps its own spaces; a line with no space gives
        // an empty value, and unknown keys are skipped.
        size_t blank = line.find(' ');
        std::string key = line.substr(0, blank);
        std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "name")
            record->name = value;
        else if (key == "salt")
            record->password.salt_hex = value;
        else if (key == "iterations")
            record->password.iterations = std::atoi(value.c_str());
        else if (key == "hash")
            record->password.hash_hex = value;
        else if (key == "ship")
            record->ship_name = value;
        else if (key == "first")
            record->first_name = value;
        else if (key == "last")
            record->last_name = value;
        else if (key == "created")
            record->created = std::atoll(value.c_str());
        else if (key.rfind("fkey", 0) == 0) {
            // "fkey3" gives 3 and fills slot 2; numbers outside 1 to 12 are ignored.
            const int number = std::atoi(key.c_str() + 4);
            if (number >= 1 && number <= static_cast<int>(record->function_keys.size()))
                record->function_keys[number - 1] = value;
        }
    }
    // A file whose name line does not match the requested account, or that has no hash, is
    // refused; by then *record has already been reset and filled.
    if (record->name != lower || record->password.hash_hex.empty()) {
        server_log_error("Error in account_store::load() - account file of '%s' is damaged.", lower.c_str());
        return false;
    }
    return true;
}

bool account_store::save(const account_record& record) const {
    std::string lower = normalise_name(record.name);
    if (lower.empty())
        return false;
    std::ostringstream text;
    // The name written is the normalised form, so it passes load's name check.
    text << "name " << lower << "\nsalt " << record.password.salt_hex << "\niterations "
         << record.password.iterations << "\nhash " << record.password.hash_hex << "\nship "
         << one_line(record.ship_name) << "\nfirst " << one_line(record.first_name) << "\nlast "
         << one_line(record.last_name) << "\ncreated " << record.created << "\n";
    // Only set keys are written, numbered from 1, which matches how load parses fkey lines.
    for (size_t key = 0; key < record.function_keys.size(); ++key)
        if (!record.function_keys[key].empty())
            text << "fkey" << key + 1 << " " << one_line(record.function_keys[key]) << "\n";
    std::string content = text.str();
    std::string final_path = path_of(lower);
    if (!platform_write_file_durably(final_path, content, 0600)) {
        server_log_error("Error in account_store::save() - cannot write account '%s': %s", lower.c_str(),
                         platform_error_text().c_str());
        return false;
    }
    return true;
}
