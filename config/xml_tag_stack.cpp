/*
 * Keeps open tag names in a vector, innermost last, each cut to max_name_length characters when
 * pushed.
 */
#include "config/xml_tag_stack.h"

#include <cstring>

void velk_xml_tag_stack::push(const char* name) {
    size_t length = strnlen(name, max_name_length);
    entries_.emplace_back(name, length);
}

bool velk_xml_tag_stack::pop(std::string* name) {
    if (entries_.empty()) {
        name->clear();
        return false;
    }
    *name = std::move(entries_.back());
    entries_.pop_back();
    return true;
}
