/*
 * Tests the process-wide log sink returned by velk_log_sink. It covers appending to an existing
 * log, moving the previous run into an old file, a per-file size limit, the notes written when
 * output moves between files or stdout, and what happens when nothing is writable. Each test
 * resets the sink on entry and exit, works in its own mkdtemp directory and pins the test clock,
 * so stamp() can rebuild the timestamp of the Opening and Closing lines. stdout_redirect swaps the
 * real standard output descriptor for a file so the auto-open path can be read back.
 */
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
    // Binary mode lets the comparisons see the bytes exactly as the sink wrote them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& content) {
    // trunc makes each call replace earlier content, so a test controls the exact starting bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace

class log_sink_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        // The sink is process-wide, so it is reset here and again in TearDown to keep a file
        // opened by one test out of the next.
        velk_log_sink().reset_for_tests();
        char pattern[] = "/tmp/qv_log_sink_XXXXXX";
        dir_ = mkdtemp(pattern);
        // A fixed clock keeps stamp() and the sink's own timestamp on the same second.
        velk_test_clock_set_ms(1700000000000ull);
    }
    void TearDown() override {
        // Reset before the directory is removed so the sink no longer writes into it.
        velk_log_sink().reset_for_tests();
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        foundation_fixture::TearDown();
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static std::string stamp() {
        // Rebuilds the sink's timestamp from the same test clock: local time as year, month, day,
        // hour, minute and second with no separators.
        time_t t = static_cast<time_t>(get_time_seconds());
        struct tm broken;
        localtime_r(&t, &broken);
        char text[32];
        strftime(text, sizeof text, "%Y%m%d%H%M%S", &broken);
        return text;
    }

    std::string dir_;
};

TEST_F(log_sink_test, opening_an_existing_log_writes_after_its_content) {
    // Writing from the start would leave fragments of the longer old content after the new text.
    std::string old_content(300, '#');
    write_file(path("log.txt"), old_content);
    velk_signal_safe_logfile& sink = velk_log_sink();
    ASSERT_TRUE(sink.open(path("log.txt").c_str()));
    log_write("new\n");
    // Expected file: the untouched old content, then the opening line the sink writes itself, then
    // the logged text.
    EXPECT_EQ(read_file(path("log.txt")), old_content + stamp() + ": Opening logfile.\nnew\n");
    EXPECT_STREQ(sink.file_name(), path("log.txt").c_str());
    EXPECT_TRUE(sink.is_open());
    EXPECT_FALSE(sink.is_stdout());
}

TEST_F(log_sink_test, each_run_starts_empty_and_keeps_the_previous_run_as_old) {
    std::string log = path("zclient_log.txt"), old = path("zclient_log.old.txt");
    write_file(old, "the run before last\n");
    write_file(log, std::string(300, '#'));
    velk_signal_safe_logfile& sink = velk_log_sink();
    // open_fresh moves the current log over the old name, replacing what was there, and starts the
    // log empty. The run before last is lost.
    ASSERT_TRUE(sink.open_fresh(log.c_str(), old.c_str()));
    log_write("second run\n");
    EXPECT_EQ(read_file(log), stamp() + ": Opening logfile.\nsecond run\n");
    EXPECT_EQ(read_file(old), std::string(300, '#'));
    sink.reset_for_tests();
    // A second run shifts again: the first run's log, opening line included, becomes the old file.
    ASSERT_TRUE(sink.open_fresh(log.c_str(), old.c_str()));
    EXPECT_EQ(read_file(old), stamp() + ": Opening logfile.\nsecond run\n");
    EXPECT_EQ(read_file(log), stamp() + ": Opening logfile.\n");
    // The very first run has nothing to keep.
    sink.reset_for_tests();
    std::string first = path("first.txt"), first_old = path("first.old.txt");
    ASSERT_TRUE(sink.open_fresh(first.c_str(), first_old.c_str()));
    // No log existed, so no old file is created.
    EXPECT_FALSE(std::ifstream(first_old).good());
}

TEST_F(log_sink_test, a_run_stops_at_the_size_limit_with_one_closing_line) {
    std::string log = path("log.txt");
    velk_signal_safe_logfile& sink = velk_log_sink();
    // The default limit is 32 MiB.
    EXPECT_EQ(velk_signal_safe_logfile::default_size_limit, 32ull << 20);
    ASSERT_TRUE(sink.open_fresh(log.c_str(), path("old.txt").c_str()));
    std::string opening = stamp() + ": Opening logfile.\n";
    // Worked numbers: the limit is the opening line plus 25 bytes. Two 11-byte writes (22 bytes)
    // fit, and a third would reach 33, so it is refused and returns 0.
    sink.set_size_limit(opening.size() + 25);
    EXPECT_EQ(log_write("0123456789\n"), 1);
    EXPECT_EQ(log_write("0123456789\n"), 1);
    EXPECT_EQ(log_write("0123456789\n"), 0);  // would pass the limit
    // A 2-byte write would still fit (22 + 2 = 24, not above 25), yet it is refused, because once
    // the limit is hit the sink writes nothing more.
    EXPECT_EQ(log_write("x\n"), 0);
    // Notifies are dropped as well after the limit.
    library_code_notify("still dropped", 0x2, 100);
    // The closing line is written once, when the limit is first hit, and it may take the file past
    // the limit.
    std::string closing = "(log size limit of " + std::to_string(opening.size() + 25) +
                          " bytes reached, nothing more is written to this log)\n";
    EXPECT_EQ(read_file(log), opening + "0123456789\n0123456789\n" + closing);
    // A new file (//debugfilename) gets its own allowance.
    sink.set_size_limit(1000);
    ASSERT_TRUE(sink.open(path("next.txt").c_str()));
    EXPECT_EQ(log_write("fits\n"), 1);
    EXPECT_TRUE(read_file(path("next.txt")).ends_with("fits\n"));
}

