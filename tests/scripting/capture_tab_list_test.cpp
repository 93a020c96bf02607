// The capture tabs' names kept for a character: each once, valid names only, bounded; the file read
// back as written, a damaged one read as far as it makes sense, a missing one an empty list.
#include "scripting/capture_tab_list.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Each case reads its text into a fresh list; lines may end in LF or CRLF, a repeated name is kept
// once, and "two words", "~R", an empty line, a 41-character name and the control bytes are
// dropped, while a lone 0xFF byte is kept.
TEST(capture_tab_list, reads_what_makes_sense_of_a_file) {
    struct read_case {
        const char* what;
        std::string text;
        strings names;
    } cases[] = {
        {"as written", "# quorvane capture tabs 1\nloot\nnotes\n", {"loot", "notes"}},
        {"line ends of either kind, no last one", "loot\r\nnotes", {"loot", "notes"}},
        {"each once", "loot\nloot\n", {"loot"}},
        {"no invalid names", "two words\n~R\n\n" + std::string(41, 'x') + "\nok\n", {"ok"}},
        {"binary bytes", std::string("\0\xff\n\xff\n\x01\n", 7), {"\xff"}},
        {"empty", "", {}},
    };
    for (const read_case& c : cases) {
        capture_tab_list list;
        list.read(c.text);
        EXPECT_EQ(list.names(), c.names) << c.what;
    }
    capture_tab_list many;
    std::string text;
    // Five more lines than max_tabs: the read keeps max_tabs names, and note then refuses any
    // addition.
    for (size_t i = 0; i < capture_tab_list::max_tabs + 5; i++) text += "tab" + std::to_string(i) + "\n";
    many.read(text);
    EXPECT_EQ(many.names().size(), capture_tab_list::max_tabs);
    EXPECT_FALSE(many.note("one_more"));
}

class capture_tab_file_test : public scripting_fixture {};

TEST_F(capture_tab_file_test, saved_and_loaded_and_a_missing_file_is_an_empty_list) {
    capture_tab_list list;
    EXPECT_TRUE(list.note("loot"));
    // note returns false for a name already present and true for a new one.
    EXPECT_FALSE(list.note("loot"));
    EXPECT_TRUE(list.note("hails"));
    std::string why;
    ASSERT_TRUE(list.save(dir + "/configs/Vela.tabs", &why)) << why;
    capture_tab_list loaded;
    ASSERT_TRUE(loaded.load(dir + "/configs/Vela.tabs", &why)) << why;
    EXPECT_EQ(loaded.names(), (strings{"loot", "hails"}));
    // A missing file loads as success with an empty list.
    EXPECT_TRUE(loaded.load(dir + "/configs/missing.tabs", &why));
    EXPECT_TRUE(loaded.names().empty());
    std::filesystem::create_directories(dir + "/configs/folder.tabs");
    // A folder in place of the file fails, and the reason names that path.
    EXPECT_FALSE(loaded.load(dir + "/configs/folder.tabs", &why));
    EXPECT_NE(why.find("folder.tabs"), std::string::npos) << why;
}

}  // namespace
