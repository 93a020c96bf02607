// The typed commands kept across restarts: loaded at the login, saved at the disconnect, the log-off
// and a while after a command, never with a line typed while the game had echo off.
#include "app/command_history_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/command_history_file.h"
#include "fake_ports.h"
#include "tests/support/temporary_folder.h"
#include "text/velk_command_history.h"

namespace {

// The input line's history as the real input line keeps it, Enter included.
struct history_input : fake_input {
    // A real velk_command_history sits beside fake_input, so selecting, reading and replacing
    // histories reach a working store, while fake_input still sees each select.
    velk_command_history lists;
    void select_history(const char* name) override {
        fake_input::select_history(name);
        lists.select_history(name);
    }
    std::vector<std::string> history_commands(const char* name) const override {
        // const_cast lets the const override reach get_history on the held lists.
        return const_cast<velk_command_history&>(lists).get_history(name).commands();
    }
    unsigned history_revision(const char* name) const override {
        return const_cast<velk_command_history&>(lists).get_history(name).revision();
    }
    void replace_history(const char* name, const std::vector<std::string>& newest_first,
                         int capacity) override {
        lists.replace_history(name, newest_first, capacity);
    }
};

// A minimal edit target for submit: the cursor is always at the end of the text, and cursor moves
// and select-all are ignored.
struct line_entry : velk_line_edit_target {
    std::string value;
    std::string text() const override { return value; }
    void set_text(const std::string& t) override { value = t; }
    size_t cursor() const override { return value.size(); }
    void set_cursor(size_t) override {}
    void select_all() override {}
};

// A shell whose working folder is a fresh one, as the client's is its configuration folder.
struct history_shell {
    history_input input;
    fake_display display;
    fake_channels channels;
    fake_window window;
    fake_settings settings;
    fake_link link;
    // The core is built over the fakes. The link is attached afterwards in the constructor,
    // because it needs the core's router.
    velk_mw_core core{velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr}};

    // Wires the link both ways: its events go to the router, and the session sends through it.
    history_shell() {
        link.events = &core.router();
        core.session().set_link(&link);
    }
    // Submits through the real history with the input's current masked state. A line typed while
    // the game has echo off goes in masked, which is how the password stays out of the file.
    void type(const std::string& line) {
        line_entry entry;
        entry.value = line;
        input.lists.submit(entry, false, input.masked());
    }
    // Feeds bytes to the router as if they had arrived from the server.
    void receive(const std::string& bytes) {
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
};

// Each test runs with a fresh temporary folder as its working directory, so the relative
// char_configs paths land there. TearDown restores the old directory before removing the folder,
// so the folder being removed is not the current one.
class command_history_keeper_test : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = make_temporary_folder("qv_history_keeper");
        ASSERT_FALSE(folder_.empty());
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        remove_temporary_folder(folder_);
    }
    // Reads in binary so the expected text compares byte for byte, newlines included.
    static std::string file_text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string folder_;
    std::filesystem::path old_dir_;
};

const std::string echo_off = "\xff\xfe\x01";
const std::string echo_on = "\xff\xfd\x01";

// The history file lists commands oldest first after a header line, while commands() returns them
// newest first. A later login as the same character loads it back. Logging in as another character
// writes the current character's file, "dock" included, and starts an empty history for the new
// one.
TEST_F(command_history_keeper_test, commands_come_back_after_a_restart_and_a_password_never_is_written) {
    {
        history_shell shell;
        shell.core.router().process_rx_kv_pair("login", "Ann");
        shell.type("look");
        shell.type("kill bob");
        shell.receive("Password: " + echo_off);
        shell.type("hunter2");
        shell.receive(echo_on + "\r\nOk.\r\n");
        shell.type("scan");
        shell.core.router().connection_closed("gone");
    }
    const std::string written = file_text("char_configs/Ann.history");
    EXPECT_EQ(written, "# quorvane history 1\nlook\nkill bob\nscan\n");
    EXPECT_EQ(written.find("hunter2"), std::string::npos);

    history_shell again;
    again.core.router().process_rx_kv_pair("login", "Ann");
    EXPECT_EQ(again.input.lists.current().commands(), (std::vector<std::string>{"scan", "kill bob", "look"}));
    // Another character has a history of its own.
    again.type("dock");
    again.core.router().process_rx_kv_pair("login", "Bea");
    EXPECT_TRUE(again.input.lists.current().commands().empty());
    EXPECT_EQ(file_text("char_configs/Ann.history"), "# quorvane history 1\nlook\nkill bob\nscan\ndock\n");
}

// A command is written save_delay_ms after the first tick that follows it. With that tick at 1000,
// a tick one millisecond short writes nothing and a tick at exactly 1000 + save_delay_ms writes
// the file. A logoff event writes at once, without waiting.
TEST_F(command_history_keeper_test, a_command_is_saved_a_while_later_and_at_the_log_off) {
    history_shell shell;
    shell.core.router().process_rx_kv_pair("login", "Ann");
    shell.type("look");
    command_history_keeper& keeper = shell.core.history();
    keeper.tick(1000);
    keeper.tick(1000 + command_history_keeper::save_delay_ms - 1);
    EXPECT_FALSE(std::filesystem::exists("char_configs/Ann.history"));
    keeper.tick(1000 + command_history_keeper::save_delay_ms);
    EXPECT_EQ(file_text("char_configs/Ann.history"), "# quorvane history 1\nlook\n");

    shell.type("scan");
    shell.core.router().process_rx_kv_pair("event", "logoff");
    EXPECT_EQ(file_text("char_configs/Ann.history"), "# quorvane history 1\nlook\nscan\n");
}

// A file without the expected header is renamed to .unreadable with its bytes unchanged, and a
// one-line notice names it. A new, empty history then starts, and the next save writes a fresh
// file.
TEST_F(command_history_keeper_test, an_unreadable_file_is_set_aside_with_one_line_and_a_new_history_begins) {
    std::filesystem::create_directories("char_configs");
    std::ofstream("char_configs/Ann.history") << "not a history\n";
    history_shell shell;
    shell.core.router().process_rx_kv_pair("login", "Ann");
    EXPECT_NE(shell.display.log.find("The command history char_configs/Ann.history was not read"),
              std::string::npos)
        << shell.display.log;
    EXPECT_EQ(file_text("char_configs/Ann.history.unreadable"), "not a history\n");
    shell.type("look");
    shell.core.history().save_now();
    EXPECT_EQ(file_text("char_configs/Ann.history"), "# quorvane history 1\nlook\n");
}

}  // namespace
