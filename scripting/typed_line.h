#pragma once
// Typing comforts: a typed line split into commands at the command separator (";;" by default:
// "look;;score" is two commands), and a repeat prefix ("#3 north" is three "north").

#include <string>
#include <string_view>
#include <vector>

// The most times one "#N" prefix repeats a command; a larger N is cut to this.
constexpr int typed_repeat_limit = 100;

// Splits at every occurrence of `separator` (an empty separator does not split). Empty pieces are
// kept as empty commands only when the whole line is empty ("" -> one empty command).
std::vector<std::string> split_commands(std::string_view line, std::string_view separator);

// "#N rest" -> N copies of rest (N from 1 to typed_repeat_limit; `cut` set when N was larger).
// Anything else -> the command once.
std::vector<std::string> expand_repeat(const std::string& command, bool* cut = nullptr);
