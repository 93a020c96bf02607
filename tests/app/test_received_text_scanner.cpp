/*
 * Checks how received_text_scanner turns a received byte stream into text pieces and control
 * events. A recording sink logs each callback as one letter and keeps the text pieces, and each
 * test feeds bytes through process, then compares the event string, the joined text and the
 * scanner's state. The cases cover single control bytes, two- and three-byte sequences starting
 * with 255, a sequence split across calls, the 10000-byte cap on a text piece, and every byte
 * value in scrambled orders.
 */
#include "app/received_text_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Keeps each callback as one letter in events, in call order, so a whole order such as "T-T" is
// compared as one string; text pieces are stored apart so their sizes and their joined text can
// both be checked.
struct recording_sink : received_text_sink {
    std::vector<std::string> pieces;
    std::string events;
    void text_bytes(const char* bytes, size_t length) override {
        // Copies by explicit length, so a NUL or 255 handed over would be kept here and caught by
        // the checks below.
        pieces.emplace_back(bytes, length);
        events += "T";
    }
    void bell() override { events += "B"; }
    void echo_off() override { events += "-"; }
    void echo_on() override { events += "+"; }
    void prompt_mark() override { events += "P"; }
    // Joins the pieces so a case can check the text however many text_bytes calls it took.
    std::string all_text() const {
        std::string out;
        for (const auto& p : pieces) out += p;
        return out;
    }
};

// Casts std::string's char data to the unsigned bytes that process takes; the sink is passed again
// on each call.
void feed(received_text_scanner& scanner, recording_sink& sink, const std::string& bytes) {
    scanner.process(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sink);
}
}  // namespace

TEST(received_text_scanner, control_sequences) {
    struct case_t {
        std::string bytes;
        std::string events;
        std::string text;
    } cases[] = {
        {"abc", "T", "abc"},
        {"ab\x07"
         "cd",
         "BT", "abcd"},  // the bell does not split the text
        {std::string("a\0b", 3), "T", "ab"},
        {"Password: \xff\xfe\x01", "T-", "Password: "},
        {"ok\xff\xfd\x01"
         "more",
         "T+T", "okmore"},
        {"\xff\xfb\x01x", "T", "x"},  // will-echo changes nothing
        {"HP 40> \xff\xf9"
         "look",
         "TPT", "HP 40> look"},  // go ahead: the text before it is a prompt
        {"> \xff\xef", "TP", "> "},  // end of record marks one too
        {"\xff\xfc\x01x", "T", "x"},
        {"\xff"
         "Ax",
         "T", "x"},                   // unknown command byte: the pair is dropped
        {"\xff\xfe\x02x", "T", "x"},  // another option: dropped
        {"\xff\xff"
         "x",
         "T", "x"},
    };
    // A fresh scanner per case keeps a sequence left open by one case from swallowing the next
    // case's bytes, and each case must end back in STATE_TEXT because its sequences are all
    // complete.
    for (const auto& c : cases) {
        received_text_scanner scanner;
        recording_sink sink;
        feed(scanner, sink, c.bytes);
        // Example: "ok\xff\xfd\x01more" gives the text before the sequence as one piece (T),
        // echo_on for the three bytes (+), then the rest as a second piece (T), so events is "T+T"
        // while the joined text is "okmore".
        EXPECT_EQ(sink.events, c.events) << c.bytes;
        EXPECT_EQ(sink.all_text(), c.text) << c.bytes;
        EXPECT_EQ(scanner.state(), received_text_scanner::STATE_TEXT);
    }
}

TEST(received_text_scanner, sequence_split_across_messages) {
    received_text_scanner scanner;
    recording_sink sink;
    // Each call ends partway through the sequence, so the state after it shows what the scanner
    // has kept: after 255 it waits for a command byte, after 254 for an option byte, and only the
    // third call completes echo_off.
    feed(scanner, sink, "Password:\xff");
    EXPECT_EQ(scanner.state(), received_text_scanner::STATE_COMMAND);
    feed(scanner, sink, "\xfe");
    EXPECT_EQ(scanner.state(), received_text_scanner::STATE_OPTION);
    feed(scanner, sink, "\x01");
    EXPECT_EQ(sink.events, "T-");
    // No sequence is open here, so this checks only that reset lands in STATE_TEXT.
    scanner.reset();
    EXPECT_EQ(scanner.state(), received_text_scanner::STATE_TEXT);
}

