#pragma once

#include <string>
#include <vector>

// The names of the elements that are open, innermost last. Shared by the XML writer and reader.
// Names are kept cut to max_name_length characters, as the file dialect limits them.
class velk_xml_tag_stack {
  public:
    static constexpr int max_name_length = 999;

    void push(const char* name);
    // Removes the innermost name into *name; false (and *name empty) when nothing is open.
    bool pop(std::string* name);
    bool empty() const { return entries_.empty(); }
    int size() const { return static_cast<int>(entries_.size()); }
    const std::string& top() const { return entries_.back(); }
    void clear() { entries_.clear(); }

  private:
    std::vector<std::string> entries_;
};
