// qv.store: the scripts' data kept across a restart, saved when a script asks and at the log-off,
// refused with one line when it cannot be kept; its file reader takes any bytes.
#include "scripting/script_store.h"
#include "tests/scripting/scripting_test_support.h"

using namespace std::string_literals;

namespace {

class script_store_test : public scripting_fixture {
  protected:
    // Passes the store path as the third argument, which the fixture's start() leaves out.
    void start_with_store() {
        core.set_character(dir + "/automation.txt", dir + "/scripts", dir + "/char.store");
    }
};

TEST_F(script_store_test, what_a_script_keeps_comes_back_after_a_restart) {
    // The script keeps one value of each kind: an integer, a five-byte string holding a zero byte,
    // a boolean, a float, and a table with array items and a nested integer-keyed table.
    write_file("scripts/keep.lua",
               "qv.store.visits = (qv.store.visits or 0) + 1\n"
               "qv.store.name = 'Ve\\0la'\n"
               "qv.store.docked = true\n"
               "qv.store.fuel = 12.5\n"
               "qv.store.route = {'u1 2 3', 'u1 2 4', seen = {[7] = false}}\n");
    start_with_store();
    ASSERT_TRUE(core.save_store());
    const std::string saved = read_file("char.store");
    // Strings are written as s, their byte length, a colon and the bytes, so "Ve\0la" is s5 with
    // its zero byte kept; integers are i, floats n, booleans t and f, nested tables indent one
    // more space, and integer keys come before string keys, which follow in byte order.
    EXPECT_EQ(saved,
              "# quorvane store 1\n"
              "{\n"
              " s6:docked t\n"
              " s4:fuel n12.5\n"
              " s4:name s5:Ve\0la\n"
              " s5:route {\n"
              "  i1 s6:u1 2 3\n"
              "  i2 s6:u1 2 4\n"
              "  s4:seen {\n"
              "   i7 f\n"
              "  }\n"
              " }\n"
              " s6:visits i1\n"
              "}\n"s);

    // A second core on the same files plays the restart: keep.lua runs again and raises the saved
    // visits from 1 to 2, fuel returns as a float and the name keeps all 5 bytes.
    scripting_core restarted{port, nullptr};
    restarted.set_character(dir + "/automation.txt", dir + "/scripts", dir + "/char.store");
    ASSERT_TRUE(
        restarted.run_lua("qv.echo(string.format('%d %s %s %s %s', qv.store.visits, "
                          "math.type(qv.store.fuel), qv.store.route[2], tostring(qv.store.route.seen[7]), "
                          "#qv.store.name))"));
    EXPECT_TRUE(port.echoed_containing("2 float u1 2 4 false 5")) << testing::PrintToString(port.echoed);
}

TEST_F(script_store_test, a_reload_keeps_what_is_not_saved_yet_and_the_script_can_save_itself) {
    start_with_store();
    ASSERT_TRUE(core.run_lua("qv.store.kills = 3"));
    // The unsaved kills = 3 is still there after the reload, and qv.save_store writes it.
    core.reload_scripts();
    ASSERT_TRUE(core.run_lua(
        "local ok = qv.save_store(); qv.echo('saved ' .. tostring(ok) .. ' ' .. qv.store.kills)"));
    EXPECT_TRUE(port.echoed_containing("saved true 3"));
    EXPECT_NE(read_file("char.store").find("s5:kills i3"), std::string::npos);
    // A script replacing the table does not lose the one that is saved.
    ASSERT_TRUE(core.run_lua("qv.store = nil"));
    ASSERT_TRUE(core.save_store());
    EXPECT_NE(read_file("char.store").find("s5:kills i3"), std::string::npos);
}

TEST_F(script_store_test, what_cannot_be_kept_is_refused_with_one_line_and_the_old_file_stays) {
    start_with_store();
    ASSERT_TRUE(core.run_lua("qv.store.ok = 1; qv.save_store()"));
    // The file saved with ok = 1; every refusal below must leave it byte for byte.
    const std::string good = read_file("char.store");
    struct refusal {
        const char* lua;
        const char* line;
    };
    const refusal cases[] = {
        {"qv.store.f = print", "store.f is a function"},
        {"qv.store.t = {}; qv.store.t.me = qv.store.t", "store.t.me holds itself"},
        {"qv.store[{}] = 1", "has a key that is a table"},
        {"qv.store.big = {}; for i = 1, 40 do qv.store.big[i] = string.rep('x', 30000) end",
         "larger than 1 MiB"},
        {"local t = qv.store; for i = 1, 40 do t.n = {}; t = t.n end", "nested more than 32 tables deep"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.lua);
        port.echoed.clear();
        // A fresh core per case reads the good file, so no earlier case's refused value is in its
        // store.
        scripting_core each{port, nullptr};
        each.set_character(dir + "/automation.txt", dir + "/scripts", dir + "/char.store");
        ASSERT_TRUE(each.run_lua(std::string(c.lua) + "\nlocal ok, why = qv.save_store()\n"
                                                      "qv.echo('result ' .. tostring(ok) .. ' ' .. why)"));
        // One notice per refusal, naming where the value sits, while the script still gets false
        // and a reason.
        EXPECT_EQ(port.echoes_containing("The script store was not saved"), 1);
        EXPECT_TRUE(port.echoed_containing(c.line)) << testing::PrintToString(port.echoed);
        EXPECT_TRUE(port.echoed_containing("result false"));
        EXPECT_EQ(read_file("char.store"), good);
    }
}

struct read_case {
    const char* name;
    std::string text;
    // A problem is a part of the expected message, not the whole of it.
    const char* problem;  // empty: read
};

TEST(script_store_file, the_reader_refuses_what_does_not_parse_and_says_where) {
    const std::string h = "# quorvane store 1\n";
    // Offsets count from after the header: "{ s1:a i1" is 9 bytes, so offset 9 is its end, and in
    // "{ {} i1 }" offset 2 is the inner brace. i1 and n1 are refused as one key, as 1 and 1.0
    // index one slot in Lua.
    const std::vector<read_case> cases = {
        {"empty table", h + "{}", ""},
        {"every kind", h + "{ s1:a i-5 i2 n-0.5 s1:b t n1e300 f s0: {} }", ""},
        {"no header", "{}", "is not a store file"},
        {"not a table", h + "s1:a", "the store is not a table"},
        {"unclosed", h + "{ s1:a i1", "offset 9: a table is not closed"},
        {"string past the end", h + "{ s9:ab i1 }", "a string runs past the end"},
        {"table key", h + "{ {} i1 }", "offset 2: a key must be a string or a number"},
        {"boolean key", h + "{ t i1 }", "a key must be a string or a number"},
        {"repeated key", h + "{ i1 t i1 f }", "a key appears twice"},
        {"integer and float the same key", h + "{ i1 t n1 f }", "a key appears twice"},
        {"bad integer", h + "{ s1:a i12x }", "not an integer: '12x'"},
        {"integer too big", h + "{ s1:a i99999999999999999999 }", "not an integer"},
        {"junk after", h + "{} {}", "more after the table"},
        {"deep", h + std::string(40, '{'), "nested more than 32 deep"},
        {"a stray byte", h + "{ s1:a \x01 }", "unexpected byte 1"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        const store_read_result read = read_store(c.text);
        // Text that reads cleanly must also read back cleanly after write_store.
        if (*c.problem == '\0') {
            EXPECT_EQ(read.problem, "");
            EXPECT_EQ(read_store(write_store(read.table)).problem, "");
        } else {
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        }
    }
}

TEST_F(script_store_test, an_unreadable_store_is_set_aside_with_one_line) {
    // The store is cut off inside its table.
    write_file("char.store", "# quorvane store 1\n{ s1:a ");
    start_with_store();
    EXPECT_EQ(port.echoes_containing("The script store " + dir + "/char.store was not read"), 1)
        << testing::PrintToString(port.echoed);
    // The unreadable bytes are kept unchanged in char.store.unreadable, the core starts with an
    // empty store, and the next save writes a new char.store.
    EXPECT_EQ(read_file("char.store.unreadable"), "# quorvane store 1\n{ s1:a ");
    ASSERT_TRUE(core.run_lua("assert(next(qv.store) == nil); qv.store.fresh = true"));
    ASSERT_TRUE(core.save_store());
    EXPECT_NE(read_file("char.store").find("s5:fresh t"), std::string::npos);
}

}  // namespace
