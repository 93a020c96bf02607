/*
 * Drives the client's command line through a fresh shell_fixture per case: a line goes into
 * process_input_line, and the test reads back what reached the fake link (sent lines, connect
 * ports, hosts, closes), the fake display's log, and the exit countdown. The cases pin how
 * abbreviations pick commands, which bare words work while disconnected, how connect splits a host
 * from a port, and how a typed line is echoed. They also pin the history, lag, debug, version,
 * break and disconnect screens. The last tests cover keypad walking, local text and web pages held
 * until tick_chores runs, and the in-game help and connect menu.
 */
#include <gtest/gtest.h>

#include "fake_ports.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {
// Substring test for the display checks; an empty part always matches, because find of an empty
// string returns 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}  // namespace

// Each line runs in a fresh, connected shell. A local command must show the expected text and send
// nothing. A line with no matching command goes to the server whole. The cases show that not every
// prefix picks a command: "//c" opens the command list and "//h" the key help, but "//d", a bare
// "//", "//qui" and "//exi" are forwarded unchanged. "//quit" itself starts the countdown.
TEST(client_commands, abbreviations_pick_the_first_command_in_table_order) {
    struct case_t {
        const char* line;
        const char* expected;  // a piece of the display, or "SENT" when it went to the server
    } cases[] = {
        {"//commands", "ZClient Control Commands"},
        {"//COMMANDS", "ZClient Control Commands"},
        {"//COM", "ZClient Control Commands"},
        {"//co", "ZClient Control Commands"},
        {"//c", "ZClient Control Commands"},
        {"//h", "Keyboard controls you can use with this client:"},
        {"//hi", "Recent Command History:"},
        {"//ver", "Quorvane Client Version: 1.100-w32-rc4"},
        {"//debug", "To change the debug level"},
        {"//debugfile", "You must give a filename to change the debug file."},
        {"//lag", "Sorry, connection latency data not yet available.\n"},
        {"//echo hello there", "\nhello there"},
        {"//colorflash", "//colorflash <startcolor> <endcolor> <duration> [<color> <duration>] ..."},
        {"//colorflash ff0000 00ff00 40", "[colorflash ff0000 00ff00 40]"},
        {"//debugfill", "[debugfill]"},
        {"//clear", "[clear]"},
        {"//d", "SENT"},
        {"//", "SENT"},
        {"//qui", "SENT"},
        {"//exi", "SENT"},
        {"look", "SENT"},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.go_online(LOGIN_STATE_NONE);  // connected, not yet playing: "//version" asks nothing
        shell.core.commands().process_input_line(c.line, false);
        // The comparison is made on std::string because expected is a const char*, and comparing
        // it directly with "SENT" would compare pointers.
        if (std::string(c.expected) == "SENT") {
            ASSERT_EQ(shell.link.sent.size(), 1u) << c.line;
            // A forwarded line keeps its "//" prefix and any arguments exactly as typed.
            EXPECT_EQ(shell.link.sent[0], c.line);
        } else {
            // A local command must not also reach the server.
            EXPECT_TRUE(shell.link.sent.empty()) << c.line;
            EXPECT_TRUE(contains(shell.display.log, c.expected)) << c.line << "\n" << shell.display.log;
        }
    }
}

// The shell is never put online here. connects holds one port per connect attempt, with 0 where
// the line gave none. The cases pin exact abbreviation limits: "con 4200" connects but "co 4200"
// does nothing. "quit" and "ex" start a shutdown but "qu" does not. A non-numeric argument, as in
// "restart x", still connects with port 0.
TEST(client_commands, disconnected_bare_words) {
    struct case_t {
        const char* line;
        std::vector<int> connects;
        bool shutdown;
    } cases[] = {
        {"connect", {0}, false},    {"con 4200", {4200}, false},
        {"co 4200", {}, false},     {"login 5000", {5000}, false},
        {"rpcconnect", {0}, false}, {"restart x", {0}, false},
        {"quit", {}, true},         {"qu", {}, false},
        {"ex", {}, true},           {"look", {}, false},
        {"//", {}, false},          {"//d", {}, false},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.core.commands().process_input_line(c.line, true);
        EXPECT_EQ(shell.link.connects, c.connects) << c.line;
        EXPECT_EQ(shell.core.exits().shutdown().pending(), c.shutdown) << c.line;
        // Offline, nothing reaches the server, not even "look" or a "//" line that a connected
        // shell would forward.
        EXPECT_TRUE(shell.link.sent.empty());
    }
}

