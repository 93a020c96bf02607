#pragma once

#include <cstdio>
#include <string>

#include "config/xml_tag_stack.h"

// Streaming writer for the settings files' XML dialect: a fixed header line, nested elements
// without attributes, one value per leaf, and only the three entities &lt; &gt; &amp;.
// Nothing is buffered here; every call writes its text at once through write_text().
class velk_xml_writer {
  public:
    virtual ~velk_xml_writer() = default;

    // `<?xml version="1.0" encoding="ISO-8859-1"?>` and a line end; false when nothing could be written.
    bool write_header();
    void write_tag(const char* name, bool line_break, const char* attributes = nullptr);
    void write_string(const char* text);
    void end_tag(const char* expected_name, bool indent);
    void write_final_line_end();

    // The usual leaf element: opening tag, value, closing tag and line end on one line.
    void write_leaf(const char* name, const char* value);
    void write_leaf(const char* name, int value);

    int depth() const { return depth_; }
    // False once any write to the destination has failed; stays false.
    bool ok() const { return ok_; }

  protected:
    // Writes the text to the destination; false when it could not be written whole.
    virtual bool write_text(const char* text) = 0;

  private:
    void emit(const char* text);
    void emit_escaped(const char* text);
    void emit_indent(int levels);

    int depth_ = 0;
    bool ok_ = true;
    velk_xml_tag_stack stack_;
};

// Writes to a C-library file opened (and later closed) by the caller.
class velk_xml_file_writer : public velk_xml_writer {
  public:
    explicit velk_xml_file_writer(FILE* file);

  protected:
    bool write_text(const char* text) override;

  private:
    FILE* file_;
};

// Collects the text in memory; used where a file is not wanted (tests, fuzzing, previews).
class velk_xml_string_writer : public velk_xml_writer {
  public:
    const std::string& text() const { return text_; }

  protected:
    bool write_text(const char* text) override;

  private:
    std::string text_;
};
