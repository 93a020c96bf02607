/*
 * Tests the session log against real files in a per-test temporary folder, with the program's
 * clock pinned to chosen local times. Each test fills a text store, starts the log, hands new text
 * over with collect, and waits or stops before reading the files back. The cases cover daily file
 * names and the change of day, appending a later session, and the HTML form with its colours and
 * escaping. They also cover the single failure line when the folder or the disk cannot be written.
 */
#include "text/session_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/clock.h"
#include "text/velk_text_store.h"
#include "text_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Milliseconds of the program's clock at a local date and time.
uint64_t local_ms(int year, int month, int day, int hour, int minute, int second) {
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies, so the result matches
    // the local time as given.
    local.tm_isdst = -1;
    // mktime reads the fields as local time and returns seconds, scaled here to milliseconds.
    return uint64_t(std::mktime(&local)) * 1000;
}

class session_log_test : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("session_log_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        int widths[256];
        text_test::fixed_widths(widths);
        store.set_char_widths(widths);
        store.set_wrap_width(800);
        store.relayout();
        // Text added before the log starts must appear in no log file.
        store.add_text("before the session\n", 19);
    }
    void TearDown() override {
        // The log is stopped before the test clock is released and the folder removed.
        log.stop();
        velk_test_clock_release();
        fs::remove_all(folder);
    }
    void add(const std::string& text, uint32_t rgb = 0xc0c0c0) {
        store.set_color(rgb);
        store.add_text(text.data(), text.size());
    }

    fs::path folder;
    velk_text_store store;
    session_log log;
};

TEST_F(session_log_test, text_goes_to_the_file_of_its_day_and_a_new_file_after_midnight) {
    // One second before midnight: advancing 1500 ms puts the next text in the next day's file.
    velk_test_clock_set_ms(local_ms(2026, 3, 1, 23, 59, 59));
    log.start(folder.string(), "Vela", false, store);
    add("late at night\n");
    log.collect(store);
    velk_test_clock_advance_ms(1500);
    add("after midnight\n");
    log.collect(store);
    // The files are read only after wait_until_written, which waits for the collected text to be
    // written.
    log.wait_until_written();
    std::string first = read_file(folder / "2026-03-01.txt");
    std::string second = read_file(folder / "2026-03-02.txt");
    EXPECT_NE(first.find("--- Vela: session started "), std::string::npos) << first;
    EXPECT_NE(first.find("late at night\n"), std::string::npos);
    EXPECT_EQ(first.find("before the session"), std::string::npos);
    EXPECT_EQ(first.find("after midnight"), std::string::npos);
    // The file opened by the day change holds only the text, with no session heading.
    EXPECT_EQ(second, "after midnight\n");
    // A second session the same day is appended, under its own heading.
    log.stop();
    log.start(folder.string(), "Vela", false, store);
    add("again\n");
    log.collect(store);
    log.stop();
    second = read_file(folder / "2026-03-02.txt");
    // rfind at position 0 checks that the file still begins with the earlier text, so the new
    // session was appended.
    EXPECT_EQ(second.rfind("after midnight\n", 0), 0u) << second;
    EXPECT_NE(second.find("--- Vela: session started "), std::string::npos);
    EXPECT_NE(second.find("again\n"), std::string::npos);
    EXPECT_TRUE(log.take_failure().empty());
}

TEST_F(session_log_test, html_keeps_the_colours_and_escapes_the_text) {
    velk_test_clock_set_ms(local_ms(2026, 5, 4, 12, 0, 0));
    log.start(folder.string(), "Vela", true, store);
    add("a <b> & \"c\" ", 0xff0000);
    add("gr", 0x00ff00);
    add("een\n", 0x00ff00);
    log.collect(store);
    // After a clear the log goes on with the new text.
    store.clear();
    add("fresh\n", 0x0000ff);
    log.collect(store);
    log.stop();
    std::string page = read_file(folder / "2026-05-04.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The two additions in the same colour come out as one span.
    EXPECT_NE(page.find("<span style=\"color:#ff0000\">a &lt;b&gt; &amp; &quot;c&quot; </span>"
                        "<span style=\"color:#00ff00\">green\n</span>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<span style=\"color:#0000ff\">fresh\n</span>"), std::string::npos) << page;
    EXPECT_EQ(page.find("before the session"), std::string::npos);
}

TEST_F(session_log_test, an_unwritable_folder_or_a_full_disk_stops_the_log_with_one_line) {
    velk_test_clock_set_ms(local_ms(2026, 5, 4, 12, 0, 0));
    // A file where the folder should be: nothing can be created under it.
    fs::create_directories(folder);
    std::ofstream(folder / "file") << "x";
    log.start((folder / "file" / "logs").string(), "Vela", false, store);
    add("lost\n");
    log.collect(store);
    log.wait_until_written();
    std::string line = log.take_failure();
    EXPECT_NE(line.find("Session log stopped"), std::string::npos) << line;
    EXPECT_FALSE(log.active());
    EXPECT_TRUE(log.take_failure().empty());  // one line only
    add("more\n");
    log.collect(store);  // nothing happens any more
    log.stop();

    // A full disk: today's file is /dev/full.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    fs::create_directories(folder / "full");
    fs::create_symlink("/dev/full", folder / "full" / "2026-05-04.txt");
    log.start((folder / "full").string(), "Vela", false, store);
    add("does not fit\n");
    log.collect(store);
    log.wait_until_written();
    line = log.take_failure();
    // Here the folder exists, so the failure comes from writing, and its message differs from the
    // folder case.
    EXPECT_NE(line.find("unable to write"), std::string::npos) << line;
    EXPECT_FALSE(log.active());
}

}  // namespace
