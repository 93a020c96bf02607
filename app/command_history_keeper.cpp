/*
 * Keeps the input line's "logged_in" history list in step with the character's history file. A
 * change is detected by comparing the input's revision counter for the list with the revision last
 * loaded or saved. tick saves only after a change has waited save_delay_ms, and logged_in saves
 * the previous character's list before loading the next one. The file holds commands oldest first
 * while the list is newest first, so both load and save reverse them.
 */
#include "app/command_history_keeper.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "config/command_history_file.h"
#include "foundation/log.h"
#include "scripting/character_files.h"

namespace {
constexpr const char* list_name = "logged_in";
}

command_history_keeper::command_history_keeper(mw_input_port& input,
                                               std::function<void(const std::string&)> notice)
    : input_(input), notice_(std::move(notice)) {}

// With no path, nothing ever counts as changed, so nothing is saved without a character's file.
bool command_history_keeper::changed() const {
    return !path_.empty() && input_.history_revision(list_name) != saved_revision_;
}

void command_history_keeper::logged_in(const std::string& character) {
    // The list still holds the previous character's commands when they were not saved yet.
    save_now();
    path_ = character_files_for(character).history_path;
    change_seen_ms_ = 0;
    if (path_.empty())
        return;
    // A file with a problem is still loaded as far as it goes, and then set aside.
    command_history_contents loaded = load_command_history(path_, kept_commands);
    if (!loaded.problem.empty()) {
        // Set aside rather than saved over: whatever it holds stays for the player to look at.
        const std::string aside = path_ + ".unreadable";
        std::error_code error;
        std::filesystem::rename(path_, aside, error);
        log_printf("Warning in command_history_keeper::logged_in(), %s %s.\n", path_.c_str(),
                   loaded.problem.c_str());
        notice_("The command history " + path_ + " was not read: it " + loaded.problem + "." +
                (error ? std::string() : " It is kept as " + aside + "."));
    }
    std::reverse(loaded.oldest_first.begin(), loaded.oldest_first.end());
    input_.replace_history(list_name, loaded.oldest_first, kept_commands);
    // Taken after the replace, so the loaded list itself counts as saved.
    saved_revision_ = input_.history_revision(list_name);
}

void command_history_keeper::tick(uint64_t now_ms) {
    if (!changed()) {
        change_seen_ms_ = 0;
        return;
    }
    // The first tick to see a change starts the clock. A change seen at 5000 ms is saved by the
    // first tick at or after 15000 ms, and further typing meanwhile joins that one save.
    if (change_seen_ms_ == 0)
        change_seen_ms_ = now_ms;
    else if (now_ms - change_seen_ms_ >= save_delay_ms)
        save_now();
}

void command_history_keeper::save_now() {
    if (!changed())
        return;
    std::vector<std::string> commands = input_.history_commands(list_name);
    std::reverse(commands.begin(), commands.end());
    const unsigned revision = input_.history_revision(list_name);
    std::string why;
    // Reset before saving, so a failed save waits another full delay before the tick retries.
    change_seen_ms_ = 0;
    if (!save_command_history(path_, commands, &why)) {
        log_printf("Error in command_history_keeper::save_now(), %s %s.\n", path_.c_str(), why.c_str());
        // The player hears only of the first failure in a row; a later success clears
        // save_failed_.
        if (!save_failed_)
            notice_("The command history " + path_ + " " + why + ".");
        save_failed_ = true;
        return;
    }
    save_failed_ = false;
    saved_revision_ = revision;
}
