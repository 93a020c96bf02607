// A recorded session's file (what qvtalk --record writes and quorvane --replay reads): its round
// trip, the reader's refusals with where and why, and the player's pace.
#include <gtest/gtest.h>

#include "client_rpc/session_player.h"
#include "client_rpc/session_recording.h"

namespace {

// Builds one record's text with the same recording_record the writer uses, so the error cases
// below begin from well-formed records.
std::string record(uint64_t ms, const std::string& name, const std::string& payload) {
    return recording_record({ms, name, payload});
}

TEST(session_recording, the_file_reads_back_what_was_written) {
    // The payloads include line feeds, an empty payload and raw binary bytes, and two packets
    // share one time. The format must therefore rely on byte counts rather than line ends, and
    // equal times must be allowed.
    const std::vector<recorded_packet> packets = {
        {0, "kvp", std::string("\x0a\x05login\x12\x04" "dana", 13)},
        {15, "text_block", "line one\n\nscript 3 x\n"},
        {15, "ship_pos", ""},
        {4000, "starport_clear", std::string("\0\n\xff", 3)},
    };
    std::string text = recording_header_line();
    for (const recorded_packet& packet : packets) text += recording_record(packet);
    session_recording back;
    std::string error;
    // The header line comes first, then one record per packet. The times, names and payloads must
    // come back exactly.
    ASSERT_TRUE(read_session_recording(text, &back, &error)) << error;
    ASSERT_EQ(back.packets.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(back.packets[i].at_ms, packets[i].at_ms);
        EXPECT_EQ(back.packets[i].name, packets[i].name);
        EXPECT_EQ(back.packets[i].payload, packets[i].payload);
    }
}

// Each case must be refused with an error that contains the given fragment, naming the line or
// packet and the reason.
TEST(session_recording, a_bad_file_is_refused_with_where_and_why) {
    const std::string head = recording_header_line();
    struct bad_case {
        std::string text;
        const char* error;
    };
    const bad_case cases[] = {
        {"", "line 1: not a quorvane recording"},
        {"# quorvane automation 2\n", "line 1: not a quorvane recording"},
        {"# quorvane recording 1", "line 1: not a quorvane recording"},
        {"# quorvane recording one\n", "line 1: not a version number: 'one'"},
        {"# quorvane recording 2\n", "line 1: a recording of version 2, newer than this client plays (1)"},
        {head + "12 text_block 2\nabc\n", "packet 1 (line 2): its 2 bytes are not followed by a line feed"},
        {head + "x text_block 1\na\n", "packet 1 (line 2): 'x text_block 1' is not \"MS NAME BYTES\""},
        {head + "1 text_block\n", "is not \"MS NAME BYTES\""},
        {head + "1 text block 1\na\n", "is not \"MS NAME BYTES\""},
        {head + "1 text_block -1\n", "is not \"MS NAME BYTES\""},
        {head + record(1, "ship_move", "a"), "packet 1 (line 2): 'ship_move' is not a packet the game server sends"},
        {head + record(1, "TEXT_BLOCK", "a"), "'TEXT_BLOCK' is not a packet the game server sends"},
        {head + "1 text_block 99999999999\n", "a message of 99999999999 bytes, more than 16 MiB"},
        {head + record(50, "text_block", "a\nb") + record(20, "kvp", ""),
         "packet 2 (line 5): its time goes back (20 ms after 50 ms)"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.text);
        session_recording out;
        // The output starts with one packet already in it, so the test shows that a refusal
        // empties the output rather than leaving it as it was.
        out.packets.push_back({});
        std::string error;
        EXPECT_FALSE(read_session_recording(c.text, &out, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(out.packets.empty());
    }
}

// A file that ends partway through a packet still reads as success. The packets finished before
// the cut are kept, and cut_short says where the cut fell; a whole file leaves cut_short empty.
TEST(session_recording, a_recording_cut_short_keeps_the_packets_before_the_cut) {
    const std::string whole = recording_header_line() + record(0, "kvp", "a") + record(10, "text_block", "b\nc");
    struct cut_case {
        std::string text;
        size_t packets;
        const char* cut_short;
    };
    const cut_case cases[] = {
        {whole, 2, ""},
        {whole + "12 text_block", 2, "packet 3 (line 7): the file ends inside the packet's line"},
        {whole + "12 text_block 5\nabc", 2, "packet 3 (line 7): the file ends inside its 5 bytes"},
        {whole + "12 text_block 3\nabc", 2, "packet 3 (line 7): the file ends inside its 3 bytes"},
        {recording_header_line() + "0 kvp 4\nab", 0, "packet 1 (line 2): the file ends inside its 4 bytes"},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.text);
        session_recording out;
        std::string error;
        ASSERT_TRUE(read_session_recording(c.text, &out, &error)) << error;
        EXPECT_EQ(out.packets.size(), c.packets);
        EXPECT_EQ(out.cut_short, c.cut_short);
    }
}

// Each packet is due at its time after the first packet, divided by the speed. pump hands on every
// due packet and returns the count. At speed 1, the times 1000, 1000, 1500 and 3000 fall due at 0,
// 0, 500 and 2000 ms; at speed 10 they fall due at 0, 0, 50 and 200 ms.
TEST(session_player, packets_come_at_the_recorded_pace_divided_by_the_speed) {
    session_recording recording;
    for (uint64_t ms : {1000, 1000, 1500, 3000}) recording.packets.push_back({ms, "text_block", std::to_string(ms)});
    struct pace_case {
        double speed;
        std::vector<std::pair<uint64_t, int>> pumps;  // (ms since play began, packets handed on)
    };
    const pace_case cases[] = {
        {1, {{0, 2}, {499, 0}, {500, 1}, {1999, 0}, {2000, 1}, {9000, 0}}},
        {10, {{0, 2}, {50, 1}, {199, 0}, {200, 1}}},
    };
    for (const pace_case& c : cases) {
        SCOPED_TRACE(c.speed);
        session_player player(recording, c.speed);
        std::vector<std::string> played;
        for (const auto& [at, count] : c.pumps)
            EXPECT_EQ(player.pump(700000 + at, [&](const recorded_packet& p) { played.push_back(p.payload); }),
                      count)
                << at;
        // After the last packet is handed on, the player reports finished, and the late pump at
        // 9000 returns 0.
        EXPECT_TRUE(player.finished());
        EXPECT_EQ(played, (std::vector<std::string>{"1000", "1000", "1500", "3000"}));
    }

    session_recording burst;
    // All packets fall due at once: a single pump hands on at most max_per_pump of them, and the
    // next pump hands on the remaining 5.
    burst.packets.assign(session_player::max_per_pump + 5, recorded_packet{0, "text_block", "x"});
    session_player player(burst, 1);
    EXPECT_EQ(player.pump(5, [](const recorded_packet&) {}), session_player::max_per_pump);
    EXPECT_EQ(player.pump(5, [](const recorded_packet&) {}), 5);
}

}  // namespace
