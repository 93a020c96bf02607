/*
 * Checks the text the XML writer produces and how it handles misuse and write failures. The string
 * writer keeps its output in memory so a test can compare it whole, and the file writer is driven
 * against a null handle and a full device. Tags opened with the nesting flag put their children on
 * new lines and are closed from a stack, so depth() returns to 0 once every end_tag has run.
 * Misuse is logged to the captured log and writing goes on.
 */
#include "config/xml_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

TEST(xml_writer, writes_header_nested_list_and_leaves_with_indentation) {
    velk_xml_string_writer writer;
    EXPECT_TRUE(writer.write_header());
    writer.write_tag("system_config_list", true);
    writer.write_leaf("uuid", "abc");
    writer.write_tag("inner", true);
    writer.write_leaf("number", -42);
    writer.end_tag("inner", true);
    writer.end_tag("system_config_list", true);
    writer.write_final_line_end();
    // Each nested level indents two more spaces, a nested closing tag ends its line, and
    // write_final_line_end adds one more newline, which gives the empty last line.
    EXPECT_EQ(writer.text(),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<system_config_list>\n"
              "  <uuid>abc</uuid>\n"
              "  <inner>\n"
              "    <number>-42</number>\n"
              "  </inner>\n"
              "</system_config_list>\n"
              "\n");
    EXPECT_EQ(writer.depth(), 0);
    EXPECT_TRUE(writer.ok());
}

TEST(xml_writer, escapes_names_and_values_but_not_attributes) {
    velk_xml_string_writer writer;
    writer.write_tag("a<b", false, "x=\"<&>\"");
    writer.write_string("1 < 2 & 3 > 0 \"q\" 'a'");
    writer.end_tag(nullptr, false);
    // Names and text get <, & and > replaced while quotes stay, and the attribute string is copied
    // as given. end_tag with a null name closes the tag on top of the stack.
    EXPECT_EQ(writer.text(), "<a&lt;b x=\"<&>\">1 &lt; 2 &amp; 3 &gt; 0 \"q\" 'a'</a&lt;b>\n");
}

// Both tags carry the same cut name, so the element stays well formed.
TEST(xml_writer, cuts_tag_names_at_999_characters) {
    velk_xml_string_writer writer;
    std::string long_name(1200, 'n');
    writer.write_tag(long_name.c_str(), false);
    writer.end_tag(nullptr, false);
    EXPECT_EQ(writer.text(), "<" + std::string(999, 'n') + "></" + std::string(999, 'n') + ">\n");
}

TEST(xml_writer, reports_misuse_and_goes_on) {
    log_capture log;
    velk_xml_string_writer writer;
    writer.write_tag(nullptr, true);
    writer.write_string(nullptr);
    writer.end_tag(nullptr, false);
    writer.write_tag("open", false);
    writer.end_tag("other", false);
    // The null tag writes and pushes nothing, so the first end_tag finds an empty stack and writes
    // a placeholder tag. A mismatched name still closes the open tag under that tag's own name.
    EXPECT_EQ(writer.text(), "</_BOGUS_ENDING_TAG_>\n<open></open>\n");
    EXPECT_TRUE(log.contains("velk_xml.sanity Error in velk_xml_writer::write_tag(), NULL tag.\n"));
    EXPECT_TRUE(log.contains("velk_xml.sanity Error in velk_xml_writer::write_string(), NULL data.\n"));
    EXPECT_TRUE(log.contains("velk_xml.sanity Error in velk_xml_writer::end_tag(), tag stack empty.\n"));
    EXPECT_TRUE(
        log.contains("velk_xml.perr Warning in velk_xml_writer::end_tag(), tried to close wrong tag.\n"));
    EXPECT_EQ(writer.depth(), 0);
}

TEST(xml_file_writer, null_file_is_reported_and_nothing_is_written) {
    log_capture log;
    velk_xml_file_writer writer(nullptr);
    EXPECT_TRUE(
        log.contains("velk_xml.hardfail Error in velk_xml_file_writer::velk_xml_file_writer(), NULL file "
                     "handle.\n"));
    EXPECT_FALSE(writer.write_header());
    EXPECT_FALSE(writer.ok());
}

TEST(xml_file_writer, a_full_device_makes_the_writer_fail) {
    FILE* full = fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    // With no buffer, the write inside write_header reaches the device at once and its error shows
    // there, not only at fclose.
    setvbuf(full, nullptr, _IONBF, 0);
    velk_xml_file_writer writer(full);
    EXPECT_FALSE(writer.write_header());
    EXPECT_FALSE(writer.ok());
    fclose(full);
}

}  // namespace
