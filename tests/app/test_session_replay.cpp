// A session recorded from a qvserver child, as qvtalk --record records one, played back into the
// client's core as a dry run: the game model follows the recording, and the character's triggers,
// watches and scripts run against it, what they would send shown and nothing sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client_rpc/game_client_link.h"
#include "client_rpc/session_recording.h"
#include "fake_ports.h"
#include "foundation/clock.h"
#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "tests/support/pump_until.h"
#include "tests/support/qvserver_process.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds on the steady clock, which never goes backwards, so the offsets stored with each
// recorded packet only grow.
uint64_t steady_ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Makes the parent directories first, then writes the text in binary mode so the bytes are kept
// exactly as given.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class session_replay_end_to_end : public ::testing::Test {
  protected:
    // Runs once for the whole suite: installs the socket passes in the main loop and requires
    // server_main_startup to succeed.
    static void SetUpTestSuite() {
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
    }
    void SetUp() override {
        old_dir = fs::current_path();
        // The directory name carries the process id, so concurrent runs of the suite use separate
        // directories.
        dir = fs::temp_directory_path() / ("qv_session_replay_" + std::to_string(getpid()));
        fs::create_directories(dir / "server");
        // On a failed start, the child's output is printed with the failure.
        ASSERT_TRUE(server.start(QV_SERVER_EXE, (dir / "server").string(), 0)) << server.output();
    }
    void TearDown() override {
        // Gives the client loop fifty more short steps before the server child is stopped, then
        // returns to the old directory before removing dir, since the test moves into it.
        for (int i = 0; i < 50; ++i) client_loop_step(2);
        server.stop();
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }

    // A new company made and its score asked for, every packet recorded.
    std::string record_a_session() {
        // The recording is the header line followed by one record per payload, each stamped with
        // its millisecond offset from the start of the session.
        std::string recording = recording_header_line();
        std::string text;
        int control_packets = 0;
        const uint64_t start = steady_ms();
        game_client_link link;
        game_client_link::callbacks callbacks;
        callbacks.text = [&](const std::string& t) { text += t; };
        callbacks.any_payload = [&](const std::string& name, const std::string& payload) {
            recording += recording_record({steady_ms() - start, name, payload});
            // Counts control_change payloads; the comparison adds 1 or 0.
            control_packets += name == "control_change";
        };
        link.set_callbacks(callbacks);
        EXPECT_TRUE(link.connect("127.0.0.1", server.port(), nullptr, nullptr, "DFLT-replay-test"));
        // Each wait pumps the client loop with client_loop_step(5) and gives up after 20 seconds.
        auto wait_for = [&](const std::function<bool()>& done) {
            return pump_until(done, [] { client_loop_step(5); }, std::chrono::seconds(20));
        };
        EXPECT_TRUE(wait_for([&] { return text.find("known? ") != std::string::npos; })) << text;
        // The six lines are sent together, without waiting for a prompt between them.
        for (const char* line : {"dana", "y", "secret1", "secret1", "Starling", "Ada Varn"}) link.send_line(line);
        // Waits for both a control_change packet and the welcome text, so the recording holds the
        // control change behind the controlled ship the dry run checks for at the end.
        EXPECT_TRUE(wait_for([&] { return control_packets > 0 && text.find("Welcome aboard") != std::string::npos; }))
            << text;
        link.send_line("score");
        // The score reply's crew line is what the two-pattern trigger written later is built to
        // match.
        EXPECT_TRUE(wait_for([&] { return text.find("  Crew 3 ") != std::string::npos; })) << text;
        link.close("recorded");
        return recording;
    }

    fs::path old_dir, dir;
    qvserver_process server;
};

