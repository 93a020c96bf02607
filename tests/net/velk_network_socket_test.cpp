// Network error codes: the platform mapping, the fixed texts and the retry-later set.

#include "net/velk_network_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
// The Windows edition maps Winsock's codes (WSAGetLastError), the POSIX one errno.
#define OS_ERROR(posix, winsock) winsock
#else
// Chooses the errno constant on POSIX and the Winsock constant on Windows, so one table serves
// both builds.
#define OS_ERROR(posix, winsock) posix
#endif

namespace {

// One row: an OS error, the code it should map to, and that code's fixed text.
struct mapping_case {
    int os_error;
    int code;
    const char* text;
};

TEST(network_error_test, PlatformErrorsMapToTheirCodesAndTexts) {
    // Several OS errors share a code: EBADF, EINVAL and ENOTSOCK map to -11, EPIPE and ESHUTDOWN
    // to -20, EAGAIN and EWOULDBLOCK to -30. Success (0) maps to -2. Errors with no mapping, such
    // as ENOENT and EACCES, fall back to -1.
    const mapping_case cases[] = {
        {0, -2, "no error"},
        {OS_ERROR(EBADF, WSAEBADF), -11, "bad function argument"},
        {OS_ERROR(EINVAL, WSAEINVAL), -11, "bad function argument"},
        {OS_ERROR(ENOTSOCK, WSAENOTSOCK), -11, "bad function argument"},
        {OS_ERROR(EFAULT, WSAEFAULT), -12, "address/segmentation fault"},
        {OS_ERROR(EMFILE, WSAEMFILE), -13, "out of file descriptors"},
        {OS_ERROR(ENOBUFS, WSAENOBUFS), -14, "oom or buffer space"},
        {OS_ERROR(EMSGSIZE, WSAEMSGSIZE), -15, "data too big for operation"},
        {OS_ERROR(EADDRINUSE, WSAEADDRINUSE), -16, "address in use"},
        {OS_ERROR(ESHUTDOWN, WSAESHUTDOWN), -20, "broken network pipe"},
        {OS_ERROR(EPIPE, WSAESHUTDOWN), -20, "broken network pipe"},
        {OS_ERROR(ECONNABORTED, WSAECONNABORTED), -21, "connection aborted/reset"},
        {OS_ERROR(ECONNRESET, WSAECONNRESET), -21, "connection aborted/reset"},
        {OS_ERROR(EHOSTDOWN, WSAEHOSTDOWN), -22, "remote host down"},
        {OS_ERROR(EHOSTUNREACH, WSAEHOSTUNREACH), -23, "remote host unreachable"},
        {OS_ERROR(ENETDOWN, WSAENETDOWN), -24, "network down"},
        {OS_ERROR(ENETUNREACH, WSAENETUNREACH), -25, "network unreachable"},
        {OS_ERROR(ENETRESET, WSAENETRESET), -26, "network was reset"},
        {OS_ERROR(EWOULDBLOCK, WSAEWOULDBLOCK), -30, "would block"},
        {OS_ERROR(EAGAIN, WSAEWOULDBLOCK), -30, "would block"},
        {OS_ERROR(EINPROGRESS, WSAEINPROGRESS), -31, "in progress"},
        {OS_ERROR(EINTR, WSAEINTR), -32, "interrupted"},
        {OS_ERROR(ECONNREFUSED, WSAECONNREFUSED), -40, "connection refused"},
        {OS_ERROR(ETIMEDOUT, WSAETIMEDOUT), -41, "timeout"},
        {OS_ERROR(EALREADY, WSAEALREADY), -42, "already done"},
        {OS_ERROR(EISCONN, WSAEISCONN), -43, "already is connected"},
        {OS_ERROR(ENOTCONN, WSAENOTCONN), -44, "is not connected"},
        {OS_ERROR(ENOENT, WSAHOST_NOT_FOUND), -1, "unknown error"},
        {OS_ERROR(EACCES, WSAEACCES), -1, "unknown error"},
    };
    for (const mapping_case& c : cases) {
        // Labels any failure with the OS error of the row, so the failing case is identified.
        SCOPED_TRACE(c.os_error);
        int code = platform_net_error_from_os(c.os_error);
        EXPECT_EQ(c.code, code);
        EXPECT_STREQ(c.text, velk_network_socket::error_text(code));
    }
}

TEST(network_error_test, CodesOutsideTheTableAreUnknown) {
    // -10 has its own text although no OS error in the table maps to it. Codes in the table's
    // gaps, zero and positive numbers all fall back to "unknown error".
    EXPECT_STREQ("network socket subsystem uninitialized", velk_network_socket::error_text(-10));
    for (int code : {-3, 0, 5, -17, -45, -1000}) {
        EXPECT_STREQ("unknown error", velk_network_socket::error_text(code)) << code;
    }
}

TEST(network_error_test, RetryLaterSetIsInterruptedInProgressWouldBlockAndNoError) {
    // The sweep covers every code in the table and its neighbours. Only interrupted, in progress,
    // would block and no error count as retryable, and -1 (unknown) does not.
    for (int code = -50; code <= 1; ++code) {
        bool expected = code == -32 || code == -31 || code == -30 || code == -2;
        EXPECT_EQ(expected, velk_network_socket::is_retryable(code)) << code;
    }
}

TEST(network_socket_test, CloseIsIdempotentAndCallsOnAClosedHandleFail) {
    velk_network_socket socket;
    EXPECT_FALSE(socket.is_open());
    // Closing a socket that was never opened must do nothing harmful.
    socket.close();
    ASSERT_TRUE(socket.create());
    EXPECT_TRUE(socket.is_open());
    // set_nodelay reports success as 0, while the two blocking-mode setters return true.
    EXPECT_EQ(0, socket.set_nodelay());
    EXPECT_TRUE(socket.set_nonblocking());
    EXPECT_TRUE(socket.set_blocking());
    char byte = 0;
    EXPECT_LT(socket.send(&byte, 1), 0);  // not connected
    socket.close();
    EXPECT_FALSE(socket.is_open());
    // A second close on an already closed socket must also be a no-op before recv is tried.
    socket.close();
    EXPECT_EQ(-11, socket.recv(&byte, 1));  // closed handle: bad argument
}

}  // namespace
