/*
 * Produces XML text through a subclass's write_text(). write_tag pushes the name on a tag stack
 * and raises the depth, write_string and write_leaf add escaped content, and end_tag pops the
 * stack to close the most recently opened element, so tags close in reverse order of opening
 * whatever name the caller passes. All output goes through emit(), which clears ok_ on the first
 * failed write and never sets it again, so one ok() check at the end covers the whole document.
 */
#include "config/xml_writer.h"

#include "foundation/log.h"

namespace {
const char* const xml_header_line = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
}

bool velk_xml_writer::write_header() {
    emit(xml_header_line);
    emit("\n");
    // ok_ reflects every earlier write as well, not just the header, since nothing resets it.
    return ok_;
}

void velk_xml_writer::write_tag(const char* name, bool line_break, const char* attributes) {
    if (name == nullptr) {
        library_code_notify("Error in velk_xml_writer::write_tag(), NULL tag.\n", NOTIFY_SANITY, MODULE_XML);
        return;
    }
    // The name is pushed before it is written; end_tag later takes the closing name from this same
    // stack entry.
    stack_.push(name);
    emit_indent(depth_);
    emit("<");
    emit_escaped(stack_.top().c_str());
    if (attributes != nullptr) {
        emit(" ");
        emit(attributes);
    }
    emit(line_break ? ">\n" : ">");
    // Depth rises after the indent is written, so children of an element opened at depth 0 get two
    // spaces.
    depth_++;
}

void velk_xml_writer::write_string(const char* text) {
    if (text == nullptr) {
        library_code_notify("Error in velk_xml_writer::write_string(), NULL data.\n", NOTIFY_SANITY,
                            MODULE_XML);
        return;
    }
    emit_escaped(text);
}

void velk_xml_writer::end_tag(const char* expected_name, bool indent) {
    // The guard keeps a surplus end_tag from driving the depth negative; the closing tag then
    // lines up with its opening tag, which was indented at this reduced depth.
    if (depth_ > 0) {
        depth_--;
    }
    if (indent) {
        emit_indent(depth_);
    }
    emit("</");
    std::string popped;
    // The closing name comes from the stack, not from expected_name, which is only compared; a
    // mismatch warns but still writes the stacked name, so the output stays nested.
    if (stack_.pop(&popped)) {
        emit_escaped(popped.c_str());
        if (expected_name != nullptr && popped != expected_name) {
            library_code_notify("Warning in velk_xml_writer::end_tag(), tried to close wrong tag.\n",
                                NOTIFY_PERR, MODULE_XML);
        }
    } else {
        library_code_notify("Error in velk_xml_writer::end_tag(), tag stack empty.\n", NOTIFY_SANITY,
                            MODULE_XML);
        emit("_BOGUS_ENDING_TAG_");
    }
    emit(">\n");
}

void velk_xml_writer::write_final_line_end() {
    emit("\n");
}

void velk_xml_writer::write_leaf(const char* name, const char* value) {
    write_tag(name, false);
    write_string(value);
    // With indent false the closing tag follows the value on the same line; e.g. name "x", value
    // "5" at depth 1 gives "  <x>5</x>" and a line end.
    end_tag(nullptr, false);
}

void velk_xml_writer::write_leaf(const char* name, int value) {
    // 16 bytes hold any 32-bit int in decimal: "-2147483648" is 11 characters plus the terminator.
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    write_leaf(name, number);
}

void velk_xml_writer::emit(const char* text) {
    if (!write_text(text)) {
        ok_ = false;
    }
}

void velk_xml_writer::emit_escaped(const char* text) {
    // Runs of plain bytes go out in one piece; only the three special characters are replaced.
    std::string out;
    // Quotes pass through unchanged; e.g. "a<b & c" becomes "a&lt;b &amp; c".
    for (const char* p = text; *p != '\0'; p++) {
        switch (*p) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            default:
                out += *p;
                break;
        }
    }
    emit(out.c_str());
}

void velk_xml_writer::emit_indent(int levels) {
    if (levels > 0) {
        // Two spaces per level: depth 3 gives six spaces, and zero or negative levels write
        // nothing.
        emit(std::string(static_cast<size_t>(levels) * 2, ' ').c_str());
    }
}

velk_xml_file_writer::velk_xml_file_writer(FILE* file) : file_(file) {
    if (file_ == nullptr) {
        library_code_notify("Error in velk_xml_file_writer::velk_xml_file_writer(), NULL file handle.\n",
                            NOTIFY_HARDFAIL, MODULE_XML);
    }
}

bool velk_xml_file_writer::write_text(const char* text) {
    if (file_ == nullptr) {
        return false;
    }
    // An empty string counts as written, because fprintf returns 0 for it and the > 0 test below
    // would report a failure.
    if (*text == '\0') {
        return true;
    }
    return fprintf(file_, "%s", text) > 0;
}

bool velk_xml_string_writer::write_text(const char* text) {
    // Appending to memory always reports success, so a string writer's ok() stays true.
    text_ += text;
    return true;
}
