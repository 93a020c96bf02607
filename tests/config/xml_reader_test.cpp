#include "config/xml_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/xml_writer.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

const std::string header_warning = "velk_xml.pwarn Warning in velk_xml_reader::check_xml_header_string(), ";

class xml_reader_test : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_level_ = log_level;
        log_level = 3;
    }
    void TearDown() override { log_level = saved_level_; }

  private:
    int saved_level_ = 1;
};

struct header_case {
    const char* line;
    bool accepted;
    const char* report;  // after the common prefix; empty when none
};

TEST_F(xml_reader_test, header_line_check) {
    const header_case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", true, ""},
        {"<?xml encoding=\"ISO-8859-1\" version=\"1.0\"?>", true, ""},
        {"<?XML  version = \"1.0\"\tencoding=  \"x\" ?>", true, ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"", true, ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", false, "unknown tag found."},
        {"<?xmlversion=\"1.0\"?>", false, "missing opening '<?xml' tag."},
        {"", false, "missing opening '<?xml' tag."},
        {"<system_config_list>", false, "missing opening '<?xml' tag."},
        {"<?xml Version=\"1.0\" encoding=\"x\"?>", false, "unknown tag found."},
        {"<?xml version \"1.0\" encoding=\"x\"?>", false, "'version' tag found, but no version."},
        {"<?xml version=1.0 encoding=\"x\"?>", false, "'version' tag found, but no opening version quote."},
        {"<?xml version=\"1.0 encoding=x?>", false, "'version' tag found, but no closing version quote."},
        {"<?xml version=\"1.0\" encoding?>", false, "'encoding' tag found, but no encoding."},
        {"<?xml version=\"1.0\" encoding=x?>", false, "'encoding' tag found, but no opening encoding quote."},
        {"<?xml version=\"1.0\" encoding=\"x?>", false,
         "'encoding' tag found, but no closing encoding quote."},
        {"<?xml ?>", false, "didn't get either version or encoding."},
        {"<?xml encoding=\"x\"?>", false, "didn't get version."},
        {"<?xml version=\"1.0\"?>", false, "didn't get encoding."},
    };
    for (const header_case& c : cases) {
        log_capture log;
        velk_xml_string_reader reader("");
        EXPECT_EQ(reader.check_xml_header_string(c.line), c.accepted) << c.line;
        if (c.report[0] != '\0') {
            EXPECT_TRUE(log.contains(header_warning + c.report + "\n")) << c.line << "\n" << log.text();
        } else {
            EXPECT_EQ(log.text(), "") << c.line;
        }
    }
    log_capture log;
    velk_xml_string_reader reader("");
    EXPECT_FALSE(reader.check_xml_header_string(nullptr));
}

TEST_F(xml_reader_test, reads_a_list_of_text_and_integer_leaves) {
    velk_xml_string_reader reader(
        "<list>\n  <name>Ann &lt;3 &amp; &gt;</name>\n  <count>-12abc</count>\n  <plus>+7</plus>\n</list>\n");
    char tag[1000];
    char text[1000];
    int count = 0;
    int plus = 0;
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "list");
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "name");
    ASSERT_TRUE(reader.read_data(text, sizeof text));
    EXPECT_STREQ(text, "Ann <3 & >");
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(&count));
    EXPECT_EQ(count, -12);
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(&plus));
    EXPECT_EQ(plus, 7);
    EXPECT_FALSE(reader.read_tag(tag, sizeof tag));
    EXPECT_EQ(reader.open_tag_count(), 0);
    EXPECT_FALSE(reader.read_tag(tag, sizeof tag));
}

struct integer_case {
    const char* value;
    bool is_number;
    int expected;  // the destination starts at 555
};

