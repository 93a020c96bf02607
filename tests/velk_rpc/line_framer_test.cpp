/*
 * Tests velk_line_framer_basic, which wraps each data block in a 10-byte header: a 4-byte
 * little-endian length, the 4-byte payload CRC-32, and the low two bytes of a CRC-32 over those
 * eight bytes. It reassembles blocks from bytes stored in pieces of any size. Bytes go in by copy
 * through rx_store_framed_bytes or in place through rx_reserve and rx_commit, and whole blocks
 * come out through rx_get_data_block. A bad header checksum, payload checksum or size fails the
 * framer until reset, and payloads are limited to 4000000 bytes in both directions. velk_crc32 is
 * checked against the standard check value and against zlib.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_line_framer_basic.h"

namespace {

std::string take_block(velk_line_framer_basic& framer) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!framer.rx_get_data_block(&data, &size))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data), size);
}

void store(velk_line_framer_basic& framer, const std::string& bytes) {
    framer.rx_store_framed_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(LineFramer, CrcIsTheStandardOne) {
    // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(velk_crc32("123456789", 9), 0xCBF43926u);
}

// Long buffers are folded with carry-less multiplication and the rest finished by zlib: every length
// and alignment must give zlib's own answer.
TEST(LineFramer, CrcOfEveryLengthAndAlignmentIsZlibs) {
    std::mt19937 rng(5);
    std::vector<unsigned char> bytes(300000);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    // Every length below 700 is tried at five starting offsets; the larger sizes below add long
    // inputs with uneven tails such as 65536 + 13.
    for (uint32_t size = 0; size < 700; ++size)
        for (size_t offset : {0, 1, 7, 8, 15}) {
            const unsigned char* p = bytes.data() + offset;
            ASSERT_EQ(velk_crc32(p, size), static_cast<uint32_t>(crc32(0, p, size))) << size << "+" << offset;
        }
    for (uint32_t size : {4096u, 31996u, 65536u + 13u, 299990u})
        EXPECT_EQ(velk_crc32(bytes.data() + 3, size),
                  static_cast<uint32_t>(crc32(0, bytes.data() + 3, size)));
}

// For a 9-byte payload the frame is 10 + 9 = 19 bytes: length 9, then the CRC 0xCBF43926 from its
// low byte up, then the two low bytes of the header CRC, then the payload.
TEST(LineFramer, HeaderIsLengthPayloadCrcAndLowHeaderCrc) {
    velk_line_framer_basic framer;
    ASSERT_EQ(framer.tx_store_data_block("123456789", 9), 1);
    char out[64];
    ASSERT_EQ(framer.tx_get_bytes(out, sizeof(out)), 19u);
    const uint8_t* b = reinterpret_cast<uint8_t*>(out);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{9, 0, 0, 0, 0x26, 0x39, 0xF4, 0xCB}));
    const uint32_t header_crc = velk_crc32(b, 8);
    EXPECT_EQ(b[8], header_crc & 0xFF);
    EXPECT_EQ(b[9], (header_crc >> 8) & 0xFF);
    EXPECT_EQ(std::string(out + 10, 9), "123456789");
}

// An empty payload gives length 0 and CRC 0, so the first eight bytes are zero, and it still
// yields one empty block.
TEST(LineFramer, EmptyPayloadHasCrcZero) {
    const std::string frame = line_frame("");
    ASSERT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame.substr(0, 8), std::string(8, '\0'));
    velk_line_framer_basic framer;
    store(framer, frame);
    EXPECT_EQ(take_block(framer), "");
}

// Blocks are taken as soon as they are available after each byte, so partial headers and payloads
// must be kept between calls.
TEST(LineFramer, FrameSplitIntoSingleBytesIsReassembled) {
    velk_line_framer_basic framer;
    const std::string bytes = line_frame("hello") + line_frame("world!");
    std::vector<std::string> got;
    for (char c : bytes) {
        framer.rx_store_framed_bytes(&c, 1);
        while (framer.rx_get_data_block_available()) got.push_back(take_block(framer));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"hello", "world!"}));
}

// The socket reads straight into the receive queue: frames written there in pieces of any size come
// out as stored ones do, with their payloads handed out in place, and a bad header still fails.
TEST(LineFramer, BytesReadStraightIntoTheQueueAreFramedAsStoredOnes) {
    std::mt19937 rng(3);
    std::vector<std::string> sent;
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        sent.push_back(std::string(rng() % 9000, char('a' + i % 26)));
        bytes += line_frame(sent.back());
    }
    velk_line_framer_basic framer;
    std::vector<std::string> got;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t room = 0;
        // rx_reserve takes a wish of 1 to 20000 bytes and reports the room it actually gives; only
        // the bytes written are committed.
        uint8_t* into = framer.rx_reserve(1 + rng() % 20000, &room);
        ASSERT_NE(into, nullptr);
        const uint32_t n = std::min<uint32_t>(room, uint32_t(bytes.size() - at));
        memcpy(into, bytes.data() + at, n);
        framer.rx_commit(n);
        at += n;
        while (framer.rx_get_data_block_available()) got.push_back(take_block(framer));
    }
    EXPECT_EQ(got, sent);

    // Flipping a bit of byte 8 spoils the header checksum, so the commit alone fails the framer. A
    // failed framer then hands out no room.
    std::string bad = line_frame("payload");
    bad[8] ^= 1;
    velk_line_framer_basic failing;
    uint32_t room = 0;
    uint8_t* into = failing.rx_reserve(uint32_t(bad.size()), &room);
    ASSERT_GE(room, bad.size());
    memcpy(into, bad.data(), bad.size());
    failing.rx_commit(uint32_t(bad.size()));
    EXPECT_EQ(failing.state(), velk_line_framer_basic::state_failed);
    EXPECT_EQ(failing.rx_reserve(100, &room), nullptr);
    EXPECT_EQ(room, 0u);
}

// 4000000 bytes is the largest payload. The receiver is given the header and the payload in two
// separate stores.
TEST(LineFramer, MaximumSizeIsAcceptedAndOneMoreFails) {
    {
        velk_line_framer_basic framer;
        const std::string payload(4000000, 'x');
        ASSERT_EQ(framer.tx_store_data_block(payload.data(), 4000000), 1);
        std::string bytes(framer.tx_pending(), '\0');
        framer.tx_get_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        velk_line_framer_basic receiver;
        store(receiver, bytes.substr(0, 10));
        store(receiver, bytes.substr(10, 4000000));
        EXPECT_EQ(take_block(receiver).size(), 4000000u);
    }
    {
        log_capture log;
        // This header announces 4000001 bytes but carries a correct header checksum, so only the
        // size check can fail it. The sender refuses the same size.
        std::string header(10, '\0');
        const uint32_t n = 4000001;
        memcpy(header.data(), &n, 4);
        const uint32_t crc = velk_crc32(header.data(), 8);
        header[8] = static_cast<char>(crc);
        header[9] = static_cast<char>(crc >> 8);
        velk_line_framer_basic framer;
        store(framer, header);
        EXPECT_EQ(framer.state(), velk_line_framer_basic::state_failed);
        EXPECT_STREQ(framer.failure_reason(), "receive data corruption");
        EXPECT_TRUE(log.contains("received frame size 4000001 exceeds hardcoded max of 4000000."));
        velk_line_framer_basic sender;
        std::string big(4000001, 'x');
        EXPECT_EQ(sender.tx_store_data_block(big.data(), 4000001), 0);
        EXPECT_TRUE(log.contains("data frame size 4000001 is too large."));
    }
}

TEST(LineFramer, AlteredHeaderChecksumFailsBeforeThePayload) {
    // Bytes 8 and 9 hold the header checksum. Storing only the 10 header bytes is enough to fail,
    // and the failed framer then ignores a later good frame.
    for (int index : {8, 9}) {
        log_capture log;
        std::string frame = line_frame("payload");
        frame[index] = static_cast<char>(frame[index] ^ 0x5A);
        velk_line_framer_basic framer;
        store(framer, frame.substr(0, 10));
        EXPECT_EQ(framer.state(), velk_line_framer_basic::state_failed) << index;
        EXPECT_TRUE(log.contains("rx_get_pull_frame_header(), expected header checksum of 0x"));
        store(framer, line_frame("more"));
        EXPECT_FALSE(framer.rx_get_data_block_available());
    }
}

TEST(LineFramer, PayloadChecksumMismatchFails) {
    log_capture log;
    std::string frame = line_frame("payload");
    // Byte 12 is the third payload byte, so only the payload checksum catches the change.
    frame[12] = 'X';
    velk_line_framer_basic framer;
    store(framer, frame);
    EXPECT_FALSE(framer.rx_get_data_block_available());
    EXPECT_EQ(framer.state(), velk_line_framer_basic::state_failed);
    EXPECT_TRUE(log.contains("frame of size 7, expected checksum of 0x"));
}

// A single store takes at most 4000000 bytes and logs the attempt to store more.
TEST(LineFramer, OversizeStoreIsCutToTheLimit) {
    log_capture log;
    velk_line_framer_basic framer;
    std::string bytes = line_frame(std::string(100, 'a'));
    bytes.resize(4000005, 'z');
    EXPECT_EQ(framer.rx_store_framed_bytes(bytes.data(), static_cast<uint32_t>(bytes.size())), 4000000u);
    EXPECT_TRUE(log.contains("tried to store 4000005 bytes?"));
}

// Space starts at 4000010, the largest payload plus its header. After 4000010 bytes (a
// 3999990-byte frame plus the next frame's first 10 bytes), 10 bytes of room remain. Once the big
// block is taken, 4000010 minus the 20 queued bytes gives 3999990.
TEST(LineFramer, ReceiveQueueNeverHoldsMoreThanOneWholeFrame) {
    velk_line_framer_basic framer;
    EXPECT_EQ(framer.rx_space(), 4000010);
    const std::string bytes = line_frame(std::string(3999990, 'a')) + line_frame(std::string(16, 'b'));
    EXPECT_EQ(framer.rx_store_framed_bytes(bytes.data(), 10), 10u);
    EXPECT_EQ(framer.rx_store_framed_bytes(bytes.data() + 10, 4000000), 4000000u);
    EXPECT_EQ(framer.rx_space(), 10);
    // The RPC socket reads no more than rx_space; a caller that offers more is refused the rest.
    log_capture log;
    EXPECT_EQ(framer.rx_store_framed_bytes(bytes.data() + 4000010, 16), 10u);
    EXPECT_TRUE(log.contains("tried to store 16 bytes but only stored 10."));
    EXPECT_EQ(take_block(framer).size(), 3999990u);
    EXPECT_EQ(framer.rx_space(), 3999990) << "the next frame's 20 bytes are queued";
}

TEST(LineFramer, ResetClearsAFailure) {
    velk_line_framer_basic framer;
    std::string frame = line_frame("x");
    frame[8] ^= 1;
    log_capture log;
    store(framer, frame);
    ASSERT_EQ(framer.state(), velk_line_framer_basic::state_failed);
    // reset clears the failed state, so a fresh frame decodes again.
    framer.reset();
    store(framer, line_frame("ok"));
    EXPECT_EQ(take_block(framer), "ok");
}

}  // namespace
