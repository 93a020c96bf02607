#pragma once
// Typing comforts: a typed line split into commands at the command separator (";;" by default:
// "look;;score" is two commands), and a repeat prefix ("#3 north" is three "north").

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What one typed or received line may still send. Aliases and trigger sends multiply text ("%0%0%0"
// nested eight deep), so every substitution is measured against it before it is built.
struct line_output_budget {
    static constexpr size_t max_command_bytes = 64 * 1024;
    static constexpr size_t max_line_bytes = 1024 * 1024;
    size_t used = 0;
    bool cut = false;  // something was refused: the caller tells the player once

    // Whether a text of `bytes` may be built now (it fits in what the line has left); sets cut if not.
    bool fits(size_t bytes) {
        if (bytes <= max_line_bytes - used)
            return true;
        cut = true;
        return false;
    }
    // Takes a command of `bytes` about to be sent; false (and cut) when it is too long or too much.
    bool take_command(size_t bytes) {
        if (bytes > max_command_bytes || !fits(bytes)) {
            cut = true;
            return false;
        }
        used += bytes;
        return true;
    }
};

// The most times one "#N" prefix repeats a command; a larger N is cut to this.
constexpr int typed_repeat_limit = 100;

// Splits at every occurrence of `separator` (an empty separator does not split). Empty pieces are
// kept as empty commands only when the whole line is empty ("" -> one empty command).
std::vector<std::string> split_commands(std::string_view line, std::string_view separator);

// "#N rest" -> N copies of rest (N from 1 to typed_repeat_limit; `cut` set when N was larger).
// Anything else -> the command once.
std::vector<std::string> expand_repeat(const std::string& command, bool* cut = nullptr);