// The hosts list records a host only when the line names one. A lone run of digits is read as the
// port, with no host. A host given without a port connects with port 0.
TEST(client_commands, connect_takes_a_host_and_a_port) {
    struct case_t {
        const char* line;
        std::vector<std::string> hosts;
        std::vector<int> connects;
    } cases[] = {
        {"connect play.example.org 4200", {"play.example.org"}, {4200}},
        {"connect 10.0.0.5 4103", {"10.0.0.5"}, {4103}},
        {"connect 4103", {}, {4103}},  // digits alone are the port, as before
        {"connect other.example.org", {"other.example.org"}, {0}},
        {"con 4200", {}, {4200}},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.core.commands().process_input_line(c.line, false);
        EXPECT_EQ(shell.link.hosts, c.hosts) << c.line;
        EXPECT_EQ(shell.link.connects, c.connects) << c.line;
    }
}

// The command word is matched without regard to case, and trailing words are ignored. The
// countdown starts at 20 ticks, and nothing is sent to the server, unlike the exit dialogs'
// buttons.
TEST(client_commands, quit_and_exit_commands_start_the_countdown) {
    for (const char* line : {"//quit", "//exit", "//QUIT now"}) {
        shell_fixture shell;
        shell.go_online();
        shell.core.commands().process_input_line(line, false);
        EXPECT_EQ(shell.core.exits().shutdown().count(), 20) << line;
        EXPECT_TRUE(shell.link.sent.empty());
    }
}

// The expected strings are the fake display's marker log, matched as a prefix. With echo on, the
// typed line appears between ">" and "<". With the separator on, a dashed rule follows instead of
// the plain reset and refresh. An empty line still echoes empty brackets. A masked line shows
// nothing at all.
TEST(client_commands, echo_follows_local_echo_and_separator) {
    struct case_t {
        bool echo, separator, masked;
        const char* line;
        std::string expected;
    } cases[] = {
        {true, true, false, "look", "[reset]\n\n[1,51]>[reset]look[1,51]<[1,55]\n------"},
        {true, false, false, "look", "[reset]\n[1,51]>[reset]look[1,51]<[reset][refresh]"},
        {false, true, false, "look", "[reset][1,55]\n-----"},
        {false, false, false, "look", "[reset][reset][refresh]"},
        {true, true, false, "", "[reset]\n[1,51]>[reset][1,51]<[reset][refresh]"},
        {true, true, true, "secret", ""},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.go_online();
        shell.settings.echo = c.echo;
        shell.settings.separator = c.separator;
        shell.input.masked_flag = c.masked;
        shell.core.commands().process_input_line(c.line, true);
        // An empty expected string marks the masked case, where the whole log must stay empty.
        if (c.expected.empty()) {
            EXPECT_TRUE(shell.display.log.empty()) << shell.display.log;
        } else {
            // rfind starting at position 0 only matches at the very start, so this asserts the log
            // begins with the expected markers.
            EXPECT_EQ(shell.display.log.rfind(c.expected, 0), 0u) << shell.display.log;
        }
        // Every case, the masked one included, sends exactly one line, and its text never reaches
        // the display.
        EXPECT_EQ(shell.link.sent.size(), 1u);
        EXPECT_FALSE(contains(shell.display.log, "secret"));
    }
}

// The first history entry is empty and is not listed. The rest are printed from the last entry
// back, each numbered by its index. With four entries, index 3 ("oldest") prints as " 3 - oldest"
// and index 1 ("newest") as " 1 - newest".
TEST(client_commands, history_lists_oldest_first_numbered_down_to_one) {
    shell_fixture shell;
    shell.input.history = {"", "newest", "middle", "oldest"};
    shell.core.commands().process_input_line("//history", false);
    EXPECT_TRUE(
        contains(shell.display.plain(), "\nRecent Command History:\n 3 - oldest\n 2 - middle\n 1 - newest\n"))
        << shell.display.plain();
}

// Offline, the report is only the not-connected apology. Once online with latency_known set, it
// prints two rows, observed and peer, each with a current value and a recent average in
// fixed-width columns.
TEST(client_commands, lag_report) {
    shell_fixture shell;
    shell.core.commands().process_input_line("//lag", false);
    EXPECT_TRUE(contains(shell.display.plain(), "\nSorry, you're not connected to any server.\n"));
    shell.go_online();
    shell.link.latency_known = true;
    shell.core.commands().process_input_line("//lag", false);
    EXPECT_TRUE(contains(shell.display.plain(),
                         "Observed latency:      12 ms     Recent average:      11 ms\n"
                         "Peer latency:          30 ms     Recent average:      28 ms\n"));
}

