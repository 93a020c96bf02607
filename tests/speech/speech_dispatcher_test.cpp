// The speech-dispatcher output against a real speech-dispatcher: the test starts its own server in a
// private runtime folder, with its own configuration (the espeak-ng module, audio to libao's null
// driver, a log level at which the server logs the text it is asked to say).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "speech/ssip_engine.h"
#include "speech/threaded_speech_output.h"
#include "tests/speech/fake_speech.h"
#include "tests/speech/speech_dispatcher_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using speech_test::speech_dispatcher_server;

// Collects the report lines the output gives through its report function. The mutex guards lines
// because the test reads them while reports may still arrive from elsewhere. The lambda captures
// this, so reports must outlive the output; each test declares it before the output so the output
// is destroyed first.
struct reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    threaded_speech_output::report_function function() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(mutex);
            lines.push_back(line);
        };
    }
    // Returns a snapshot taken under the lock, so a check never reads the vector while a report is
    // being added.
    std::vector<std::string> copy() {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
};

TEST(speech_dispatcher, a_line_said_reaches_the_server_and_a_server_that_goes_is_reported_once) {
    speech_dispatcher_server server;
    // An empty string means the server is running. Anything else is the reason it could not start,
    // and the test is skipped rather than failed.
    std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << "speech-dispatcher cannot run here: " << why;

    reports told;
    threaded_speech_output::timing limits;
    limits.answer_timeout = std::chrono::milliseconds(3000);
    threaded_speech_output output(std::make_unique<ssip_engine>(server.socket_path()), told.function(),
                                  limits);
    speech_settings settings;
    settings.rate = 50;
    output.configure(settings);
    output.start();
    // Unusual words and numbers make the phrases unlikely to appear in the server's log by any
    // other route, since the check only searches for substrings.
    output.say("Quorvane speech check 4217: hull breach on deck two", speech_priority::normal);
    output.say("second line 5309 after the first ended", speech_priority::normal);
    ASSERT_TRUE(eventually([&] {
        std::string log = server.log();
        return log.find("hull breach on deck two") != std::string::npos &&
               log.find("second line 5309") != std::string::npos;
    })) << "the server's log does not show the lines";
    // While the server works, nothing is reported.
    EXPECT_TRUE(told.copy().empty());

    output.request_voices();
    // espeak-ng lists more than 100 voices, so a count above 100 shows the list came from the
    // server; the wait is allowed 120 seconds.
    ASSERT_TRUE(eventually([&] { return output.voices().size() > 100; }, std::chrono::seconds(120)))
        << "espeak-ng offers thousands of voices";

    server.stop();
    // Twenty lines after the server stops must still produce exactly one report, not one per line.
    for (int i = 0; i < 20; ++i)
        output.say("after the server went " + std::to_string(i), speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return told.copy().size() == 1; }));
    EXPECT_TRUE(output.failed());
    // Once failed, say queues nothing: the waiting count stays 0.
    for (int i = 0; i < 20; ++i) output.say("still gone", speech_priority::normal);
    EXPECT_EQ(output.waiting(), 0u);
    // A pause, so that a late second report would have time to show up before the count is checked
    // again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(told.copy().size(), 1u);
}

// The server's log shows the voice change before a line of another kind, and back after it.
TEST(speech_dispatcher, a_kinds_own_voice_is_set_before_its_line_and_the_general_one_after) {
    speech_dispatcher_server server;
    std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << "speech-dispatcher cannot run here: " << why;
    reports told;
    threaded_speech_output output(std::make_unique<ssip_engine>(server.socket_path()), told.function());
    speech_settings settings;
    settings.rate = 20;
    // A kind voice is {rate, pitch, name}, as the log lines searched for below show: rate 73 and
    // pitch -37.
    settings.kind_voices[size_t(speech_kind::alert)] = {73, -37, "German"};
    output.configure(settings);
    output.start();
    output.say("game line 6113 before the alert", speech_priority::normal, speech_kind::game);
    output.say("alert line 6114 fuel low", speech_priority::normal, speech_kind::alert);
    output.say("game line 6115 after the alert", speech_priority::normal, speech_kind::game);
    std::string log;
    ASSERT_TRUE(eventually([&] {
        log = server.log();
        return log.find("game line 6115") != std::string::npos;
    })) << "the server's log does not show the lines";
    const size_t before = log.find("game line 6113");
    // Both searches start at the first game line, so a rate or pitch sent while configuring is not
    // taken as the alert's change.
    const size_t alert_rate = log.find("SET SELF RATE 73", before);
    const size_t alert_pitch = log.find("SET SELF PITCH -37", before);
    const size_t alert = log.find("alert line 6114");
    // Searched from the alert line, so the match is the general rate 20 being set back, not the
    // one sent at start.
    const size_t back = log.find("SET SELF RATE 20", alert);
    const size_t after = log.find("game line 6115");
    ASSERT_NE(alert_rate, std::string::npos) << log.substr(before);
    ASSERT_NE(alert_pitch, std::string::npos);
    EXPECT_LT(alert_rate, alert);
    EXPECT_LT(alert_pitch, alert);
    ASSERT_NE(back, std::string::npos) << log.substr(alert);
    EXPECT_LT(back, after);
    // The module is handed each message's settings: the alert's voice by name, then the server's
    // default again (no name) for the game line after it.
    const size_t named = log.find("synthesis_voice=German", before);
    // Searched from the alert line, so a NULL voice from before the alert does not count.
    const size_t unnamed = log.find("synthesis_voice=NULL", alert);
    ASSERT_NE(unnamed, std::string::npos) << log.substr(alert);
    EXPECT_LT(named, unnamed) << log.substr(before);
    EXPECT_TRUE(told.copy().empty());
}

