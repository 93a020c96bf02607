#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/log.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace

class log_sink_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        velk_log_sink().reset_for_tests();
        char pattern[] = "/tmp/qv_log_sink_XXXXXX";
        dir_ = mkdtemp(pattern);
        velk_test_clock_set_ms(1700000000000ull);
    }
    void TearDown() override {
        velk_log_sink().reset_for_tests();
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        foundation_fixture::TearDown();
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static std::string stamp() {
        time_t t = static_cast<time_t>(get_time_seconds());
        struct tm broken;
        localtime_r(&t, &broken);
        char text[32];
        strftime(text, sizeof text, "%Y%m%d%H%M%S", &broken);
        return text;
    }

    std::string dir_;
};

TEST_F(log_sink_test, opening_over_a_longer_file_keeps_its_tail) {
    std::string old_content(300, '#');
    write_file(path("log.txt"), old_content);
    velk_signal_safe_logfile& sink = velk_log_sink();
    ASSERT_TRUE(sink.open(path("log.txt").c_str()));
    log_write("new\n");
    std::string written = stamp() + ": Opening logfile.\nnew\n";
    EXPECT_EQ(read_file(path("log.txt")), written + old_content.substr(written.size()));
    EXPECT_STREQ(sink.file_name(), path("log.txt").c_str());
    EXPECT_TRUE(sink.is_open());
    EXPECT_FALSE(sink.is_stdout());
}

TEST_F(log_sink_test, switching_files_writes_both_redirection_notes) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    std::string a = path("a.txt"), b = path("b.txt");
    ASSERT_TRUE(sink.open(a.c_str()));
    ASSERT_TRUE(sink.open(b.c_str()));
    EXPECT_EQ(read_file(a), stamp() + ": Opening logfile.\n(warning - opening new logfile '" + b +
                                "', automatically closing this one)\n");
    EXPECT_EQ(read_file(b), "(warning - output redirected from previous logfile '" + a + "')\n" + stamp() +
                                ": Opening logfile.\n");
    EXPECT_STREQ(sink.file_name(), b.c_str());

    EXPECT_TRUE(sink.close());
    EXPECT_EQ(sink.file_name(), nullptr);
    EXPECT_FALSE(sink.is_open());
    EXPECT_FALSE(sink.close());
    EXPECT_TRUE(read_file(b).ends_with(stamp() + ": Closing logfile.\n"));
}

TEST_F(log_sink_test, failed_open_leaves_the_sink_closed) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    ASSERT_TRUE(sink.open(path("a.txt").c_str()));
    EXPECT_FALSE(sink.open(path("missing/dir/b.txt").c_str()));
    EXPECT_FALSE(sink.is_open());
    EXPECT_EQ(sink.file_name(), nullptr);
}

// Standard output is replaced by a file for the length of one test.
class stdout_redirect {
  public:
    explicit stdout_redirect(const std::string& file) {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~stdout_redirect() {
        velk_log_sink().reset_for_tests();
        fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

TEST_F(log_sink_test, a_write_with_nothing_open_goes_to_stdout_with_one_note) {
    std::string out = path("stdout.txt");
    {
        stdout_redirect redirect(out);
        log_write("one\n");
        log_write("two\n");
        EXPECT_TRUE(velk_log_sink().is_stdout());
    }
    EXPECT_EQ(read_file(out), "(warning - auto open of stdout for logging)\none\ntwo\n");
}

TEST_F(log_sink_test, without_any_standard_output_writes_are_dropped) {
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    close(STDOUT_FILENO);
    EXPECT_EQ(log_write("nowhere\n"), 0);
    EXPECT_FALSE(velk_log_sink().is_open());
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

TEST_F(log_sink_test, leaving_stdout_for_a_file_says_so_in_the_file) {
    std::string out = path("stdout.txt");
    std::string file = path("log.txt");
    {
        stdout_redirect redirect(out);
        ASSERT_TRUE(velk_log_sink().open(nullptr));
        EXPECT_TRUE(velk_log_sink().is_stdout());
        EXPECT_EQ(velk_log_sink().file_name(), nullptr);
        ASSERT_TRUE(velk_log_sink().open(file.c_str()));
    }
    EXPECT_EQ(read_file(out), stamp() + ": Opening logfile.\n(warning - opening new logfile '" + file +
                                  "', automatically closing this one)\n");
    EXPECT_EQ(read_file(file), "(warning - output redirected from previously opened stdout)\n" + stamp() +
                                   ": Opening logfile.\n");
}

TEST_F(log_sink_test, failing_writes_return_zero_without_recursing) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    if (!sink.open("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(sink.write("lost\n"), 0);
    EXPECT_EQ(sink.write("lost again\n"), 0);
    library_code_notify("still alive", 0x2, 100);
    EXPECT_TRUE(sink.is_open());
}