TEST(received_text_scanner, long_text_arrives_in_pieces_of_ten_thousand) {
    received_text_scanner scanner;
    recording_sink sink;
    std::string text(25000, 'x');
    // Cycling the alphabet instead of keeping all 'x' lets the final comparison catch a piece
    // delivered twice or out of order, since 10000 is not a multiple of 26.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    feed(scanner, sink, text);
    // 25000 bytes with no control byte come out as 10000, 10000 and 5000: the cap is applied by
    // count and the rest goes out as a last, shorter piece.
    ASSERT_EQ(sink.pieces.size(), 3u);
    EXPECT_EQ(sink.pieces[0].size(), 10000u);
    EXPECT_EQ(sink.pieces[1].size(), 10000u);
    EXPECT_EQ(sink.pieces[2].size(), 5000u);
    EXPECT_EQ(sink.all_text(), text);
}

TEST(received_text_scanner, every_byte_value_is_safe) {
    received_text_scanner scanner;
    recording_sink sink;
    std::string bytes;
    for (int round = 0; round < 50; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 37 + round) & 0xff));
    feed(scanner, sink, bytes);
    // Only the output is checked: no piece may carry a NUL or a 255, both of which the scanner
    // consumes, and none may exceed the 10000-byte cap.
    for (const auto& p : sink.pieces) {
        EXPECT_EQ(p.find('\0'), std::string::npos);
        EXPECT_EQ(p.find('\xff'), std::string::npos);
        EXPECT_LE(p.size(), 10000u);
    }
}

// Plain text is searched eight bytes at a time: a control byte is found at every place in and
// around a word, and bytes next to it in value (6, 8, 254, 1) stay text.
TEST(received_text_scanner, a_control_byte_is_found_wherever_it_lies) {
    const struct {
        char byte;
        const char* event;
        bool kept;
    } controls[] = {{'\x07', "B", false}, {'\0', "", false},  {'\x06', "", true},
                    {'\x08', "", true},   {'\xfe', "", true}, {'\x01', "", true}};
    for (const auto& control : controls) {
        // Every length from 1 to 20 and every position puts the byte before, inside and after each
        // eight-byte stretch, including the short tail of a line.
        for (size_t length = 1; length <= 20; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string bytes(length, 'x');
                bytes[at] = control.byte;
                received_text_scanner scanner;
                recording_sink sink;
                feed(scanner, sink, bytes);
                std::string expected_text = bytes;
                // Bytes that are not kept are removed from the expected text; the bell is removed
                // too, but must also show up as a B event.
                if (!control.kept)
                    expected_text.erase(at, 1);
                EXPECT_EQ(sink.all_text(), expected_text)
                    << int(control.byte) << " at " << at << " of " << length;
                // Only whether a B appears is checked, not the full event order, since the number
                // of text pieces can depend on where the byte falls.
                EXPECT_EQ(sink.events.find('B') != std::string::npos, *control.event == 'B')
                    << int(control.byte) << " at " << at << " of " << length;
            }
        }
    }
    // The command byte 255 in the middle of a word starts a command: the byte after it goes with it.
    received_text_scanner scanner;
    recording_sink sink;
    // Ten letters put the 255 past the first eight-byte stretch; the three bytes give echo_off
    // between two text pieces, and none of them reaches the text.
    feed(scanner, sink, "abcdefghij\xff\xfe\x01klmnopqrstu");
    EXPECT_EQ(sink.events, "T-T");
    EXPECT_EQ(sink.all_text(), "abcdefghijklmnopqrstu");
}
