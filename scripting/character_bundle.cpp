/*
 * Writes and parses the length-prefixed export bundle. write_character_bundle emits the header
 * line with the version, one "automation SIZE" part, one "script SIZE NAME" part per script and a
 * closing "end" line. read_character_bundle walks the same layout with take_line, skipping exactly
 * SIZE bytes per part and then demanding a line feed, so a part's bytes may hold anything, line
 * feeds included. Script names must pass valid_bundled_script_name on the way in, and any failure
 * empties the output and reports a line number.
 */
#include "scripting/character_bundle.h"

#include <charconv>
#include <set>

namespace {

// Reads one line ending in a line feed from `text` at `at`; false at the end of the text.
bool take_line(std::string_view text, size_t* at, std::string_view* line) {
    // A final piece with no line feed is not a line, so text cut off before its last line feed
    // yields false; an "end" with no "\n" after it is reported as a file without its end line.
    if (*at >= text.size())
        return false;
    const size_t end = text.find('\n', *at);
    if (end == std::string_view::npos)
        return false;
    *line = text.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

// At most 9 digits, so the value is at most 999,999,999 and cannot overflow; `end` must reach the
// last byte, so "12x" is refused rather than read as 12.
bool read_size(std::string_view digits, size_t* out) {
    if (digits.empty() || digits.size() > 9)
        return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *out);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

bool is_character_bundle(std::string_view text) {
    // substr clamps at the text's size, so text shorter than the header compares unequal instead
    // of throwing.
    return text.substr(0, bundle_header.size()) == bundle_header;
}

bool valid_bundled_script_name(std::string_view name, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (name.empty() || name.size() > max_bundled_name)
        return refuse("a name is 1 to 200 bytes");
    if (name.front() == '/')
        return refuse("an absolute path would leave the script folder");
    if (name.find(':') != std::string_view::npos)
        return refuse("a ':' names a drive (or a file's stream) on Windows");
    for (char c : name) {
        if (c == '\\')
            return refuse("a backslash is not a folder separator here");
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return refuse("a control byte in a name");
    }
    // Five bytes at least, so something must stand before ".lua".
    if (name.size() < 5 || name.substr(name.size() - 4) != ".lua")
        return refuse("a script's name ends in .lua");
    int parts = 0;
    // `start <= size` lets a trailing '/' produce a final empty part, which is refused. For
    // "lib/util.lua" the parts are "lib" and "util.lua" (parts = 2); after the last part `end` is
    // the size, so `start` passes it and the loop ends.
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return refuse("'..' would leave the script folder");
        if (part.empty())
            return refuse("an empty folder name");
        if (part.front() == '.')
            return refuse("a name part starting with '.'");
        // Counts every part, the file name included, so at most 8 parts pass.
        if (++parts > 8)
            return refuse("more than 8 folders deep");
        start = end + 1;
    }
    return true;
}

std::string write_character_bundle(const character_bundle& bundle) {
    std::string out(bundle_header);
    out += std::to_string(bundle_version) + "\n";
    // The automation part is always written, even when empty: "automation 0\n\n", which the reader
    // accepts as size 0 followed by its line feed.
    out += "automation " + std::to_string(bundle.automation.size()) + "\n" + bundle.automation + "\n";
    for (const bundled_script& script : bundle.scripts)
        out += "script " + std::to_string(script.text.size()) + " " + script.name + "\n" + script.text + "\n";
    out += "end\n";
    return out;
}

bool read_character_bundle(std::string_view text, character_bundle* out, std::string* error) {
    *out = character_bundle{};
    int line_number = 0;
    auto fail = [&](const std::string& why) {
        *out = character_bundle{};
        if (error)
            *error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    size_t at = 0;
    std::string_view line;
    ++line_number;
    if (!take_line(text, &at, &line) || line.substr(0, bundle_header.size()) != bundle_header)
        return fail("not a quorvane export (it does not begin with \"" + std::string(bundle_header) + "\")");
    size_t version = 0;
    // The version is the rest of the first line: "# quorvane export 1" gives "1"; 0 is refused
    // here and versions newer than bundle_version just below.
    if (!read_size(line.substr(bundle_header.size()), &version) || version < 1)
        return fail("not a version number: '" + std::string(line.substr(bundle_header.size())) + "'");
    if (version > size_t(bundle_version))
        return fail("an export of version " + std::to_string(version) + ", newer than this client reads (" +
                    std::to_string(bundle_version) + ")");
    bool automation_seen = false;
    std::set<std::string, std::less<>> names;
    while (true) {
        ++line_number;
        if (!take_line(text, &at, &line))
            return fail("the file ends without its \"end\" line (was it cut short?)");
        if (line == "end") {
            // "end" must be the last bytes; even a trailing blank line fails.
            if (at != text.size())
                return fail("bytes after the \"end\" line");
            return true;
        }
        // For "script 12 lib/a.lua": kind "script", rest "12 lib/a.lua", digits "12", name
        // "lib/a.lua". For "automation 5" there is no second space and digits is "5".
        const size_t space = line.find(' ');
        const std::string_view kind = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        const size_t second = rest.find(' ');
        const std::string_view digits = rest.substr(0, second);
        std::string_view name;
        size_t size = 0;
        if (!read_size(digits, &size))
            return fail("'" + std::string(line.substr(0, 60)) + "' is not \"automation SIZE\", \"script SIZE NAME\" or \"end\"");
        if (kind == "automation") {
            if (second != std::string_view::npos)
                return fail("\"automation SIZE\" has no name");
            if (automation_seen)
                return fail("a second automation part");
            automation_seen = true;
        } else if (kind == "script") {
            if (second == std::string_view::npos)
                return fail("a script without a name");
            name = rest.substr(second + 1);
            std::string why;
            if (!valid_bundled_script_name(name, &why))
                return fail("script '" + std::string(name.substr(0, max_bundled_name)) + "': " + why);
            if (!names.insert(std::string(name)).second)
                return fail("script '" + std::string(name) + "' twice");
            if (out->scripts.size() >= max_bundled_scripts)
                return fail("more than " + std::to_string(max_bundled_scripts) + " scripts");
        } else {
            return fail("'" + std::string(kind.substr(0, 40)) + "' is not \"automation\", \"script\" or \"end\"");
        }
        // The first test keeps the subtraction from wrapping. Example: at = 20, a text of 30 bytes
        // and size 9 need byte 29 to be the line feed.
        if (size > text.size() - at || text.size() - at - size < 1 || text[at + size] != '\n')
            return fail("the file ends inside " +
                        (name.empty() ? std::string("the automation part") : "script '" + std::string(name) + "'") +
                        " (or its size is wrong)");
        const std::string_view bytes = text.substr(at, size);
        // Line feeds inside a part are counted, so errors after it name the right line.
        for (char c : bytes) line_number += c == '\n';
        ++line_number;  // the bytes' last line, ended by the line feed after them
        at += size + 1;
        // A bundle with no automation part still reads, leaving `automation` empty.
        if (kind == "automation")
            out->automation.assign(bytes);
        else
            out->scripts.push_back({std::string(name), std::string(bytes)});
    }
}
