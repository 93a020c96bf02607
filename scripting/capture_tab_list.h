#pragma once
// The names of a character's capture tabs (a trigger's "tab=", qv.echo_to), kept across restarts so
// that the tabs are there again at the next log-in, in the order they were first made; their text is
// not kept. The file is text: a first line "# quorvane capture tabs 1", then one name per line. A name
// that is no valid tab name (trigger_kinds.h) is skipped; at most max_tabs are kept.

#include <cstddef>
#include <string>
#include <vector>

class capture_tab_list {
  public:
    static constexpr size_t max_tabs = 32;

    // True when `tab` is new to the list (and was added): the list wants saving.
    bool note(const std::string& tab);
    const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }

    // The file's text, and the names read from one (the list is replaced).
    std::string text() const;
    void read(const std::string& text);

    // The crash-safe save to `path`, and the load from it (a missing file is an empty list); false with
    // `why`.
    bool save(const std::string& path, std::string* why) const;
    bool load(const std::string& path, std::string* why);

  private:
    std::vector<std::string> names_;
};
