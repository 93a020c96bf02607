#pragma once
// The "//" words of the scripting core: //alias, //trigger, //watch, //timer, //key, //lua, //reload,
// //export, //import. The shell routes a typed "//" line here first; run() answers with the text to show.
// Changes made here are saved to the character's file at once.
//
// An argument is one word, or anything in braces ("{^You see (.+)$}"); the last argument of a
// definition is the rest of the line (braces around all of it are removed).

#include <string>
#include <vector>

class scripting_core;

class script_commands {
  public:
    explicit script_commands(scripting_core& core) : core_(core) {}

    // True when the line's first word is one of ours (the whole word, any case).
    bool handles(const std::string& line) const;
    // Runs it; the text to show (lines separated by "\n").
    std::string run(const std::string& line);
    // One line per word, for "//commands".
    static std::vector<std::string> help_lines();

  private:
    std::string alias(const std::string& args);
    std::string trigger(const std::string& args);
    std::string watch(const std::string& args);
    std::string timer(const std::string& args);
    std::string key(const std::string& args);
    void saved();

    scripting_core& core_;
};
