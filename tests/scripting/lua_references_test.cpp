// The Lua functions that triggers, timers and keys hold are released exactly once: a reference released
// twice makes the registry hand one slot to the next two functions kept, and one handler then runs
// in place of another.
#include "tests/scripting/scripting_test_support.h"

namespace {

class lua_references_test : public scripting_fixture {
  protected:
    script_line_result line(const std::string& raw) {
        return core.process_line(received_line::from_raw(raw));
    }
};

TEST_F(lua_references_test, a_once_trigger_that_removes_itself_is_released_once) {
    start();
    ASSERT_TRUE(
        core.run_lua("local id\n"
                     "id = qv.trigger('^ring$', function() qv.remove_trigger(id) end, {once = true})\n"));
    line("ring");
    EXPECT_TRUE(core.triggers.all().empty());
    ASSERT_TRUE(
        core.run_lua("qv.trigger('^apple$', function() qv.send('apple handler') end)\n"
                     "qv.trigger('^pear$', function() qv.send('pear handler') end)\n"));
    line("apple");
    line("pear");
    EXPECT_EQ(port.sent, (std::vector<std::string>{"apple handler", "pear handler"}));
}

}  // namespace