TEST(client_commands, debuglevel_takes_any_number) {
    // log_level is process-wide, so it is saved here and restored at the end. EXPECT failures do
    // not return early, so the restore still runs.
    int saved = log_level;
    log_level = 1;
    shell_fixture shell;
    shell.core.commands().process_input_line("//debuglevel 7", false);
    EXPECT_EQ(log_level, 7);
    EXPECT_TRUE(contains(shell.display.plain(), "Debug level changed from 1 to 7.\n"));
    log_level = saved;
}

// The log sink is a process-wide object, so it is reset before and after the test. A new file that
// cannot be opened leaves the old one in use and reports that. A path that can be opened then
// replaces it.
TEST(client_commands, debugfilename_keeps_old_file_when_new_one_fails) {
    char dir_template[] = "/tmp/qv_app_logXXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so dir_template holds the real, unique folder path
    // afterwards.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string old_name = std::string(dir_template) + "/old_log.txt";
    velk_log_sink().reset_for_tests();
    ASSERT_TRUE(velk_log_sink().open(old_name.c_str()));
    shell_fixture shell;
    shell.core.commands().process_input_line("//debugfilename /nonexistent_dir_qv/x/log.txt", false);
    EXPECT_TRUE(contains(shell.display.plain(), "Unable to open new logfile, old logfile not changed.\n"));
    EXPECT_EQ(std::string(velk_log_sink().file_name()), old_name);
    std::string new_name = std::string(dir_template) + "/new_log.txt";
    // The temporary string lives to the end of the full expression, so the c_str pointer stays
    // valid for the call.
    shell.core.commands().process_input_line(("//debugfilename " + new_name).c_str(), false);
    EXPECT_TRUE(contains(shell.display.plain(), "Debug logfile changed.\n"));
    EXPECT_EQ(std::string(velk_log_sink().file_name()), new_name);
    velk_log_sink().reset_for_tests();
}

// The sink remembers a name it failed to open at start. "//debugfilename" with no argument then
// reports that name in its status.
TEST(client_commands, debug_status_names_the_log_that_failed_at_start) {
    velk_log_sink().reset_for_tests();
    EXPECT_FALSE(velk_log_sink().open("/nonexistent_dir_qv/zclient_log.txt"));
    shell_fixture shell;
    shell.core.commands().process_input_line("//debugfilename", false);
    EXPECT_TRUE(
        contains(shell.display.plain(), "The failed filename is:  /nonexistent_dir_qv/zclient_log.txt\n"))
        << shell.display.plain();
    velk_log_sink().reset_for_tests();
}

TEST(client_commands, version_screen_asks_the_server_only_while_playing) {
    shell_fixture shell;
    shell.core.commands().process_input_line("//version", false);
    EXPECT_TRUE(contains(shell.display.plain(), "\nClient config directory:   /cfg/Quorvane\n"));
    EXPECT_TRUE(contains(shell.display.plain(), "\nUnable to retrieve server version."));
    // go_online's default login state is what makes "//version" ask the server; in the first
    // test's LOGIN_STATE_NONE it sends nothing.
    shell.go_online();
    shell.core.commands().process_input_line("//version", false);
    ASSERT_EQ(shell.link.sent.size(), 1u);
    EXPECT_EQ(shell.link.sent[0], "version -server");
}

// "//break" sends the single byte 0x03 as its own line.
TEST(client_commands, break_sends_control_c) {
    shell_fixture shell;
    shell.go_online();
    shell.core.commands().process_input_line("//break", false);
    ASSERT_EQ(shell.link.sent.size(), 1u);
    EXPECT_EQ(shell.link.sent[0], "\x03");
}

// Online, disconnect closes the link once, drops the login state to none, resets the window title
// and prints the reconnect notice in the display's colour markers. Offline, it only says
// "Disconnecting.".
TEST(client_commands, disconnect_closes_the_connection_and_reports) {
    shell_fixture shell;
    shell.go_online();
    shell.core.commands().process_input_line("//disconnect", false);
    EXPECT_EQ(shell.link.closes, 1);
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_NONE);
    EXPECT_EQ(shell.window.title, "Quorvane");
    EXPECT_TRUE(
        contains(shell.display.log,
                 "[0,55]\n[0,55]\n[0,55]Connection to server closed.\n[0,55]\n[0,55]\n[0,55]To log in again, "
                 "type '[1,51]connect[0,55]' or use the [1,51]File / Connect[0,55] menu option.\n[0,55]\n"));
    shell_fixture offline;
    offline.core.commands().process_input_line("//disconnect", false);
    EXPECT_TRUE(contains(offline.display.plain(), "Disconnecting."));
    // While a connection is still being made, //disconnect cancels the attempt.
    shell_fixture connecting;
    // Setting socket without go_online stands for an attempt that has not finished connecting.
    connecting.link.socket = true;
    connecting.core.commands().process_input_line("//disconnect", false);
    EXPECT_EQ(connecting.link.closes, 1);
    EXPECT_FALSE(connecting.link.has_socket());
}

