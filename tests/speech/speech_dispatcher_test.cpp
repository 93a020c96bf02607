// The speech-dispatcher output against a real speech-dispatcher: the test starts its own server in a
// private runtime folder, with its own configuration (the espeak-ng module, audio to libao's null
// driver, a log level at which the server logs the text it is asked to say).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "speech/speechd_engine.h"
#include "speech/threaded_speech_output.h"
#include "tests/speech/fake_speech.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class speech_dispatcher_server {
  public:
    ~speech_dispatcher_server() {
        stop();
        if (!root_.empty()) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
    }

    // Empty on success, else why the server could not start here.
    std::string start() {
        char pattern[] = "/tmp/qv_speechd_XXXXXX";
        if (!mkdtemp(pattern))
            return "no temporary folder";
        root_ = pattern;
        fs::create_directories(root_ / "run");
        fs::create_directories(root_ / "conf" / "modules");
        fs::create_directories(root_ / "log");
        fs::create_directories(root_ / "home");
        write_file(root_ / "conf" / "speechd.conf",
                   "LogLevel 5\n"
                   "LogDir \"" +
                       (root_ / "log").string() +
                       "\"\n"
                       "AudioOutputMethod \"libao\"\n"
                       "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                       "DefaultModule espeak-ng\n");
        write_file(root_ / "conf" / "modules" / "espeak-ng.conf", "Debug 0\nEspeakIndexing 1\n");
        // libao reads its driver from the home folder: the null driver plays nothing anywhere.
        write_file(root_ / "home" / ".libao", "default_driver=null\n");

        std::string socket = socket_path();
        std::vector<std::string> args = {"speech-dispatcher",
                                         "-s",
                                         "-t",
                                         "0",
                                         "-l",
                                         "5",
                                         "-C",
                                         (root_ / "conf").string(),
                                         "-L",
                                         (root_ / "log").string(),
                                         "-c",
                                         "unix_socket",
                                         "-S",
                                         socket};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                        "HOME=" + (root_ / "home").string(), "LANG=C.UTF-8"};
        if (const char* path = getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string output = (root_ / "server_output.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return "speech-dispatcher is not installed (scripts/setup installs it)";
        }
        bool up = eventually([&] {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            return fs::exists(socket);
        });
        if (pid_ < 0)
            return "speech-dispatcher exited at once: " + read_file(output);
        if (!up)
            return "speech-dispatcher did not open its socket";
        return {};
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::string socket_path() const { return (root_ / "run" / "speechd.sock").string(); }
    std::string log() const { return read_file(root_ / "log" / "speech-dispatcher.log"); }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
    pid_t pid_ = -1;
};

struct reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    threaded_speech_output::report_function function() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(mutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> copy() {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
};

TEST(speech_dispatcher, a_line_said_reaches_the_server_and_a_server_that_goes_is_reported_once) {
    speech_dispatcher_server server;
    std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << "speech-dispatcher cannot run here: " << why;

    reports told;
    threaded_speech_output::timing limits;
    limits.answer_timeout = std::chrono::milliseconds(3000);
    threaded_speech_output output(std::make_unique<speechd_engine>(server.socket_path()), told.function(),
                                  limits);
    speech_settings settings;
    settings.rate = 50;
    output.configure(settings);
    output.start();
    output.say("Quorvane speech check 4217: hull breach on deck two", speech_priority::normal);
    output.say("second line 5309 after the first ended", speech_priority::normal);
    ASSERT_TRUE(eventually([&] {
        std::string log = server.log();
        return log.find("hull breach on deck two") != std::string::npos &&
               log.find("second line 5309") != std::string::npos;
    })) << "the server's log does not show the lines";
    EXPECT_TRUE(told.copy().empty());

    server.stop();
    for (int i = 0; i < 20; ++i)
        output.say("after the server went " + std::to_string(i), speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return told.copy().size() == 1; }));
    EXPECT_TRUE(output.failed());
    for (int i = 0; i < 20; ++i) output.say("still gone", speech_priority::normal);
    EXPECT_EQ(output.waiting(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(told.copy().size(), 1u);
}

TEST(speech_dispatcher, no_server_at_all_is_reported_once_and_never_blocks) {
    char pattern[] = "/tmp/qv_nospeechd_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string missing = std::string(pattern) + "/speechd.sock";
    reports told;
    {
        threaded_speech_output output(std::make_unique<speechd_engine>(missing), told.function());
        output.start();
        for (int i = 0; i < 1000; ++i)
            output.say("nobody listens " + std::to_string(i), speech_priority::normal);
        ASSERT_TRUE(eventually([&] { return told.copy().size() == 1; }));
        EXPECT_NE(told.copy()[0].find("no speech server answered"), std::string::npos);
        EXPECT_EQ(output.waiting(), 0u);
        output.cancel();
        output.say("still nothing", speech_priority::normal);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(told.copy().size(), 1u);
        EXPECT_FALSE(fs::exists(missing));  // nothing was started in our place
    }
    fs::remove_all(pattern);
}

}  // namespace