TEST(speech_dispatcher, no_server_at_all_is_reported_once_and_never_blocks) {
    // mkdtemp makes a new empty directory, so the socket path inside it names nothing at all.
    char pattern[] = "/tmp/qv_nospeechd_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string missing = std::string(pattern) + "/speechd.sock";
    reports told;
    {
        threaded_speech_output output(std::make_unique<ssip_engine>(missing), told.function());
        output.start();
        // A thousand lines with nobody listening must neither block the test nor pile up in the
        // queue.
        for (int i = 0; i < 1000; ++i)
            output.say("nobody listens " + std::to_string(i), speech_priority::normal);
        ASSERT_TRUE(eventually([&] { return told.copy().size() == 1; }));
        EXPECT_NE(told.copy()[0].find("no speech server answered"), std::string::npos);
        EXPECT_EQ(output.waiting(), 0u);
        // After a cancel, a further line must still not cause a second report.
        output.cancel();
        output.say("still nothing", speech_priority::normal);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(told.copy().size(), 1u);
        EXPECT_FALSE(fs::exists(missing));  // nothing was started in our place
    }
    // Removed only after the output's scope has ended, so the output is gone before its socket
    // directory.
    fs::remove_all(pattern);
}

// A speech server that misbehaves on its Unix socket: it accepts and then never answers, or reads
// the start of the first message and closes.
class misbehaving_server {
  public:
    // never_answers keeps each accepted connection open and silent. closes_mid_message reads up to
    // 8 bytes and then closes.
    enum class manner { never_answers, closes_mid_message };

    // The accept thread starts even if bind or listen fails; accept then fails and serve returns
    // at once. bound() tells the test whether the socket is really listening.
    misbehaving_server(const std::string& path, manner how) : how_(how) {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path longer than sun_path rather than writing past it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 4) == 0;
        thread_ = std::thread([this] { serve(); });
    }
    ~misbehaving_server() {
        // Shutting down and closing the listener makes the pending accept fail, so serve returns
        // and the join below can finish.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
        // Done after the join because serve appends to peers_ on its own thread.
        for (int peer : peers_) close(peer);  // a client still waiting on us reads the end now
    }
    bool bound() const { return bound_; }

  private:
    void serve() {
        for (;;) {
            int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            if (how_ == manner::closes_mid_message) {
                char some[8];
                (void)!read(peer, some, sizeof some);
                close(peer);
            } else {
                // Kept open, so the client waits for an answer until its own timeout.
                peers_.push_back(peer);
            }
        }
    }

    manner how_;
    int listener_ = -1;
    bool bound_ = false;
    std::vector<int> peers_;
    std::thread thread_;
};

TEST(speech_dispatcher, a_server_that_misbehaves_is_reported_once_and_never_blocks) {
    struct misbehaviour {
        const char* name;
        misbehaving_server::manner how;
        const char* report;
    };
    // A silent server is reported as having stopped answering. A server that closes mid-message is
    // reported as if no server answered.
    const misbehaviour cases[] = {
        {"accepts and never answers", misbehaving_server::manner::never_answers, "stopped answering"},
        {"closes mid-message", misbehaving_server::manner::closes_mid_message, "no speech server answered"},
    };
    for (const misbehaviour& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/qv_badspeechd_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        std::string path = std::string(pattern) + "/speechd.sock";
        misbehaving_server server(path, c.how);
        ASSERT_TRUE(server.bound());
        reports told;
        threaded_speech_output::timing limits;
        // 1.5 seconds keeps the silent case short, since the report can only come once the answer
        // wait runs out.
        limits.answer_timeout = std::chrono::milliseconds(1500);
        {
            // Declared inside a block so the output is destroyed before the server and the
            // directory, while the server still holds its peer open.
            threaded_speech_output output(std::make_unique<ssip_engine>(path), told.function(), limits);
            output.start();
            for (int i = 0; i < 1000; ++i)
                output.say("into the void " + std::to_string(i), speech_priority::normal);
            ASSERT_TRUE(eventually([&] { return told.copy().size() == 1; }));
            EXPECT_NE(told.copy()[0].find(c.report), std::string::npos) << told.copy()[0];
            output.say("and more", speech_priority::normal);
            output.cancel();
            EXPECT_EQ(output.waiting(), 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(told.copy().size(), 1u);
        }  // destroyed with the worker perhaps still stuck in the server: it does not wait for it
        fs::remove_all(pattern);
    }
}

}  // namespace