TEST_F(xml_reader_test, integer_values) {
    const integer_case cases[] = {
        {"0", true, 0},
        {"-12abc", true, -12},
        {"+5", true, 5},
        {"12 34", true, 12},
        {"007", true, 7},
        {"99999999999999999999", true, INT_MAX},
        {"-99999999999999999999", true, INT_MIN},
        {"abc", false, 555},
        {"", false, 555},
        {" 5", false, 555},
        {"+x", false, 555},
        {"-", false, 555},
        {"0x", true, 0},
    };
    for (const integer_case& c : cases) {
        log_capture log;
        velk_xml_string_reader reader(std::string("<n>") + c.value + "</n><next>1</next>");
        char tag[100];
        int value = 555;
        ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
        EXPECT_EQ(reader.read_data(&value), c.is_number) << c.value;
        EXPECT_EQ(value, c.expected) << c.value;
        if (!c.is_number) {
            EXPECT_TRUE(
                log.contains(std::string("velk_xml.perr Warning in velk_xml_reader::read_data(int) - got "
                                         "non-number'") +
                             c.value + "'."))
                << log.text();
        }
        // The closing tag was consumed either way.
        EXPECT_EQ(reader.open_tag_count(), 0) << c.value;
        EXPECT_TRUE(reader.read_tag(tag, sizeof tag));
        EXPECT_STREQ(tag, "next");
    }
}

TEST_F(xml_reader_test, unknown_entity_stays_with_a_warning) {
    log_capture log;
    velk_xml_string_reader reader("<v>say &quot;hi&quot; &amp</v>");
    char tag[100];
    char text[100];
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(text, sizeof text));
    EXPECT_STREQ(text, "say &quot;hi&quot; &amp");
    EXPECT_EQ(log.count("Warning in velk_xml_reader::compact_string(), unknown '&' conversion found?"), 3);
}

TEST_F(xml_reader_test, values_outside_printable_ascii_are_refused) {
    for (const char* value : {"two\nlines", "tab\there", "high\xe9", "nul\x01"}) {
        velk_xml_string_reader reader(std::string("<v>") + value + "</v>");
        char tag[100];
        char text[100] = "default";
        int number = 9;
        ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
        EXPECT_FALSE(reader.read_data(text, sizeof text)) << value;
        velk_xml_string_reader number_reader(std::string("<v>1") + value + "</v>");
        ASSERT_TRUE(number_reader.read_tag(tag, sizeof tag));
        EXPECT_FALSE(number_reader.read_data(&number));
        EXPECT_EQ(number, 9);
    }
}

TEST_F(xml_reader_test, long_values_are_cut_to_the_buffer_and_the_rest_dropped) {
    std::string long_value(5000, 'x');
    velk_xml_string_reader reader("<v>" + long_value + "</v><w>ok</w>");
    char tag[100];
    char text[10];
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(text, sizeof text));
    EXPECT_STREQ(text, "xxxxxxxxx");
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "w");
    EXPECT_EQ(reader.open_tag_count(), 1);
}

// The writer escapes '<', '>' and '&' into four or five bytes each; the capacity counts what the
// value holds once read, so a value written from a buffer of the same size comes back whole, and a
// longer one is cut between characters, never inside an entity.
TEST_F(xml_reader_test, escaped_values_at_the_edge_of_the_buffer) {
    struct edge_case {
        std::string unit;  // repeated to make the value
        int capacity;
    } cases[] = {
        {"&", 1000}, {"<", 1000}, {">", 1000}, {"x", 1000}, {"a&", 1000}, {"<&>", 1000},
        {"&", 10},   {"<", 10},   {">", 10},   {"a&", 10},  {"<&>", 10},  {"&", 2},
    };
    for (const edge_case& c : cases) {
        for (int length : {c.capacity - 1, c.capacity, c.capacity + 1}) {
            std::string value;
            while (static_cast<int>(value.size()) < length) {
                value += c.unit;
            }
            value.resize(static_cast<size_t>(length));
            velk_xml_string_writer writer;
            writer.write_leaf("v", value.c_str());
            writer.write_leaf("next", 7);
            log_capture log;
            velk_xml_string_reader reader(writer.text());
            std::vector<char> text(static_cast<size_t>(c.capacity));
            char tag[100];
            int next = 0;
            const std::string label =
                "'" + c.unit + "' x" + std::to_string(length) + " into " + std::to_string(c.capacity);
            ASSERT_TRUE(reader.read_tag(tag, sizeof tag)) << label;
            ASSERT_TRUE(reader.read_data(text.data(), c.capacity)) << label;
            EXPECT_EQ(std::string(text.data()), value.substr(0, static_cast<size_t>(c.capacity - 1)))
                << label;
            ASSERT_TRUE(reader.read_tag(tag, sizeof tag)) << label;
            EXPECT_STREQ(tag, "next") << label;
            ASSERT_TRUE(reader.read_data(&next)) << label;
            EXPECT_EQ(next, 7) << label;
            EXPECT_EQ(reader.open_tag_count(), 0) << label;
            EXPECT_FALSE(log.contains("unknown '&' conversion")) << label << "\n" << log.text();
        }
    }
}

