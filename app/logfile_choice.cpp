/*
 * Decides the saved log's path and format from the typed name's ending, falling back to the save
 * dialog's filter for both. It then writes the text and turns the outcome into a message for the
 * player. The message names the format the choice carries.
 */
#include "app/logfile_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {
// The ending of the file name (after its last "."), lower case; empty when it has none. A leading
// dot (".profile") is part of the name, not an ending.
std::string ending_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // No dot, a dot that starts the name or lies in a directory, or a trailing dot all give no
    // ending. For example, "logs.d/run" has its only dot before the name.
    if (dot == std::string::npos || dot <= name_start || dot + 1 >= path.size())
        return std::string();
    std::string ending = path.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ending;
}
}  // namespace

logfile_choice choose_logfile_format(const std::string& path, int filter_index) {
    logfile_choice choice{path, filter_index == 1};
    std::string ending = ending_of(path);
    if (ending == "txt") {
        choice.plain = true;
    } else if (ending == "htm" || ending == "html") {
        choice.plain = false;
    } else if (ending.empty() && !path.empty() && path.back() != '/') {
        if (path.back() != '.')
            choice.path += '.';
        choice.path += choice.plain ? "txt" : "html";
    }
    return choice;
}

std::string write_logfile(const logfile_choice& choice, const std::string& text) {
    const std::string& path = choice.path;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "\n\nError - unable to open file '" + path + "'.\nLogfile was not saved!\n\n";
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose runs even after a short write, and its failure counts too, because buffered data may
    // only reach the file there.
    written = std::fclose(file) == 0 && written;
    if (!written)
        return "\n\nError - unable to write file '" + path + "'.\nLogfile was not saved!\n\n";
    return (choice.plain ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '") + path +
           "'.\n\n";
}
