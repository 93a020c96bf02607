#pragma once
// A character's command history kept across restarts: text, oldest command first, one a line; in a
// line "\\" is a backslash, "\n" a line feed (a command of several lines) and "\r" a carriage return.
//
//   # quorvane history 1
//   look
//   kill bob
//
// The reader takes any bytes: a file without the first line is refused whole (it is not a history),
// an empty line or one longer than a command can be is skipped, and only the newest `keep` commands
// are kept. The writer saves with the crash-safe save, so a kill during a save keeps the old file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct command_history_contents {
    std::vector<std::string> oldest_first;
    std::string problem;  // empty, or why the file was not read ("is not a history file")
};

inline constexpr size_t command_history_longest_command = 10000;

command_history_contents parse_command_history(std::string_view text, size_t keep);
std::string command_history_text(const std::vector<std::string>& oldest_first);

// A missing file is an empty history without a problem.
command_history_contents load_command_history(const std::string& path, size_t keep);
// False (the old file kept) with the reason in `why`.
bool save_command_history(const std::string& path, const std::vector<std::string>& oldest_first,
                          std::string* why);