TEST_F(xml_reader_test, skip_data_passes_over_nested_levels_and_comments) {
    velk_xml_string_reader reader(
        "<list>\n"
        "  <skipped>\n"
        "    <a><b>1</b><b>2</b></a>\n"
        "    <!-- a note -->\n"
        "    <c>3</c>\n"
        "  </skipped>\n"
        "  <next>4</next>\n"
        "</list>\n");
    char tag[100];
    int value = 0;
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_STREQ(tag, "skipped");
    log_capture log;
    reader.skip_data();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(reader.open_tag_count(), 1);
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "next");
    ASSERT_TRUE(reader.read_data(&value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(reader.read_tag(tag, sizeof tag));
}

TEST_F(xml_reader_test, skip_data_of_a_leaf_and_at_the_end_of_input) {
    velk_xml_string_reader reader("<leaf>value</leaf><after>1</after><open><x>");
    char tag[100];
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    reader.skip_data();
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "after");
    reader.skip_data();
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    log_capture log;
    reader.skip_data();
    EXPECT_TRUE(log.contains("Warning in velk_xml_reader::skip_data() - unable to read chunk?"));
}

TEST_F(xml_reader_test, skip_data_with_nothing_open_is_refused) {
    log_capture log;
    velk_xml_string_reader reader("<a>1</a>");
    reader.skip_data();
    EXPECT_TRUE(
        log.contains("velk_xml.sanity Error in velk_xml_reader::skip_data() - you must read at least the "
                     "opening tag before skipping data."));
}

