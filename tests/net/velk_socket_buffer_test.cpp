// velk_socket_buffer: the pool, and try_write's complete / keep / failed answers on a real socket.

#include "net/velk_socket_buffer.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstring>

#include "foundation/log_capture.h"
#include "net/velk_network_socket.h"
#include "net/velk_ssl.h"
#include "tests/net/net_test_support.h"

namespace {

// writer is a velk_network_socket connected to a raw loopback listener and reader is the handle
// accepted for it; the connect comes first so accept_one has a pending connection to take.
struct socket_pair {
    socket_pair() {
        writer.handle = raw_connect(listener.port);
        reader = listener.accept_one();
    }
    ~socket_pair() {
        writer.close();
        // A test may close reader itself and set it to platform_socket_invalid, which skips the
        // second close here.
        if (reader != platform_socket_invalid) {
            platform_socket_close(reader);
        }
    }
    raw_listener listener;
    velk_network_socket writer;
    platform_socket reader = platform_socket_invalid;
};

// Takes a buffer from the pool and copies data into it; callers keep data within max_payload, and
// length is a uint16_t.
velk_socket_buffer* filled_buffer(const std::string& data) {
    velk_socket_buffer* buffer = velk_socket_buffer::get();
    std::memcpy(buffer->data, data.data(), data.size());
    buffer->length = static_cast<uint16_t>(data.size());
    return buffer;
}

TEST(socket_buffer_test, PoolHandsOutClearedBuffersAndTakesChainsBack) {
    velk_socket_buffer* first = velk_socket_buffer::get();
    first->length = 10;
    first->written = 5;
    velk_socket_buffer::release(first);
    velk_socket_buffer* again = velk_socket_buffer::get();
    // get hands back the buffer just released, so released buffers are reused.
    EXPECT_EQ(first, again);  // recycled, not reallocated
    EXPECT_EQ(0, again->length);
    EXPECT_EQ(0, again->written);
    EXPECT_EQ(nullptr, again->next);
    int parked = velk_socket_buffer::free_count();
    again->next = velk_socket_buffer::get();
    // release_chain follows next and returns both linked buffers to the pool.
    velk_socket_buffer::release_chain(again);
    EXPECT_EQ(parked + 1, velk_socket_buffer::free_count());
}

TEST(socket_buffer_test, CompleteWriteAnswersZero) {
    socket_pair pair;
    // A full max_payload buffer on a fresh connection goes out in one call, answering 0 for
    // complete.
    const std::string data = pattern_bytes(velk_socket_buffer::max_payload, 1);
    velk_socket_buffer* buffer = filled_buffer(data);
    EXPECT_EQ(0, buffer->try_write(nullptr, pair.writer));
    EXPECT_EQ(data, raw_receive(pair.reader, data.size()));
    velk_socket_buffer::release(buffer);
}

TEST(socket_buffer_test, EmptyBufferIsReportedAndCountsAsWritten) {
    socket_pair pair;
    log_capture log;
    velk_socket_buffer* buffer = velk_socket_buffer::get();
    // An empty buffer also answers 0, as if written, after logging a soft failure.
    EXPECT_EQ(0, buffer->try_write(nullptr, pair.writer));
    EXPECT_TRUE(
        log.contains("velk_server_socket.softfail Error in velk_socket_buffer::try_write(), data size was "
                     "zero?  xlen was 0."));
    velk_socket_buffer::release(buffer);
}

TEST(socket_buffer_test, BlockedWriteIsKeptAndResumesWhereItStopped) {
    socket_pair pair;
    // Non-blocking, so a full kernel buffer makes a write come back short or refused instead of
    // blocking the test.
    ASSERT_TRUE(pair.writer.set_nonblocking());
    // Fill the kernel's buffers until a write is refused or only partly taken.
    std::string sent;
    std::string expected;
    velk_socket_buffer* held = nullptr;
    // Up to 4096 buffers; the loop stops at the first answer of 1, a buffer kept with bytes still
    // to send.
    for (unsigned i = 0; i < 4096 && held == nullptr; ++i) {
        std::string data = pattern_bytes(velk_socket_buffer::max_payload, i + 10);
        velk_socket_buffer* buffer = filled_buffer(data);
        expected += data;
        int result = buffer->try_write(nullptr, pair.writer);
        ASSERT_GE(result, 0);
        if (result == 1) {
            held = buffer;
        } else {
            velk_socket_buffer::release(buffer);
        }
    }
    ASSERT_NE(nullptr, held);
    // written shows how far the partial write got before the kernel stopped taking data.
    EXPECT_LT(held->written, held->length);
    // Drain the reader while finishing the held buffer from its written offset.
    std::string received;
    char chunk[65536];
    int result = 1;
    // Each pass frees kernel room by reading, then retries the held buffer, which continues from
    // written; an answer of 0 ends the loop.
    while (result == 1) {
        int count = platform_socket_recv(pair.reader, chunk, sizeof(chunk));
        ASSERT_GT(count, 0);
        received.append(chunk, static_cast<size_t>(count));
        result = held->try_write(nullptr, pair.writer);
        ASSERT_GE(result, 0);
    }
    EXPECT_EQ(held->length, held->written);
    // Reading the rest makes the total every byte in order, so a resumed write that skipped or
    // repeated bytes would fail the comparison.
    received += raw_receive(pair.reader, expected.size() - received.size());
    EXPECT_TRUE(received == expected);
    velk_socket_buffer::release(held);
}

TEST(socket_buffer_test, FailedTlsWriteIsKeptNotFailed) {
    // The connection's failure paths end a broken TLS stream; the buffer only waits.
    ASSERT_EQ(1, init_ssl());
    socket_pair pair;
    SSL* tls = SSL_new(velk_ssl_client_context());
    ASSERT_NE(nullptr, tls);  // no handle attached: every write fails
    velk_socket_buffer* buffer = filled_buffer("payload");
    // The failed TLS write answers 1, keeping the buffer, and written stays 0.
    EXPECT_EQ(1, buffer->try_write(tls, pair.writer));
    EXPECT_EQ(0, buffer->written);
    velk_socket_buffer::release(buffer);
    SSL_free(tls);
}

TEST(socket_buffer_test, WriteToAClosedPeerFails) {
    socket_pair pair;
    // With the reader closed, data arriving at that end brings a reset back to the writer.
    platform_socket_close(pair.reader);
    pair.reader = platform_socket_invalid;
    const std::string data = pattern_bytes(1000, 3);
    int result = 0;
    // The first write may still be taken by the kernel; once the reset is back, writes fail.
    for (int i = 0; i < 50 && result != -1; ++i) {
        velk_socket_buffer* buffer = filled_buffer(data);
        result = buffer->try_write(nullptr, pair.writer);
        velk_socket_buffer::release(buffer);
        if (result != -1) {
            // A short select on the writer gives the reset time to come back before the next try.
            platform_socket_set read_set;
            read_set.add(pair.writer.handle);
            platform_socket_select(&read_set, nullptr, nullptr, 20);
        }
    }
    // -1 is try_write's answer for a failed write.
    EXPECT_EQ(-1, result);
}

}  // namespace