TEST_F(session_replay_end_to_end, a_dry_run_shows_what_the_triggers_watches_and_scripts_would_send) {
    const std::string recording = record_a_session();
    // Stops here if any EXPECT inside the recording failed, since the replay would then run on a
    // partial session.
    ASSERT_FALSE(HasFailure());
    write(dir / "dana.qvrec", recording);
    // The character's own automation and a script, as the player left them.
    write(dir / "client" / "char_configs" / "dana.automation",
          "# quorvane automation 2\n"
          "trigger\t^Welcome aboard, (\\\\w+)\\\\.\tgreet %1\t\n"
          "trigger\t^  Ship \\\\d+ +(\\\\S+) && ^  Crew \\\\d+ +(\\\\S+)\tcrew %1 %2\twithin=4\n"
          "watch\tcontrolled ~ Starling\taboard %1\t\n");
    write(dir / "client" / "char_scripts" / "dana" / "hello.lua",
          "qv.on('logged_in', function(event, name) qv.send('hello ' .. name) end)\n");
    // The shell is made after this, with client as its current directory, where the character's
    // automation and script were just written.
    fs::current_path(dir / "client");

    shell_fixture shell;
    // The scripts hear the model's changes on their way to the displays, as in the main window.
    shell.core.game().set_display_listener(shell.core.scripting().wrap_listener(nullptr));
    replay_request request;
    request.path = (dir / "dana.qvrec").string();
    // Played fifty times as fast with dry_run set: the shown summary names that speed, and each
    // send appears as "Would send" instead of going to the link.
    request.speed = 50;
    request.dry_run = true;
    std::string error;
    ASSERT_TRUE(shell.core.start_replay(request, &error)) << error;
    // Done only when the replay has finished and the line stage has no backlog; each step ticks
    // the chores and the line stage and sleeps 1 ms, for at most 30 seconds.
    ASSERT_TRUE(pump_until(
        [&] { return shell.core.replay()->finished() && !shell.core.router().line_stage().has_backlog(); },
        [&] {
            shell.core.tick_chores();
            shell.core.router().line_stage().tick();
            usleep(1000);
        },
        std::chrono::seconds(30)));
    // One more tick after the loop, for chores the last step queued.
    shell.core.tick_chores();

    const std::string shown = shell.display.plain();
    EXPECT_NE(shown.find(" packets, 50 times as fast; a dry run: what would be sent is shown, not sent)."),
              std::string::npos)
        << shown;
    // Each expected send has one source: the script's logged_in handler, the welcome trigger, the
    // two-pattern crew trigger, and the watch on the controlled ship.
    EXPECT_NE(shown.find("Would send: hello dana"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Would send: greet Dana"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Would send: crew "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Would send: aboard Starling"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Replay finished: "), std::string::npos) << shown;
    // In the dry run the link was never sent anything.
    EXPECT_TRUE(shell.link.sent.empty());
    // The game model followed the recording: the star map and the scanner draw from it.
    ASSERT_NE(shell.core.game().model().ships.controlled_ship(), nullptr);
}

TEST(replay_request, the_switches_are_read_or_refused_with_the_reason) {
    // A null error means the arguments must parse and the request must hold path, speed and
    // dry_run; otherwise the error must contain the given text.
    struct switch_case {
        std::vector<const char*> args;
        const char* error;  // null: read
        const char* path;
        double speed;
        bool dry_run;
    };
    const switch_case cases[] = {
        {{"quorvane"}, nullptr, "", 1, false},
        {{"quorvane", "-l", "7", "--replay", "a.qvrec"}, nullptr, "a.qvrec", 1, false},
        {{"quorvane", "--replay", "a.qvrec", "--speed", "2.5", "--dry-run"}, nullptr, "a.qvrec", 2.5, true},
        {{"quorvane", "--replay"}, "--replay needs a value", "", 1, false},
        {{"quorvane", "--replay", "a", "--speed", "0"}, "--speed takes a number above 0", "", 1, false},
        {{"quorvane", "--replay", "a", "--speed", "fast"}, "not 'fast'", "", 1, false},
        {{"quorvane", "--dry-run"}, "--speed and --dry-run go with --replay FILE", "", 1, false},
    };
    for (const switch_case& c : cases) {
        // The last argument names the case in any failure output.
        SCOPED_TRACE(c.args.back());
        replay_request request;
        std::string error;
        // args.data() serves as argv; an unrelated switch such as -l 7 does not stop --replay from
        // being read.
        const bool read = read_replay_request(int(c.args.size()), c.args.data(), &request, &error);
        EXPECT_EQ(read, c.error == nullptr) << error;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.speed, c.speed);
        EXPECT_EQ(request.dry_run, c.dry_run);
    }
}

TEST(replay_request, a_bad_recording_is_named_and_nothing_changes) {
    const fs::path file = fs::temp_directory_path() / ("qv_bad_recording_" + std::to_string(getpid()));
    // A header and one record whose packet name is not one the server sends.
    write(file, "# quorvane recording 1\n5 text_blok 1\nx\n");
    shell_fixture shell;
    replay_request request;
    request.path = file.string();
    std::string error;
    // Refused with an error naming the file, the packet number and its line; no replay exists
    // afterwards, and the session keeps its own link.
    EXPECT_FALSE(shell.core.start_replay(request, &error));
    EXPECT_EQ(error, "Could not replay " + file.string() +
                         ": packet 1 (line 2): 'text_blok' is not a packet the game server sends.");
    EXPECT_EQ(shell.core.replay(), nullptr);
    EXPECT_EQ(shell.core.session().link(), &shell.link);
    fs::remove(file);
}

}  // namespace
