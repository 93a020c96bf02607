/*
 * Turns one typed line into the commands it sends: split_commands cuts it at the separator, and
 * expand_repeat turns a "#N " prefixed command into N copies.
 */
#include "scripting/typed_line.h"

#include <cstdint>

#include <cctype>

std::vector<std::string> split_commands(std::string_view line, std::string_view separator) {
    std::vector<std::string> out;
    if (separator.empty()) {
        out.emplace_back(line);
        return out;
    }
    size_t start = 0;
    while (true) {
        const size_t at = line.find(separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(line.substr(start));
            break;
        }
        out.emplace_back(line.substr(start, at - start));
        start = at + separator.size();
    }
    // Empty pieces are dropped only when there are two or more, so "look;;;;score" gives "look",
    // "", "score" and then two commands, "" stays one empty command, and ";;" alone gives none.
    if (out.size() > 1)
        std::erase_if(out, [](const std::string& s) { return s.empty(); });
    return out;
}

std::vector<std::string> expand_repeat(const std::string& command, bool* cut) {
    if (cut)
        *cut = false;
    if (command.size() < 3 || command[0] != '#' || !isdigit(static_cast<unsigned char>(command[1])))
        return {command};
    size_t i = 1;
    int64_t count = 0;
    // Digits stop adding once count passes the limit, so count never exceeds 1009 however long the
    // number is; it is cut to 100 below.
    while (i < command.size() && isdigit(static_cast<unsigned char>(command[i]))) {
        if (count <= typed_repeat_limit)
            count = count * 10 + (command[i] - '0');
        i++;
    }
    if (i >= command.size() || command[i] != ' ' || count < 1)
        return {command};
    if (count > typed_repeat_limit) {
        count = typed_repeat_limit;
        if (cut)
            *cut = true;
    }
    return std::vector<std::string>(static_cast<size_t>(count), command.substr(i + 1));
}
