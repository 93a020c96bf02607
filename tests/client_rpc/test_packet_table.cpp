// The packet table: every packet the game server sends has one row, each row's handler parses its
// message type and calls its own sink method, and a group without a receiver stays unregistered.
#include "client_rpc/packet_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client_rpc/packet_sink.h"
#include "velk_rpc/rpc_notify.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"

namespace {

// Names each call it receives, so a row wired to the wrong method shows.
struct recording_sink : packet_sink {
    // Each sink method appends one string here, in call order, so one comparison can check which
    // methods ran and in what sequence.
    std::vector<std::string> calls;
    // The delivery test expects every row's handler to call this after its own method, with the
    // row's name, and records it as "handled <name>".
    void packet_handled(const char* name, const google::protobuf::MessageLite&) override {
        calls.push_back(std::string("handled ") + name);
    }
    void text_block(const velk_client_rpc::text_block& m) override {
        calls.push_back("text_block " + m.text());
    }
    // This records extra_info rather than text. command_output carries the same message type as
    // text_block, so "command_output tab3" proves the command_output row reached this method and
    // not text_block's.
    void command_output(const velk_client_rpc::text_block& m) override {
        calls.push_back("command_output " + m.extra_info());
    }
    void kv_pair(const velk_client_rpc::generic_kv_event& m) override {
        calls.push_back("kv_pair " + m.key());
    }
    void ship_position(const qvclient_rpc::ship_data& m) override {
        calls.push_back("ship_position " + std::to_string(m.ship_id()));
    }
    void starport(const qvclient_rpc::starport_data& m) override {
        calls.push_back("starport " + m.starport_location());
    }
    // starport_clear and starport take the same message type, so only the prefixes show which row
    // called which.
    void starport_clear(const qvclient_rpc::starport_data& m) override {
        calls.push_back("starport_clear " + m.starport_location());
    }
};

// This looks up the row by name and builds its handler with a receiver getter that returns `sink`.
// It then feeds the handler one frame whose header names the service and the serialized message's
// type. ASSERT_NE inside a void helper only returns from the helper, so a missing row fails the
// test without the helper going on to use the null row.
void deliver(const char* name, const google::protobuf::MessageLite& message, packet_sink* sink) {
    const packet_row* row = find_packet_row(name);
    ASSERT_NE(row, nullptr) << name;
    std::unique_ptr<velk_rpc_channel_packet_handler_base> handler(
        row->make_handler(row->name, [sink] { return sink; }));
    velk_frame_header header;
    header.set_frame_type(1);
    header.set_rpc_service_name(name);
    // proto_name carries the message's type name. The wrong-type test shows the handler refuses a
    // frame whose type differs from the row's.
    header.set_proto_name(velk_rpc_type_name(message));
    std::string payload = message.SerializeAsString();
    handler->handle_packet(nullptr, header, reinterpret_cast<const uint8_t*>(payload.data()),
                           static_cast<uint32_t>(payload.size()));
}

}  // namespace

