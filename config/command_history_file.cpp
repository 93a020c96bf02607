/*
 * Reads and writes a command history as text: a fixed header line, then one command per line,
 * oldest first. Backslash, line feed and carriage return are escaped so that each command stays on
 * one line. parse_command_history checks the header, unescapes each non-blank line, drops
 * over-long commands and keeps the newest `keep`; command_history_text writes the inverse.
 * load_command_history and save_command_history wrap these two with a size-bounded read and a
 * replace through velk_safe_file_save.
 */
#include "config/command_history_file.h"

#include <cstdio>
#include <filesystem>

#include "config/safe_file_save.h"
#include "platform/fs.h"

namespace {

constexpr std::string_view header = "# quorvane history 1";
// 1,000 commands of the longest kind, escaped, fit; anything bigger is not ours.
constexpr size_t max_file_bytes = 32u << 20;

// A backslash followed by n or r becomes a line feed or a carriage return. Any other escaped
// character stands for itself, so "\\\\" gives "\\". A lone trailing backslash is kept as it is.
// For example, a\nb (four characters) gives a, a line feed, and b.
std::string unescape(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Backslashes are doubled, so unescape cannot read a real backslash followed by n as an escape.
void append_escaped(std::string& out, std::string_view command) {
    for (char c : command) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

}  // namespace

command_history_contents parse_command_history(std::string_view text, size_t keep) {
    command_history_contents contents;
    // The CR is stripped before comparing, so header lines ending in CRLF are accepted. Empty text
    // fails the header check and sets a problem.
    size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    if (first != header) {
        contents.problem = "is not a history file (its first line is not \"" + std::string(header) + "\")";
        return contents;
    }
    std::vector<std::string>& commands = contents.oldest_first;
    // The loop stops once no line feed is left. A final line without a line feed is still read.
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are skipped; command_history_text never writes an empty command.
        if (line.empty())
            continue;
        std::string command = unescape(line);
        // A command whose length equals the limit is dropped as well.
        if (command.size() >= command_history_longest_command)
            continue;
        commands.push_back(std::move(command));
    }
    // Keeps the newest `keep` commands. For example, 1,200 read with keep 1,000 drops the first
    // 200; keep 0 drops all of them.
    if (commands.size() > keep)
        commands.erase(commands.begin(), commands.end() - std::ptrdiff_t(keep));
    return contents;
}

std::string command_history_text(const std::vector<std::string>& oldest_first) {
    std::string out(header);
    out += '\n';
    for (const std::string& command : oldest_first) {
        if (command.empty())
            continue;
        append_escaped(out, command);
        out += '\n';
    }
    return out;
}

command_history_contents load_command_history(const std::string& path, size_t keep) {
    // When platform_stat fails, the result is empty contents with no problem, so a missing file is
    // not reported as an error.
    if (!platform_stat(path.c_str(), nullptr))
        return {};
    std::string text, why;
    if (!platform_read_regular_file(path, max_file_bytes, &text, &why)) {
        command_history_contents contents;
        contents.problem = why;
        return contents;
    }
    return parse_command_history(text, keep);
}

bool save_command_history(const std::string& path, const std::vector<std::string>& oldest_first,
                          std::string* why) {
    // A new character has no configuration folder yet.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    velk_safe_file_save file(path);
    FILE* out = file.open();
    if (out == nullptr) {
        if (why != nullptr)
            *why = "cannot be created";
        return false;
    }
    const std::string text = command_history_text(oldest_first);
    if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
        // After a short write the new file is abandoned, so the old history stays as it was.
        file.abandon();
        if (why != nullptr)
            *why = "could not be written";
        return false;
    }
    if (!file.commit()) {
        if (why != nullptr)
            *why = "could not be written (the old file is kept)";
        return false;
    }
    return true;
}
