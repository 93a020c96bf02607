// What a screen reader sees of the owner-drawn windows: the accessible tree, read over AT-SPI by a
// separate process as a screen reader would read it. The test process starts its own session bus
// before the toolkit starts, so that the toolkit's accessibility bridge registers on it. Runs under a
// virtual display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "widgets/core/accessible_text.h"
#include "widgets/wx/velk_accessible.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_image_button.h"
#include "widgets/wx/velk_tabbed_window.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Why the accessibility bus could not start; empty when it did.
std::string bus_problem;
pid_t bus_pid = -1;

struct child_result {
    bool finished = false;
    int exit_status = -1;
    std::string out;
};

// Runs argv with standard output and error captured, keeping the toolkit's event loop turning
// meanwhile: the child asks this process over the bus, and only the event loop answers.
// `each_pass`, when given, sees the output so far at every pass.
child_result run_child(const std::vector<std::string>& args, std::chrono::seconds limit, bool pump,
                       const std::function<void(const std::string&)>& each_pass = nullptr) {
    child_result result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        result.out = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        result.out = "cannot start " + args[0];
        return result;
    }
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = clock_type::now() + limit;
    bool open = true;
    while (true) {
        char buffer[4096];
        ssize_t got;
        while (open && (got = read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
            if (got < 0) {
                break;  // nothing more for now
            }
            result.out.append(buffer, static_cast<size_t>(got));
        }
        if (open && got == 0) {
            open = false;
        }
        int status = 0;
        if (!open && waitpid(pid, &status, WNOHANG) == pid) {
            result.finished = true;
            result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (clock_type::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (each_pass) {
            each_pass(result.out);
        }
        if (pump) {
            wxTheApp->Yield(true);
        }
        wxMilliSleep(10);
    }
    close(pipe_fds[0]);
    return result;
}

// A private session bus, so that the test neither needs nor disturbs a desktop session. The
// accessibility bus is started from it on demand (org.a11y.Bus).
void start_session_bus() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        bus_problem = "pipe failed";
        return;
    }
    const std::string print_address = "--print-address=" + std::to_string(pipe_fds[1]);
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", print_address.c_str(), nullptr};
    bus_pid = fork();
    if (bus_pid == 0) {
        // The bus goes when the test goes, even when the test dies; the accessibility bus started
        // from it follows.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Without a display the accessibility bus it starts is not published on the X root window,
        // where other programs on the same virtual display would find it and join it.
        unsetenv("DISPLAY");
        close(pipe_fds[0]);
        execvp(argv[0], const_cast<char**>(argv));
        _exit(127);
    }
    close(pipe_fds[1]);
    if (bus_pid < 0) {
        close(pipe_fds[0]);
        bus_problem = "fork failed";
        return;
    }
    std::string address;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') {
        address += c;
    }
    close(pipe_fds[0]);
    if (address.empty()) {
        bus_problem = "dbus-daemon did not start (package dbus-daemon) or printed no bus address";
        return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The toolkit loads its accessibility bridge unless told not to.
    unsetenv("NO_AT_BRIDGE");
    unsetenv("GTK_A11Y");
}

class accessible_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        start_session_bus();
        static int argc = 1;
        static char name[] = "test_widgets_accessible";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override {
        velk_fonts_reset();
        wxEntryCleanup();
        if (bus_pid > 0) {
            kill(bus_pid, SIGTERM);
            waitpid(bus_pid, nullptr, 0);
        }
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new accessible_environment);