// keypad_walk returns true for keys it knows (1, 9 and 11 here) and false for 0 and 12. Three keys
// are accepted but only two lines reach the server, so an accepted key need not send anything.
// Walking also turns the display's following back on.
TEST(client_commands, keypad_walking) {
    shell_fixture shell;
    shell.go_online();
    shell.display.following_flag = false;
    EXPECT_TRUE(shell.core.commands().keypad_walk(1, false));
    EXPECT_TRUE(shell.core.commands().keypad_walk(9, false));
    EXPECT_TRUE(shell.core.commands().keypad_walk(11, true));
    EXPECT_FALSE(shell.core.commands().keypad_walk(12, false));
    EXPECT_FALSE(shell.core.commands().keypad_walk(0, false));
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"northwest", "scan"}));
    EXPECT_TRUE(shell.display.following_flag);
}

// Queued local text reaches the display only at tick_chores, joined into one write. The
// 7000-character batch shows fewer than 6100 characters, so one tick's output is bounded.
TEST(client_commands, local_text_is_batched_until_the_tick) {
    shell_fixture shell;
    shell.core.output().queue_local_text("one ");
    shell.core.output().queue_local_text("two");
    EXPECT_TRUE(shell.display.log.empty());
    shell.core.tick_chores();
    EXPECT_EQ(shell.display.log, "[jump][reset]\none two[refresh]");
    std::string big(7000, 'x');
    shell.core.output().queue_local_text(big.c_str());
    shell.core.tick_chores();
    EXPECT_LT(shell.display.plain().size(), 6100u);
}

// open_web_page only queues the page. The URL goes to the window at the next tick along with the
// opening notice. When the browser fails, the URL is still recorded, and the tick after that
// prints the apology with the URL for copying.
TEST(client_commands, web_pages_open_on_the_next_tick_with_their_notice) {
    shell_fixture shell;
    client_endpoints endpoints;
    endpoints.website_host = "site.test";
    shell.core.output().open_web_page(59, endpoints);
    EXPECT_TRUE(shell.window.urls.empty());
    shell.core.tick_chores();
    ASSERT_EQ(shell.window.urls.size(), 1u);
    EXPECT_EQ(shell.window.urls[0], "http://site.test/?dc");
    EXPECT_TRUE(contains(shell.display.plain(), "Opening the main Quorvane web page in your browser..."));
    shell.core.output().open_web_page(72, endpoints);
    shell.window.browser_works = false;
    shell.core.tick_chores();
    EXPECT_EQ(shell.window.urls[1], "http://site.test:8080/changes");
    shell.core.tick_chores();
    EXPECT_TRUE(contains(shell.display.plain(),
                         "Sorry, but I can't seem open your browser.\n\nhttp://site.test:8080/changes"));
    EXPECT_FALSE(contains(shell.display.plain(), "Changelog"));
}

// In-game help depends on state: offline it asks for a connection, online before login it says
// help comes after login, and while playing it sends "help me". menu_connect on a live connection
// only reports that and starts no new connect.
TEST(client_commands, ingame_help_and_connect_menu) {
    shell_fixture shell;
    shell.core.screens().show_ingame_help(false);
    EXPECT_TRUE(
        contains(shell.display.plain(), "You must be connected to the server to view the in-game help."));
    shell.go_online(LOGIN_STATE_NONE);
    shell.core.screens().show_ingame_help(false);
    EXPECT_TRUE(contains(shell.display.plain(),
                         "Sorry, but in-game help isn't available until after you have logged in."));
    shell.core.session().set_login_state(LOGIN_STATE_PLAYING);
    shell.core.screens().show_ingame_help(true);
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"help me"}));
    shell.core.commands().menu_connect();
    EXPECT_TRUE(contains(shell.display.plain(), "You are already connected to the server."));
    EXPECT_TRUE(shell.link.connects.empty());
}