// The test checks that the server table holds exactly the listed rows, once each, with the right
// message type and group. It also checks that a handler built from a row carries that row's name
// and type.
TEST(packet_table, holds_every_server_packet_once_with_its_message_type) {
    struct expected {
        const char* name;
        const char* type;
        packet_group group;
    };
    // Names are the unique key here, not types: command_output shares text_block's type, and
    // starport_clear shares starport_data's type.
    const expected rows[] = {
        {"text_block", "velk_client_rpc.text_block", packet_group::shell},
        {"command_output", "velk_client_rpc.text_block", packet_group::shell},
        {"kvp", "velk_client_rpc.generic_kv_event", packet_group::shell},
        {"sound", "velk_client_rpc.audio_playout_data", packet_group::shell},
        {"channelsend", "velk_client_rpc.channel_send_data", packet_group::shell},
        {"ship_list", "qvclient_rpc.ship_data_list", packet_group::game},
        {"ship_pos", "qvclient_rpc.ship_data", packet_group::game},
        {"crew_pos", "qvclient_rpc.crewmember_data", packet_group::game},
        {"crew_list", "qvclient_rpc.crewmember_data_list", packet_group::game},
        {"control_change", "qvclient_rpc.control_context_data", packet_group::game},
        {"int_scan_data", "qvclient_rpc.interstellar_scanner_data", packet_group::game},
        {"flux_data", "qvclient_rpc.interstellar_flux_data", packet_group::game},
        {"star_system_data", "qvclient_rpc.system_scanner_body_data", packet_group::game},
        {"planet_gl_mesh", "qvclient_rpc.gl_mesh", packet_group::game},
        {"planet_surface_data", "qvclient_rpc.planet_surface_data", packet_group::game},
        {"mblock_data", "qvclient_rpc.mining_surface_data", packet_group::game},
        {"mclaim_reset", "qvclient_rpc.mining_surface_block_data", packet_group::game},
        {"starport_data", "qvclient_rpc.starport_data", packet_group::game},
        {"starport_clear", "qvclient_rpc.starport_data", packet_group::game},
    };
    std::set<std::string> names;
    for (const packet_row& row : packet_table()) {
        // set::insert returns false in .second when the name is already present, which flags a row
        // listed twice.
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    }
    // With no duplicates, equal counts plus every expected name found below mean the table holds
    // these rows and no others.
    EXPECT_EQ(names.size(), sizeof rows / sizeof rows[0]);
    for (const expected& want : rows) {
        const packet_row* row = find_packet_row(want.name);
        ASSERT_NE(row, nullptr) << want.name;
        EXPECT_EQ(row->message_type(), want.type) << want.name;
        EXPECT_EQ(row->group, want.group) << want.name;
        std::unique_ptr<velk_rpc_channel_packet_handler_base> handler(
            row->make_handler(row->name, [] { return nullptr; }));
        EXPECT_EQ(handler->service_name, want.name);
        EXPECT_EQ(handler->expected_type, want.type);
    }
    // "KVP extra" finds the kvp row, because lookup compares only the first word and ignores case.
    EXPECT_EQ(find_packet_row("KVP extra"), find_packet_row("kvp"))
        << "names compare by first word, any case";
    // surface_req is sent by the client, so it lives only in the client table and the server
    // lookup misses it.
    EXPECT_EQ(find_packet_row("surface_req"), nullptr) << "client-to-server packets are not rows";
}

// This mirrors the server test and adds two checks: the client_packet enum maps to each row's wire
// name, and packet_row_of returns the very row that the name lookup finds.
TEST(packet_table, holds_every_client_packet_once_with_its_message_type) {
    struct expected {
        client_packet packet;
        const char* name;
        const char* type;
    };
    const expected rows[] = {
        {client_packet::versioninfo, "versioninfo", "velk_client_rpc.version_info"},
        {client_packet::text_block, "text_block", "velk_client_rpc.text_block"},
        {client_packet::command, "command", "velk_client_rpc.text_block"},
        {client_packet::surface_req, "surface_req", "qvclient_rpc.body_data_request"},
        {client_packet::msurf_req, "msurf_req", "qvclient_rpc.mining_surface_request"},
        {client_packet::int_scan_req, "int_scan_req", "qvclient_rpc.interstellar_scanner_data"},
        {client_packet::set_interstellar_course, "set_interstellar_course", "qvclient_rpc.ship_data"},
        {client_packet::set_insystem_course, "set_insystem_course", "qvclient_rpc.ship_data"},
        {client_packet::control_change, "control_change", "qvclient_rpc.control_context_data"},
    };
    std::set<std::string> names;
    for (const client_packet_row& row : client_packet_table()) {
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    }
    EXPECT_EQ(names.size(), sizeof rows / sizeof rows[0]);
    for (const expected& want : rows) {
        EXPECT_STREQ(packet_name(want.packet), want.name);
        const client_packet_row* row = find_client_packet_row(want.name);
        ASSERT_NE(row, nullptr) << want.name;
        // Addresses are compared, not contents, so both lookups must land on the one row in the
        // table.
        EXPECT_EQ(row, &packet_row_of(want.packet)) << want.name;
        EXPECT_EQ(row->message_type(), want.type) << want.name;
    }
    // The client lookup follows the same rule as the server one: first word only, any case.
    EXPECT_EQ(find_client_packet_row("COMMAND tab"), find_client_packet_row("command"));
    EXPECT_EQ(find_client_packet_row("ship_pos"), nullptr) << "server-to-client packets are not rows";
    // The command row carries text_block, so a text_block message passes this check and a
    // ship_data message fails it.
    EXPECT_TRUE(carries_message_type(packet_row_of(client_packet::command), velk_client_rpc::text_block()));
    EXPECT_FALSE(carries_message_type(packet_row_of(client_packet::command), qvclient_rpc::ship_data()));
}

