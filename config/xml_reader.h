#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "config/xml_tag_stack.h"

// Streaming reader for the settings files' XML dialect. It builds no tree: each call hands out
// one opening tag or one value and keeps only the stack of open tag names. Problems are reported
// through library_code_notify (module 105); callers see them only as false results and keep their
// defaults. Memory stays bounded whatever the input: values go into the caller's buffers (longer
// text is read and dropped) and at most max_open_tags names are kept open.
//
// Reading a list: read_tag() in a loop; for a known name read_data() or a nested loop; for any
// other name skip_data(). read_tag() returns false at the list's own closing tag.
class velk_xml_reader {
  public:
    static constexpr int max_open_tags = 256;

    virtual ~velk_xml_reader() = default;

    // Checks the first line of a file (read by the caller with fget_line).
    bool check_xml_header_string(const char* line);
    // True when an opening tag was read into dest; false at a closing tag or the end of the input.
    bool read_tag(char* dest, int capacity);
    // True when the value was read; the closing tag is then read and checked (problems only reported).
    bool read_data(char* dest, int capacity);
    // True when the value was a number; dest is left alone otherwise.
    bool read_data(int* dest);
    // Skips the rest of the element whose opening tag was read last, with everything inside it.
    void skip_data();

    int open_tag_count() const { return stack_.size(); }

  protected:
    // The next byte of the source, or -1 at the end.
    virtual int next_byte() = 0;

  private:
    bool read_block(char* dest, int capacity, bool closing_mode);
    void pop_stack_entry(const char* block);
    bool push_open_tag(const char* name, const char* method);

    velk_xml_tag_stack stack_;
};

// Reads a C-library file opened (and later closed) by the caller, one byte per call.
class velk_xml_file_reader : public velk_xml_reader {
  public:
    explicit velk_xml_file_reader(FILE* file);

  protected:
    int next_byte() override;

  private:
    FILE* file_;
};

// Reads a copy of the given bytes; used for text already in memory (tests, fuzzing).
class velk_xml_string_reader : public velk_xml_reader {
  public:
    explicit velk_xml_string_reader(std::string_view data) : data_(data) {}

  protected:
    int next_byte() override;

  private:
    std::string data_;
    size_t position_ = 0;
};
