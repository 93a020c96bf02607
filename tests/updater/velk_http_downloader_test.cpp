// The downloader against a real nginx and against scripted servers for what nginx will not send.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "foundation/clock.h"
#include "foundation/log_capture.h"
#include "tests/updater/test_servers.h"
#include "updater/velk_http_downloader.h"

namespace {

// Data callback that appends each received piece to the std::string passed as user; returning 1
// lets the download go on.
int append_to_string(void* user, const char* data, int length) {
    static_cast<std::string*>(user)->append(data, static_cast<size_t>(length));
    return 1;
}

// Serves a 100003-byte file and a file in a folder whose name has a blank, with /upstream/ passed
// on to a scripted server. upstream_ is a member, so it is already listening when SetUp hands its
// port to nginx.
class downloader_with_nginx : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(root_.path() + "/plain.bin", body_);
        write_file(root_.path() + "/dir with blank/a.txt", "blank path");
        nginx_ = std::make_unique<nginx_server>(root_.path(), upstream_.port());
        if (!nginx_->started()) {
            GTEST_SKIP() << "nginx could not be started";
        }
    }

    // Returns download()'s result, which these tests expect to be 1 on success and 0 on failure.
    int fetch_to_file(const char* path, const std::string& destination) {
        velk_http_downloader downloader;
        downloader.set_connection("127.0.0.1", nginx_->port(), false);
        return downloader.download("127.0.0.1", path, destination.c_str());
    }

    temp_folder root_;
    temp_folder out_;
    std::string body_ = std::string(100000, 'q') + "end";
    // Declares 1000 bytes, sends 500 and closes; nginx passes the cut on.
    scripted_server upstream_{
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(500, 'x'),
        false};
    std::unique_ptr<nginx_server> nginx_;
};

TEST_F(downloader_with_nginx, PlainAndChunkedBodiesArriveWhole) {
    // Both paths must give exactly body_; the test name marks the second path as the chunked case.
    for (const char* path : {"/plain.bin", "/chunked/plain.bin"}) {
        std::string destination = out_.path() + "/out.bin";
        ASSERT_EQ(fetch_to_file(path, destination), 1) << path;
        EXPECT_EQ(read_file(destination), body_) << path;
    }
    std::string text;
    velk_http_downloader downloader;
    downloader.set_connection("127.0.0.1", nginx_->port(), false);
    downloader.set_data_callback(append_to_string, &text);
    // No destination file is given, so the body goes only to the data callback; the blank in the
    // path has to be escaped for nginx to find the file.
    ASSERT_EQ(downloader.download("127.0.0.1", "/dir with blank/a.txt"), 1);
    EXPECT_EQ(text, "blank path");
}

TEST_F(downloader_with_nginx, NotFoundFailsWithoutCreatingTheFile) {
    log_capture capture;
    std::string destination = out_.path() + "/missing.bin";
    EXPECT_EQ(fetch_to_file("/missing.bin", destination), 0);
    // A 404 must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_TRUE(capture.contains("download failed for file"));
}

TEST_F(downloader_with_nginx, BodyCutShortFailsAndDeletesTheFile) {
    log_capture capture;
    std::string destination = out_.path() + "/cut.bin";
    // nginx forwards 500 of the 1000 declared bytes and then ends, and the partial file must be
    // deleted.
    EXPECT_EQ(fetch_to_file("/upstream/cut", destination), 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(downloader_with_nginx, BodyLongerThanAllowedFails) {
    log_capture capture;
    velk_http_downloader downloader;
    downloader.set_connection("127.0.0.1", nginx_->port(), false);
    // The 100003-byte file is over the 1000-byte cap on both paths, and neither attempt may leave
    // a file.
    downloader.set_max_body_bytes(1000);
    std::string destination = out_.path() + "/long.bin";
    EXPECT_EQ(downloader.download("127.0.0.1", "/plain.bin", destination.c_str()), 0);
    EXPECT_EQ(downloader.download("127.0.0.1", "/chunked/plain.bin", destination.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

struct scripted_case {
    const char* name;
    std::string response;
    const char* log_text;
};

// Each case runs against a fresh scripted server. The expected log text shows which check rejected
// the response, and no destination file may remain. The 7000-digit chunk size line and the
// 70000-byte header go past the length limits named in their messages.
TEST(downloader_scripted, BadResponsesFail) {
    const scripted_case cases[] = {
        {"garbage status line", "SSH-2.0-OpenSSH\r\n\r\n", "failed to parse response line"},
        {"content length longer than the body", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort",
         "connection closed before the response was complete"},
        {"bad content length", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", "got bad content length"},
        {"chunk size not hex",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         "bad chunk size line"},
        {"endless chunk size line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(7000, '1'),
         "chunk size line too long"},
        {"header section over 64 KiB", "HTTP/1.1 200 OK\r\n" + std::string(70000, 'h') + "\r\n\r\n",
         "header section longer than 65536 bytes"},
    };
    for (const scripted_case& test : cases) {
        scripted_server server(test.response, false);
        log_capture capture;
        temp_folder out;
        std::string destination = out.path() + "/x";
        velk_http_downloader downloader;
        downloader.set_connection("127.0.0.1", server.port(), false);
        EXPECT_EQ(downloader.download("127.0.0.1", "/x", destination.c_str()), 0) << test.name;
        EXPECT_TRUE(capture.contains(test.log_text)) << test.name << "\n" << capture.text();
        EXPECT_FALSE(std::filesystem::exists(destination)) << test.name;
    }
}

// HTTP/1.0 with no length: the body is whatever arrives before the server closes, and that counts
// as success.
TEST(downloader_scripted, BodyWithoutLengthEndsAtClose) {
    scripted_server server("HTTP/1.0 200 OK\r\n\r\nuntil the end", false);
    std::string text;
    velk_http_downloader downloader;
    downloader.set_connection("127.0.0.1", server.port(), false);
    downloader.set_data_callback(append_to_string, &text);
    EXPECT_EQ(downloader.download("127.0.0.1", "/"), 1);
    EXPECT_EQ(text, "until the end");
}

// Puts the downloader on a test clock, so the 60-second stall limit can be crossed without waiting
// in real time. The worker blocks on a server that sends 4 of 100 bytes and then keeps the
// connection open.
TEST(downloader_scripted, ResponseThatNeverEndsStallsOutOnTheTestClock) {
    scripted_server server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome", true);
    velk_test_clock_set_ms(1000000);
    log_capture capture;
    temp_folder out;
    std::string destination = out.path() + "/stall";
    std::atomic<int> result{-1};
    std::thread worker([&] {
        velk_http_downloader downloader;
        downloader.set_connection("127.0.0.1", server.port(), false);
        result = downloader.download("127.0.0.1", "/", destination.c_str());
    });
    // Waits until the partial body has been sent before moving the clock, so the stall check
    // starts from data that was received.
    while (!server.responded()) {
        velk_sleep_ms(5);
    }
    velk_sleep_ms(150);  // let the downloader take the partial body
    EXPECT_EQ(result.load(), -1);
    // 59 s of test time is under the limit, so the download must still be running.
    velk_test_clock_advance_ms(59000);
    velk_sleep_ms(250);
    EXPECT_EQ(result.load(), -1) << "gave up before a minute without progress";
    // 1001 ms more makes 60.001 s without progress, past the limit; join then waits for the worker
    // to give up.
    velk_test_clock_advance_ms(1001);
    worker.join();
    // Returns the clock to real time for later tests.
    velk_test_clock_release();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(capture.contains("no data for 60 seconds"));
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