// Each server row's enum value must lead back to that same row and its name, so the enum and the
// table cannot drift apart.
TEST(packet_table, every_server_packet_names_its_own_row) {
    for (const packet_row& row : packet_table()) {
        EXPECT_EQ(&packet_row_of(row.packet), &row) << row.name;
        EXPECT_STREQ(packet_name(row.packet), row.name);
    }
    // These spot checks go from enum to name directly, without walking the table.
    EXPECT_STREQ(packet_name(server_packet::starport_clear), "starport_clear");
    EXPECT_STREQ(packet_name(server_packet::kvp), "kvp");
}

// Five deliveries, each expected to produce two records: the row's own method, which also shows
// the fields survived serialization, followed by packet_handled.
TEST(packet_table, each_row_calls_its_own_sink_method_then_packet_handled) {
    recording_sink sink;
    velk_client_rpc::text_block block;
    block.set_text("hello");
    block.set_extra_info("tab3");
    deliver("text_block", block, &sink);
    deliver("command_output", block, &sink);
    qvclient_rpc::starport_data port;
    port.set_starport_location("u1 8 8 3");
    deliver("starport_data", port, &sink);
    deliver("starport_clear", port, &sink);
    qvclient_rpc::ship_data ship;
    ship.set_ship_id(7);
    deliver("ship_pos", ship, &sink);
    // Ten entries in delivery order; the two starport rows receive the same message but call
    // different methods.
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"text_block hello", "handled text_block", "command_output tab3",
                                        "handled command_output", "starport u1 8 8 3",
                                        "handled starport_data", "starport_clear u1 8 8 3",
                                        "handled starport_clear", "ship_position 7", "handled ship_pos"}));
}

// Two ways delivery must stop before any sink method: a frame whose declared type does not match
// its row, and a getter that returns nullptr.
TEST(packet_table, a_wrong_message_type_or_a_gone_receiver_reaches_no_method) {
    recording_sink sink;
    qvclient_rpc::ship_data ship;
    ship.set_ship_id(7);
    // A ship under the name of a key/value event: the type check refuses it.
    const packet_row* row = find_packet_row("kvp");
    std::unique_ptr<velk_rpc_channel_packet_handler_base> handler(
        row->make_handler(row->name, [&sink] { return &sink; }));
    velk_frame_header header;
    header.set_rpc_service_name("kvp");
    header.set_proto_name(velk_rpc_type_name(ship));
    std::string payload = ship.SerializeAsString();
    handler->handle_packet(nullptr, header, reinterpret_cast<const uint8_t*>(payload.data()),
                           static_cast<uint32_t>(payload.size()));
    // Not even packet_handled is recorded, so the type check stops delivery before any sink call.
    EXPECT_TRUE(sink.calls.empty());
    // With `sink` null, deliver's getter returns nullptr; the test passes if handle_packet returns
    // without calling through it.
    deliver("ship_pos", ship, nullptr);  // the owner has gone: nothing to call, nothing crashes
}