std::string python() {
    // The distribution's interpreter carries the AT-SPI bindings; another one first on the path
    // (a version manager's) would not.
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

struct tree_reading {
    enum { read, no_application, no_bus, no_bindings, failed } outcome = failed;
    std::string text;
};

tree_reading read_tree() {
    const child_result child = run_child({python(), QV_ACCESSIBLE_TREE_SCRIPT, std::to_string(getpid())},
                                         std::chrono::seconds(30), true);
    tree_reading reading;
    reading.text = child.out;
    if (child.finished) {
        switch (child.exit_status) {
            case 0:
                reading.outcome = tree_reading::read;
                break;
            case 2:
                reading.outcome = tree_reading::no_application;
                break;
            case 3:
                reading.outcome = tree_reading::no_bus;
                break;
            case 4:
                reading.outcome = tree_reading::no_bindings;
                break;
            default:
                break;
        }
    }
    return reading;
}

bool holds_line(const std::string& tree, const std::string& line) {
    return ("\n" + tree + "\n").find("\n" + line + "\n") != std::string::npos;
}

// Reads the tree until every wanted line is in it, for at most a minute. A screen reader names an
// object by role, editable state and name, so those are what the lines hold.
tree_reading wait_for_lines(const std::vector<std::string>& wanted) {
    const auto deadline = clock_type::now() + std::chrono::seconds(60);
    tree_reading reading;
    while (clock_type::now() < deadline) {
        reading = read_tree();
        if (reading.outcome == tree_reading::no_bus || reading.outcome == tree_reading::no_bindings) {
            return reading;
        }
        bool all = reading.outcome == tree_reading::read;
        for (const std::string& line : wanted) {
            all = all && holds_line(reading.text, line);
        }
        if (all) {
            return reading;
        }
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
    return reading;
}

TEST(accessible_tree, screen_reader_sees_the_input_line_the_game_text_the_buttons_and_the_tabs) {
    if (!bus_problem.empty()) {
        GTEST_SKIP() << "the accessibility bus cannot start here: " << bus_problem;
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "accessible", wxDefaultPosition, wxSize(600, 400));
    {
        velk_embedded_window* game_text = new velk_embedded_window(frame, wxID_ANY, "scrollback");
        game_text->set_accessible(velk_accessible_role::terminal, "Game text");
        game_text->SetSize(0, 0, 600, 250);
        velk_button* undock = new velk_button(frame, wxID_ANY);
        undock->set_label("undock");
        undock->set_position_and_size(10, 260, 80, 24);
        wxTextCtrl* input = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(100, 260), wxSize(400, 28));
        velk_tabbed_window tabs(frame);
        // The tabbed window owns its panels.
        tabs.add_tab_after_linkage(new velk_tabbed_window_single_panel(&tabs, "Chat"), nullptr);
        tabs.set_rect(0, 300, 600, 100);
        tabs.layout();
        frame->Show();
        input->SetFocus();

        tree_reading reading = wait_for_lines(
            {"text\teditable\t", "terminal\t-\tGame text", "push button\t-\tundock", "page tab\t-\tChat"});
        if (reading.outcome == tree_reading::no_bus) {
            frame->Destroy();
            GTEST_SKIP() << "the accessibility bus cannot start here: " << reading.text;
        }
        ASSERT_NE(reading.outcome, tree_reading::no_bindings)
            << "the AT-SPI Python bindings are missing (scripts/setup installs python3-pyatspi): "
            << reading.text;
        EXPECT_EQ(reading.outcome, tree_reading::read) << reading.text;
        EXPECT_TRUE(holds_line(reading.text, "text\teditable\t")) << "no input line in\n" << reading.text;
        EXPECT_TRUE(holds_line(reading.text, "terminal\t-\tGame text")) << reading.text;
        EXPECT_TRUE(holds_line(reading.text, "push button\t-\tundock")) << reading.text;
        EXPECT_TRUE(holds_line(reading.text, "page tab\t-\tChat")) << reading.text;
        // The tabs are the children of one page tab list (listed right after it, depth first).
        const size_t list = reading.text.find("page tab list\t-\tTabs\n");
        ASSERT_NE(list, std::string::npos) << reading.text;
        EXPECT_GT(reading.text.find("page tab\t-\tChat", list), list) << reading.text;

        // A relabelled button is announced by its new label.
        undock->set_label("dock");
        reading = wait_for_lines({"push button\t-\tdock"});
        EXPECT_TRUE(holds_line(reading.text, "push button\t-\tdock")) << reading.text;
        EXPECT_FALSE(holds_line(reading.text, "push button\t-\tundock")) << reading.text;

        // While the game has echo off the input line is a password field, whose keys a reader does
        // not echo; then a plain field again.
        velk_expose_accessible_secret(*input, true);
        reading = wait_for_lines({"password text\teditable\t"});
        EXPECT_TRUE(holds_line(reading.text, "password text\teditable\t")) << reading.text;
        velk_expose_accessible_secret(*input, false);
        reading = wait_for_lines({"text\teditable\t"});
        EXPECT_TRUE(holds_line(reading.text, "text\teditable\t")) << reading.text;
    }
    frame->Destroy();
    wxTheApp->Yield(true);
}

// A toolkit control whose label is a separate static text (a slider, a text field) is announced by
// the name it is given.
TEST(accessible_tree, a_named_control_is_announced_by_its_name) {
    if (!bus_problem.empty()) {
        GTEST_SKIP() << "the accessibility bus cannot start here: " << bus_problem;
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "named", wxDefaultPosition, wxSize(400, 200));
    {
        auto* rate = new wxSlider(frame, wxID_ANY, 0, -100, 100, wxPoint(10, 10), wxSize(260, -1),
                                  wxSL_HORIZONTAL | wxSL_LABELS);
        velk_name_accessible(*rate, "Rate");
        auto* filter = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 80), wxSize(200, 28));
        velk_name_accessible(*filter, "Voice filter");
        frame->Show();
        filter->SetFocus();
        tree_reading reading = wait_for_lines({"slider\t-\tRate", "text\teditable\tVoice filter"});
        if (reading.outcome == tree_reading::no_bus) {
            frame->Destroy();
            GTEST_SKIP() << "the accessibility bus cannot start here: " << reading.text;
        }
        EXPECT_TRUE(holds_line(reading.text, "slider\t-\tRate")) << reading.text;
        EXPECT_TRUE(holds_line(reading.text, "text\teditable\tVoice filter")) << reading.text;
    }
    frame->Destroy();
    wxTheApp->Yield(true);
}