TEST_F(log_sink_test, switching_files_writes_both_redirection_notes) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    std::string a = path("a.txt"), b = path("b.txt");
    ASSERT_TRUE(sink.open(a.c_str()));
    // Opening a second file while one is open writes a note into each. The old file names the new
    // one at its end, and the new one names the old one before its own opening line.
    ASSERT_TRUE(sink.open(b.c_str()));
    EXPECT_EQ(read_file(a), stamp() + ": Opening logfile.\n(warning - opening new logfile '" + b +
                                "', automatically closing this one)\n");
    EXPECT_EQ(read_file(b), "(warning - output redirected from previous logfile '" + a + "')\n" + stamp() +
                                ": Opening logfile.\n");
    EXPECT_STREQ(sink.file_name(), b.c_str());

    // close returns true only when something was open, and it writes a closing line. The second
    // close finds nothing and returns false.
    EXPECT_TRUE(sink.close());
    EXPECT_EQ(sink.file_name(), nullptr);
    EXPECT_FALSE(sink.is_open());
    EXPECT_FALSE(sink.close());
    EXPECT_TRUE(read_file(b).ends_with(stamp() + ": Closing logfile.\n"));
}

TEST_F(log_sink_test, failed_open_leaves_the_sink_closed) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    ASSERT_TRUE(sink.open(path("a.txt").c_str()));
    // A failed open also drops the file that was open, instead of keeping it.
    EXPECT_FALSE(sink.open(path("missing/dir/b.txt").c_str()));
    EXPECT_FALSE(sink.is_open());
    EXPECT_EQ(sink.file_name(), nullptr);
    EXPECT_EQ(std::string(sink.requested_name()), path("missing/dir/b.txt"));  // for the status report
}

// Standard output is replaced by a file for the length of one test.
class stdout_redirect {
  public:
    explicit stdout_redirect(const std::string& file) {
        // Flushing first keeps output buffered for the real stdout from landing in the file.
        fflush(stdout);
        // A duplicate of the original descriptor lets the destructor put stdout back.
        saved_ = dup(STDOUT_FILENO);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After dup2 the file also sits on descriptor 1, so the descriptor from open can be
        // closed.
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~stdout_redirect() {
        // The sink may have auto-opened stdout, so it is reset while descriptor 1 still points at
        // the file and its last output lands there.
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
    // The auto-open note appears once, before the first write only.
    EXPECT_EQ(read_file(out), "(warning - auto open of stdout for logging)\none\ntwo\n");
}

TEST_F(log_sink_test, without_any_standard_output_writes_are_dropped) {
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    // With descriptor 1 closed the auto-open of stdout fails. The write returns 0 and the sink
    // stays closed.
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
        // open(nullptr) opens standard output: is_stdout becomes true and there is no file name.
        ASSERT_TRUE(velk_log_sink().open(nullptr));
        EXPECT_TRUE(velk_log_sink().is_stdout());
        EXPECT_EQ(velk_log_sink().file_name(), nullptr);
        ASSERT_TRUE(velk_log_sink().open(file.c_str()));
    }
    // On stdout, the switch note names the new file just as a file-to-file switch does. The new
    // file's note says stdout instead of a name.
    EXPECT_EQ(read_file(out), stamp() + ": Opening logfile.\n(warning - opening new logfile '" + file +
                                  "', automatically closing this one)\n");
    EXPECT_EQ(read_file(file), "(warning - output redirected from previously opened stdout)\n" + stamp() +
                                   ": Opening logfile.\n");
}

TEST_F(log_sink_test, failing_writes_return_zero_without_recursing) {
    velk_signal_safe_logfile& sink = velk_log_sink();
    // /dev/full accepts the open, but every write to it fails for lack of space.
    if (!sink.open("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(sink.write("lost\n"), 0);
    EXPECT_EQ(sink.write("lost again\n"), 0);
    // Reaching the check below shows the notify came back instead of recursing on the failed
    // write.
    library_code_notify("still alive", 0x2, 100);
    EXPECT_TRUE(sink.is_open());
}