TEST_F(xml_reader_test, mismatched_closing_tag_is_reported_and_reading_goes_on) {
    log_capture log;
    velk_xml_string_reader reader("<list><a>1</b><c>2</c></list>");
    char tag[100];
    int value = 0;
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(&value));
    EXPECT_TRUE(
        log.contains("Warning in velk_xml_reader::pop_stack_entry() - popped tag 'b' did not match expected "
                     "tag 'a'."));
    EXPECT_EQ(reader.open_tag_count(), 1);
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    EXPECT_STREQ(tag, "c");
    ASSERT_TRUE(reader.read_data(&value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(reader.read_tag(tag, sizeof tag));
    EXPECT_EQ(reader.open_tag_count(), 0);
}

TEST_F(xml_reader_test, malformed_structure_is_reported) {
    struct malformed_case {
        const char* input;
        const char* report;
    } cases[] = {
        {"</stray>", "closing tag 'stray' arrived with no tag open."},
        {"<a>1<//a>", "popped tag '/a' did not match expected tag 'a'."},
        {"<a>1<a>", "got bad closing tag 'a'?"},
        {"<a<b>", "Warning in velk_xml_reader::read_block(), got second open bracket?"},
        {"<a>1>2</a>", "Warning in velk_xml_reader::read_block(), got second closing bracket?"},
        {"<a>unfinished", "file corruption - got EOF before trailing bracket."},
        {"<unfinished", "file corruption - got EOF before trailing bracket."},
    };
    for (const auto& c : cases) {
        log_capture log;
        velk_xml_string_reader reader(c.input);
        char tag[100];
        char text[100];
        while (reader.read_tag(tag, sizeof tag)) {
            reader.read_data(text, sizeof text);
        }
        EXPECT_TRUE(log.contains(c.report)) << c.input << "\n" << log.text();
    }
}

TEST_F(xml_reader_test, bad_arguments_are_reported) {
    char tag[10];
    {
        log_capture log;
        velk_xml_string_reader reader("<a>1</a>");
        EXPECT_FALSE(reader.read_tag(nullptr, 10));
        EXPECT_FALSE(reader.read_tag(tag, 0));
        EXPECT_FALSE(reader.read_data(nullptr, 10));
        EXPECT_FALSE(reader.read_data(tag, 0));
        EXPECT_FALSE(reader.read_data(static_cast<int*>(nullptr)));
        for (const char* report : {"Error in velk_xml_reader::read_tag(), NULL dest?",
                                   "Error in velk_xml_reader::read_tag(), dest is too small?",
                                   "Error in velk_xml_reader::read_data(char[]), NULL dest?",
                                   "Error in velk_xml_reader::read_data(char[]), dest is too small?",
                                   "Error in velk_xml_reader::read_data(int), NULL dest?"}) {
            EXPECT_TRUE(log.contains(std::string("velk_xml.sanity ") + report)) << report;
        }
    }
    log_capture file_log;
    velk_xml_file_reader file_reader(nullptr);
    EXPECT_TRUE(
        file_log.contains("velk_xml.hardfail Error in velk_xml_file_reader::velk_xml_file_reader(), NULL "
                          "file handle."));
    EXPECT_FALSE(file_reader.read_tag(tag, sizeof tag));
}

TEST_F(xml_reader_test, nesting_is_bounded) {
    std::string deep;
    for (int i = 0; i < 100000; i++) {
        deep += "<a>";
    }
    log_capture log;
    velk_xml_string_reader reader(deep);
    char tag[100];
    int opened = 0;
    while (reader.read_tag(tag, sizeof tag)) {
        opened++;
    }
    EXPECT_EQ(opened, velk_xml_reader::max_open_tags);
    EXPECT_EQ(reader.open_tag_count(), velk_xml_reader::max_open_tags);
    EXPECT_TRUE(log.contains("Error in velk_xml_reader::read_tag(), tags nested too deep."));

    velk_xml_string_reader skipping("<skip>" + deep);
    ASSERT_TRUE(skipping.read_tag(tag, sizeof tag));
    skipping.skip_data();
    EXPECT_LE(skipping.open_tag_count(), velk_xml_reader::max_open_tags);
    EXPECT_TRUE(log.contains("Error in velk_xml_reader::skip_data(), tags nested too deep."));
}

TEST_F(xml_reader_test, what_the_writer_writes_reads_back) {
    std::string every_printable;
    for (int c = 32; c <= 126; c++) {
        every_printable += static_cast<char>(c);
    }
    velk_xml_string_writer writer;
    writer.write_header();
    writer.write_tag("list", true);
    writer.write_leaf("text", every_printable.c_str());
    writer.write_leaf("number", -2147483647 - 1);
    writer.end_tag("list", true);
    writer.write_final_line_end();

    const std::string& file = writer.text();
    size_t line_end = file.find('\n');
    velk_xml_string_reader reader(file.substr(line_end + 1));
    EXPECT_TRUE(reader.check_xml_header_string(file.substr(0, line_end).c_str()));
    char tag[100];
    char text[200];
    int number = 0;
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(text, sizeof text));
    EXPECT_EQ(text, every_printable);
    ASSERT_TRUE(reader.read_tag(tag, sizeof tag));
    ASSERT_TRUE(reader.read_data(&number));
    EXPECT_EQ(number, INT_MIN);
    EXPECT_FALSE(reader.read_tag(tag, sizeof tag));
}

}  // namespace
