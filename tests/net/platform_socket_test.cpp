// The POSIX socket layer: 64-handle sets and select semantics, addresses, accepting.

#include "platform/socket.h"

#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"

namespace {

// The set's capacity is 64: the 65th add returns false and count stays at 64. The values 1000 to
// 1063 are never opened as sockets, because add, contains and clear work only on the stored
// numbers.
TEST(platform_socket_set_test, HoldsAtMostSixtyFourHandles) {
    platform_socket_set set;
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(set.add(1000 + i));
    }
    EXPECT_FALSE(set.add(2000));
    EXPECT_EQ(64, set.count);
    EXPECT_TRUE(set.contains(1063));
    EXPECT_FALSE(set.contains(2000));
    set.clear();
    EXPECT_FALSE(set.contains(1000));
}

TEST(platform_select_test, ReportsReadableWritableAndKeepsOnlyReadyHandles) {
    raw_listener listener;
    platform_socket_set read_set;
    read_set.add(listener.handle);
    // With nothing pending and a zero timeout, select returns 0 and also empties the read set.
    // Sets come back holding only ready handles, so they must be cleared and refilled before each
    // call.
    EXPECT_EQ(0, platform_socket_select(&read_set, nullptr, nullptr, 0));
    EXPECT_EQ(0, read_set.count);

    platform_socket client = raw_connect(listener.port);
    ASSERT_NE(platform_socket_invalid, client);
    read_set.clear();
    read_set.add(listener.handle);
    read_set.add(client);  // nothing to read on the client yet
    platform_socket_set write_set;
    write_set.add(client);
    // The result counts ready handles across both sets. The listener is readable because a
    // connection is queued, and the client is writable once it is connected, which gives 2. The
    // client's empty read side adds nothing.
    EXPECT_EQ(2, platform_socket_select(&read_set, &write_set, nullptr, 1000));
    EXPECT_TRUE(read_set.contains(listener.handle));
    EXPECT_FALSE(read_set.contains(client));
    EXPECT_TRUE(write_set.contains(client));

    platform_ipv4_address peer;
    platform_socket accepted = platform_socket_accept(listener.handle, &peer);
    ASSERT_GE(accepted, 0);
    char text[20];
    platform_inet_ntoa(peer.address_be, text, sizeof(text));
    EXPECT_STREQ("127.0.0.1", text);
    platform_socket_close(accepted);  // the client sees the end of the stream as readable
    read_set.clear();
    read_set.add(client);
    EXPECT_EQ(1, platform_socket_select(&read_set, nullptr, nullptr, 1000));
    char byte = 0;
    // A recv result of 0 means the stream has ended, not that an error occurred.
    EXPECT_EQ(0, platform_socket_recv(client, &byte, 1));
    platform_socket_close(client);
}

// The set takes the stale number without complaint. Only select detects the closed handle, and it
// returns the error code instead of a count.
TEST(platform_select_test, ClosedHandleIsABadArgument) {
    platform_socket handle = platform_socket_create_tcp();
    platform_socket_close(handle);
    platform_socket_set read_set;
    read_set.add(handle);
    EXPECT_EQ(NET_ERR_BAD_ARGUMENT, platform_socket_select(&read_set, nullptr, nullptr, 0));
}

TEST(platform_address_test, ParsesTheClassicFormsAndConvertsByteOrder) {
    uint32_t address = 0;
    ASSERT_TRUE(platform_inet_addr("127.0.0.1", &address));
    // The parsed address is stored in network order: the first byte in memory is 127 and the last
    // is 1 on any host.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    EXPECT_EQ(127, bytes[0]);
    EXPECT_EQ(1, bytes[3]);
    // Only numeric dotted text parses. A host name or nullptr returns false instead of being
    // resolved.
    EXPECT_FALSE(platform_inet_addr("localhost", &address));
    EXPECT_FALSE(platform_inet_addr(nullptr, &address));
    EXPECT_EQ(0x1234, platform_ntohs(platform_htons(0x1234)));
    uint16_t network_order = platform_htons(0x1234);
    // htons puts the high byte first in memory.
    EXPECT_EQ(0x12, reinterpret_cast<const unsigned char*>(&network_order)[0]);
}

}  // namespace