// An owner-drawn text window as the scrollback is one: lines, told to the reader at each repaint.
class text_window : public velk_embedded_window, private accessible_text_source {
  public:
    explicit text_window(wxWindow* parent) : velk_embedded_window(parent, wxID_ANY, "text") {
        set_accessible(velk_accessible_role::text_region, "Game text");
        velk_expose_accessible_text(*this, &text_);
    }
    ~text_window() override { velk_expose_accessible_text(*this, nullptr); }
    void add_line(const std::string& line) {
        lines_.push_back(line);
        velk_accessible_text_changed(*this);
    }

  private:
    size_t line_count() const override { return lines_.size(); }
    uint64_t first_line_number() const override { return 0; }
    std::string line_text(size_t index) const override { return lines_[index]; }

    std::vector<std::string> lines_;
    accessible_text text_{this};
};

std::string field(const std::string& out, const std::string& key) {
    const std::string start = "\n" + key + "\t";
    const std::string all = "\n" + out;
    const size_t at = all.find(start);
    if (at == std::string::npos) {
        return "(none)";
    }
    const size_t from = at + start.size();
    return all.substr(from, all.find('\n', from) - from);
}

TEST(accessible_tree, screen_reader_reads_the_text_and_hears_new_lines_and_can_press_buttons) {
    if (!bus_problem.empty()) {
        GTEST_SKIP() << "the accessibility bus cannot start here: " << bus_problem;
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "accessible text", wxDefaultPosition, wxSize(600, 400));
    {
        text_window* game_text = new text_window(frame);
        game_text->SetSize(0, 0, 600, 250);
        game_text->add_line("Welcome aboard.");
        game_text->add_line("You see a ship.");
        int clicks = 0;
        velk_button* scan = new velk_button(frame, wxID_ANY);
        scan->set_label("scan");
        scan->set_position_and_size(10, 260, 80, 24);
        scan->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
        velk_button* refuel = new velk_button(frame, wxID_ANY);
        refuel->set_label("refuel");
        refuel->set_position_and_size(100, 260, 80, 24);
        refuel->set_enabled(false);
        velk_tabbed_window tabs(frame);
        auto* chat = new velk_tabbed_window_single_panel(&tabs, "Chat");
        tabs.add_tab_after_linkage(chat, nullptr);
        tabs.add_tab_after_linkage(new velk_tabbed_window_single_panel(&tabs, "Trade"), chat);
        tabs.select(chat);
        tabs.set_rect(0, 300, 600, 100);
        tabs.layout();
        frame->Show();

        // The reader finds the window once the toolkit has registered; then new lines come in until
        // it hears one.
        child_result child;
        int added = 0;
        const auto deadline = clock_type::now() + std::chrono::seconds(60);
        do {
            child = run_child({python(), QV_ACCESSIBLE_TEXT_PROBE, std::to_string(getpid()), "Game text",
                               "scan"},
                              std::chrono::seconds(45), true, [&](const std::string& out) {
                                  const bool listening = out.find("listening\n") != std::string::npos;
                                  if (listening && out.find("inserted\t") == std::string::npos) {
                                      game_text->add_line("A new line " + std::to_string(++added));
                                  }
                              });
            if (child.finished && child.exit_status == 2) {
                for (int i = 0; i < 20; ++i) {
                    wxTheApp->Yield(true);
                    wxMilliSleep(10);
                }
            }
        } while (child.finished && child.exit_status == 2 && clock_type::now() < deadline);
        if (child.finished && child.exit_status == 3) {
            frame->Destroy();
            GTEST_SKIP() << "the accessibility bus cannot start here: " << child.out;
        }
        ASSERT_TRUE(child.finished) << child.out;
        ASSERT_NE(child.exit_status, 4)
            << "the AT-SPI Python bindings are missing (scripts/setup installs python3-pyatspi): " << child.out;
        ASSERT_EQ(child.exit_status, 0) << child.out;
        // What was there when the reader came: both lines and nothing more.
        EXPECT_EQ(field(child.out, "found"), "Game text\t31") << child.out;
        // The first line after is announced with its text, and the text then ends with the newest.
        // (the first lines may come before the toolkit has heard that a reader listens).
        const std::string inserted = field(child.out, "inserted");
        EXPECT_GE(std::atoi(inserted.c_str()), 31) << child.out;
        EXPECT_NE(inserted.find("\t\\nA new line "), std::string::npos) << child.out;
        EXPECT_EQ(field(child.out, "last").substr(0, 10), "A new line") << child.out;
        // Nothing reviewed: the caret follows the newest line.
        EXPECT_EQ(field(child.out, "caret-line").substr(0, 10), "A new line") << child.out;
        EXPECT_TRUE(holds_line(child.out, "button\tscan\tclick\tenabled")) << child.out;
        EXPECT_TRUE(holds_line(child.out, "button\trefuel\tclick\tgreyed")) << child.out;
        // The reader's click presses the button from the event loop, as the mouse would.
        for (int i = 0; i < 1000 && clicks == 0; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        EXPECT_GE(clicks, 1);
        EXPECT_TRUE(holds_line(child.out, "tab\tChat\tselected")) << child.out;
        EXPECT_TRUE(holds_line(child.out, "tab\tTrade\t-")) << child.out;
    }
    frame->Destroy();
    wxTheApp->Yield(true);
}

}  // namespace
