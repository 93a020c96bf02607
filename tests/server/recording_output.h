/*
 * Implements every session_output call by appending one recorded_packet to packets, in call order.
 * The query helpers only scan that vector, so tests can assert on what was sent without a network.
 * clear() resets the record between steps of a test.
 */
#pragma once
// A session_output that keeps everything a session sends, for tests.
#include "server/session_output.h"

#include <google/protobuf/message_lite.h>

#include <string>
#include <vector>

// Fields a call does not use are left as empty strings.
struct recorded_packet {
    std::string name;     // packet name: "text_block", "command_output", "kvp", "sound", "channelsend", ...
    std::string text;     // text, clip name, channel line or kv value
    std::string extra;    // tab id, kv key or channel name
    std::string payload;  // serialised message of a game packet
};

class recording_output : public session_output {
  public:
    std::vector<recorded_packet> packets;
    bool closed = false;

    void send_text(const std::string& text) override { packets.push_back({"text_block", text, "", ""}); }
    void send_command_output(const std::string& text, const std::string& tab_id) override {
        packets.push_back({"command_output", text, tab_id, ""});
    }
    // The integer argument is dropped; only key and value are kept.
    void send_kv(const std::string& key, const std::string& value, int) override {
        packets.push_back({"kvp", value, key, ""});
    }
    void send_sound(const std::string& name) override { packets.push_back({"sound", name, "", ""}); }
    void send_channel(const std::string& channel, const std::string& line) override {
        packets.push_back({"channelsend", line, channel, ""});
    }
    // The name comes from packet_name(packet), and the message is kept as serialised bytes, so a
    // test parses payload back into the expected type.
    void send_game_packet(server_packet packet, const google::protobuf::MessageLite& message) override {
        packets.push_back({packet_name(packet), "", "", message.SerializeAsString()});
    }
    // Only the flag is recorded; the reason is discarded, and later calls are still appended.
    void close_after_send(const char*) override { closed = true; }

    // All text of text_block packets, joined.
    std::string all_text() const {
        std::string joined;
        for (const recorded_packet& p : packets)
            if (p.name == "text_block")
                joined += p.text;
        return joined;
    }
    // Scans from the newest packet, so it returns the latest match, or nullptr if there is none.
    // The pointer refers into packets and is invalidated by any later push_back or clear().
    const recorded_packet* last(const std::string& name) const {
        for (auto it = packets.rbegin(); it != packets.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        // Adds the bool result, 1 for each matching packet.
        for (const recorded_packet& p : packets) n += p.name == name;
        return n;
    }
    // Key and value must both match exactly; any earlier kvp packet counts, not only the last.
    bool has_kv(const std::string& key, const std::string& value) const {
        for (const recorded_packet& p : packets)
            if (p.name == "kvp" && p.extra == key && p.text == value)
                return true;
        return false;
    }
    void clear() { packets.clear(); }
};
