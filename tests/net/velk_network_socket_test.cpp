// Network error codes: the platform mapping, the fixed texts and the retry-later set.

#include "net/velk_network_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

struct mapping_case {
    int os_error;
    int code;
    const char* text;
};

TEST(network_error_test, PlatformErrorsMapToTheirCodesAndTexts) {
    const mapping_case cases[] = {
        {0, -2, "no error"},
        {EBADF, -11, "bad function argument"},
        {EINVAL, -11, "bad function argument"},
        {ENOTSOCK, -11, "bad function argument"},
        {EFAULT, -12, "address/segmentation fault"},
        {EMFILE, -13, "out of file descriptors"},
        {ENOBUFS, -14, "oom or buffer space"},
        {EMSGSIZE, -15, "data too big for operation"},
        {EADDRINUSE, -16, "address in use"},
        {ESHUTDOWN, -20, "broken network pipe"},
        {EPIPE, -20, "broken network pipe"},
        {ECONNABORTED, -21, "connection aborted/reset"},
        {ECONNRESET, -21, "connection aborted/reset"},
        {EHOSTDOWN, -22, "remote host down"},
        {EHOSTUNREACH, -23, "remote host unreachable"},
        {ENETDOWN, -24, "network down"},
        {ENETUNREACH, -25, "network unreachable"},
        {ENETRESET, -26, "network was reset"},
        {EWOULDBLOCK, -30, "would block"},
        {EAGAIN, -30, "would block"},
        {EINPROGRESS, -31, "in progress"},
        {EINTR, -32, "interrupted"},
        {ECONNREFUSED, -40, "connection refused"},
        {ETIMEDOUT, -41, "timeout"},
        {EALREADY, -42, "already done"},
        {EISCONN, -43, "already is connected"},
        {ENOTCONN, -44, "is not connected"},
        {ENOENT, -1, "unknown error"},
        {EACCES, -1, "unknown error"},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.os_error);
        int code = platform_net_error_from_os(c.os_error);
        EXPECT_EQ(c.code, code);
        EXPECT_STREQ(c.text, velk_network_socket::error_text(code));
    }
}

TEST(network_error_test, CodesOutsideTheTableAreUnknown) {
    EXPECT_STREQ("network socket subsystem uninitialized", velk_network_socket::error_text(-10));
    for (int code : {-3, 0, 5, -17, -45, -1000}) {
        EXPECT_STREQ("unknown error", velk_network_socket::error_text(code)) << code;
    }
}

TEST(network_error_test, RetryLaterSetIsInterruptedInProgressWouldBlockAndNoError) {
    for (int code = -50; code <= 1; ++code) {
        bool expected = code == -32 || code == -31 || code == -30 || code == -2;
        EXPECT_EQ(expected, velk_network_socket::is_retryable(code)) << code;
    }
}

TEST(network_socket_test, CloseIsIdempotentAndCallsOnAClosedHandleFail) {
    velk_network_socket socket;
    EXPECT_FALSE(socket.is_open());
    socket.close();
    ASSERT_TRUE(socket.create());
    EXPECT_TRUE(socket.is_open());
    EXPECT_EQ(0, socket.set_nodelay());
    EXPECT_TRUE(socket.set_nonblocking());
    EXPECT_TRUE(socket.set_blocking());
    char byte = 0;
    EXPECT_LT(socket.send(&byte, 1), 0);  // not connected
    socket.close();
    EXPECT_FALSE(socket.is_open());
    socket.close();
    EXPECT_EQ(-11, socket.recv(&byte, 1));  // closed handle: bad argument
}

}  // namespace
