// The bytes every game and client-interface message puts on the wire, written out by hand from the
// protocol's field numbers and wire types. A field renumbered or retyped in the shared .proto files
// changes what the player's client and the server read from each other; a round trip through the same
// generated code would not notice, this table does. Every field is set: an integer to its field number,
// a double or float to its number plus a half, a string to "f" and its number; packed integers add a -1
// (ten bytes when signed 32-bit) or 0xffffffff (five bytes when unsigned), and a repeated message holds
// one element with its first field set to the outer field's number.
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace qvclient_rpc;
using namespace velk_client_rpc;

namespace {

struct wire_form {
    std::string type_name;
    std::string hex;  // bytes as lower-case hex pairs, one blank between pairs
};

wire_form wire(const google::protobuf::MessageLite& message) {
    wire_form form{message.GetTypeName(), ""};
    for (unsigned char byte : message.SerializeAsString()) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x ", byte);
        form.hex += pair;
    }
    if (!form.hex.empty())
        form.hex.pop_back();
    return form;
}

struct wire_row {
    const char* type_name;
    std::function<wire_form()> build;
    std::string expected;  // hex pairs, each field's bytes followed by a blank
};

// clang-format off
const wire_row rows[] = {
    {"velk_client_rpc.text_block",
     [] {
         text_block m;
         m.set_text("f1");
         m.set_extra_info("f2");
         return wire(m);
     },
     "0a 02 66 31 "  // 1 text, bytes
     "12 02 66 32 "},  // 2 extra_info, string
    {"velk_client_rpc.version_info",
     [] {
         version_info m;
         m.set_client_version("f1");
         m.set_client_uuid("f2");
         m.set_client_protocol("f3");
         return wire(m);
     },
     "0a 02 66 31 "  // 1 client_version, string
     "12 02 66 32 "  // 2 client_uuid, string
     "1a 02 66 33 "},  // 3 client_protocol, string
    {"velk_client_rpc.audio_playout_data",
     [] {
         audio_playout_data m;
         m.set_short_clip_filename("f1");
         return wire(m);
     },
     "0a 02 66 31 "},  // 1 short_clip_filename, string
    {"velk_client_rpc.channel_send_data",
     [] {
         channel_send_data m;
         m.set_channel_name("f1");
         m.set_sent_message("f2");
         return wire(m);
     },
     "0a 02 66 31 "  // 1 channel_name, string
     "12 02 66 32 "},  // 2 sent_message, string
    {"velk_client_rpc.generic_kv_event",
     [] {
         generic_kv_event m;
         m.set_key("f1");
         m.set_kvalue("f2");
         m.set_kvalue_int(3);
         return wire(m);
     },
     "0a 02 66 31 "  // 1 key, string
     "12 02 66 32 "  // 2 kvalue, string
     "18 03 "},  // 3 kvalue_int, int32
    {"qvclient_rpc.body_data_request",
     [] {
         body_data_request m;
         m.set_body_locator_string("f1");
         return wire(m);
     },
     "0a 02 66 31 "},  // 1 body_locator_string, string
    {"qvclient_rpc.compound_data",
     [] {
         compound_data m;
         m.set_compound_kind(1);
         m.set_compound_amount(2.5);
         return wire(m);
     },
     "08 01 "  // 1 compound_kind, int32
     "11 00 00 00 00 00 00 04 40 "},  // 2 compound_amount, double
    {"qvclient_rpc.system_scanner_body_data",
     [] {
         system_scanner_body_data m;
         m.add_bodies()->set_body_locator_string("f1");
         return wire(m);
     },
     "0a 04 0a 02 66 31 "},  // 1 bodies, repeated system_scanner_single_body_data
    {"qvclient_rpc.system_scanner_single_body_data",
     [] {
         system_scanner_single_body_data m;
         m.set_body_locator_string("f1");
         m.set_body_kind(2);
         m.set_aux_int_3(3);
         m.set_star_type(4);
         m.set_aux_real_10(10.5);
         m.set_aux_int_11(11);
         m.set_aux_int_12(12);
         m.set_aux_int_13(13);
         m.set_pos_x(15.5);
         m.set_pos_y(16.5);
         m.set_orbit_radius(17.5);
         m.set_mass(20.5);
         m.set_radius(21.5);
         m.set_aux_real_22(22.5);
         m.set_rotation_period(23.5);
         m.set_influence_radius(24.5);
         m.set_aux_real_25(25.5);
         m.set_axial_tilt(26.5);
         m.set_aux_real_27(27.5);
         m.set_luminosity(28.5);
         m.set_solid_radius(30.5);
         m.set_aux_real_31(31.5);
         m.set_temperature(32.5);
         m.set_aux_real_33(33.5);
         m.set_temperature_swing(34.5);
         m.set_surface_pressure(35.5);
         m.set_ocean_depth(36.5);
         m.add_compounds_a()->set_compound_kind(40);
         m.add_compounds_b()->set_compound_kind(41);
         m.add_compounds_c()->set_compound_kind(42);
         m.set_aux_int_43(43);
         m.set_aux_real_44(44.5);
         m.set_aux_int_51(51);
         m.set_aux_real_52(52.5);
         return wire(m);
     },
     "0a 02 66 31 "  // 1 body_locator_string, string
     "10 02 "  // 2 body_kind, int32
     "18 03 "  // 3 aux_int_3, int32
     "20 04 "  // 4 star_type, int32
     "51 00 00 00 00 00 00 25 40 "  // 10 aux_real_10, double
     "58 0b "  // 11 aux_int_11, int32
     "60 0c "  // 12 aux_int_12, int32
     "68 0d "  // 13 aux_int_13, int32
     "79 00 00 00 00 00 00 2f 40 "  // 15 pos_x, double
     "81 01 00 00 00 00 00 80 30 40 "  // 16 pos_y, double
     "89 01 00 00 00 00 00 80 31 40 "  // 17 orbit_radius, double
     "a1 01 00 00 00 00 00 80 34 40 "  // 20 mass, double
     "a9 01 00 00 00 00 00 80 35 40 "  // 21 radius, double
     "b1 01 00 00 00 00 00 80 36 40 "  // 22 aux_real_22, double
     "b9 01 00 00 00 00 00 80 37 40 "  // 23 rotation_period, double
     "c1 01 00 00 00 00 00 80 38 40 "  // 24 influence_radius, double
     "c9 01 00 00 00 00 00 80 39 40 "  // 25 aux_real_25, double
     "d1 01 00 00 00 00 00 80 3a 40 "  // 26 axial_tilt, double
     "d9 01 00 00 00 00 00 80 3b 40 "  // 27 aux_real_27, double
     "e1 01 00 00 00 00 00 80 3c 40 "  // 28 luminosity, double
     "f1 01 00 00 00 00 00 80 3e 40 "  // 30 solid_radius, double
     "f9 01 00 00 00 00 00 80 3f 40 "  // 31 aux_real_31, double
     "81 02 00 00 00 00 00 40 40 40 "  // 32 temperature, double
     "89 02 00 00 00 00 00 c0 40 40 "  // 33 aux_real_33, double
     "91 02 00 00 00 00 00 40 41 40 "  // 34 temperature_swing, double
     "99 02 00 00 00 00 00 c0 41 40 "  // 35 surface_pressure, double
     "a1 02 00 00 00 00 00 40 42 40 "  // 36 ocean_depth, double
     "c2 02 02 08 28 "  // 40 compounds_a, repeated compound_data
     "ca 02 02 08 29 "  // 41 compounds_b, repeated compound_data
     "d2 02 02 08 2a "  // 42 compounds_c, repeated compound_data
     "d8 02 2b "  // 43 aux_int_43, int32
     "e1 02 00 00 00 00 00 40 46 40 "  // 44 aux_real_44, double
     "98 03 33 "  // 51 aux_int_51, int32
     "a1 03 00 00 00 00 00 40 4a 40 "},  // 52 aux_real_52, double
    {"qvclient_rpc.gl_mesh",
     [] {
         gl_mesh m;
         m.set_point_count(1);
         m.add_x(2.5f);
         m.add_y(3.5f);
         m.add_z(4.5f);
         m.add_layers()->set_triangle_count(5);
         m.add_nx(6.5f);
         m.add_ny(7.5f);
         m.add_nz(8.5f);
         return wire(m);
     },
     "08 01 "  // 1 point_count, int32
     "12 04 00 00 20 40 "  // 2 x, packed float
     "1a 04 00 00 60 40 "  // 3 y, packed float
     "22 04 00 00 90 40 "  // 4 z, packed float
     "2a 02 08 05 "  // 5 layers, repeated gl_mesh_layer
     "32 04 00 00 d0 40 "  // 6 nx, packed float
     "3a 04 00 00 f0 40 "  // 7 ny, packed float
     "42 04 00 00 08 41 "},  // 8 nz, packed float
    {"qvclient_rpc.gl_mesh_layer",
     [] {
         gl_mesh_layer m;
         m.set_triangle_count(1);
         m.add_a(2); m.add_a(-1);
         m.add_b(3); m.add_b(-1);
         m.add_c(4); m.add_c(-1);
         return wire(m);
     },
     "08 01 "  // 1 triangle_count, int32
     "12 0b 02 ff ff ff ff ff ff ff ff ff 01 "  // 2 a, packed int32
     "1a 0b 03 ff ff ff ff ff ff ff ff ff 01 "  // 3 b, packed int32
     "22 0b 04 ff ff ff ff ff ff ff ff ff 01 "},  // 4 c, packed int32
    {"qvclient_rpc.planet_surface_data",
     [] {
         planet_surface_data m;
         m.set_body_location_string("f1");
         m.set_point_count(2);
         m.set_radius(3.5f);
         m.add_heights(4); m.add_heights(-1);
         m.add_colors(5); m.add_colors(-1);
         return wire(m);
     },
     "0a 02 66 31 "  // 1 body_location_string, string
     "10 02 "  // 2 point_count, int32
     "1d 00 00 60 40 "  // 3 radius, float
     "22 0b 04 ff ff ff ff ff ff ff ff ff 01 "  // 4 heights, packed int32
     "2a 0b 05 ff ff ff ff ff ff ff ff ff 01 "},  // 5 colors, packed int32
    {"qvclient_rpc.mining_surface_block_request",
     [] {
         mining_surface_block_request m;
         m.set_x(1);
         m.set_y(2);
         m.set_z(3);
         m.set_claim_vnum(4);
         return wire(m);
     },
     "08 01 "  // 1 x, int32
     "10 02 "  // 2 y, int32
     "18 03 "  // 3 z, int32
     "20 04 "},  // 4 claim_vnum, int32
    {"qvclient_rpc.mining_surface_request",
     [] {
         mining_surface_request m;
         m.add_blocks()->set_x(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 blocks, repeated mining_surface_block_request
    {"qvclient_rpc.mining_surface_block_data",
     [] {
         mining_surface_block_data m;
         m.set_x(1);
         m.set_y(2);
         m.set_z(3);
         m.set_claim_vnum(4);
         m.add_cubes(5u); m.add_cubes(0xffffffffu);
         return wire(m);
     },
     "08 01 "  // 1 x, int32
     "10 02 "  // 2 y, int32
     "18 03 "  // 3 z, int32
     "20 04 "  // 4 claim_vnum, int32
     "2a 06 05 ff ff ff ff 0f "},  // 5 cubes, packed uint32
    {"qvclient_rpc.mining_surface_data",
     [] {
         mining_surface_data m;
         m.add_blocks()->set_x(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 blocks, repeated mining_surface_block_data
    {"qvclient_rpc.control_context_data",
     [] {
         control_context_data m;
         m.set_ship_index(1);
         m.set_crew_index(2);
         return wire(m);
     },
     "08 01 "  // 1 ship_index, int32
     "10 02 "},  // 2 crew_index, int32
    {"qvclient_rpc.crewmember_data",
     [] {
         crewmember_data m;
         m.set_crewmember_id(1);
         m.set_is_controlled(2);
         m.set_first_name("f3");
         m.set_last_name("f4");
         m.set_unused("f5");
         m.set_home_ship_id(6);
         m.set_aboard_ship_id(7);
         m.set_starport_location("f8");
         m.set_room(9);
         m.set_aux_int_10(10);
         return wire(m);
     },
     "08 01 "  // 1 crewmember_id, int32
     "10 02 "  // 2 is_controlled, int32
     "1a 02 66 33 "  // 3 first_name, string
     "22 02 66 34 "  // 4 last_name, string
     "2a 02 66 35 "  // 5 unused, string
     "30 06 "  // 6 home_ship_id, int32
     "38 07 "  // 7 aboard_ship_id, int32
     "42 02 66 38 "  // 8 starport_location, string
     "48 09 "  // 9 room, int32
     "50 0a "},  // 10 aux_int_10, int32
    {"qvclient_rpc.crewmember_data_list",
     [] {
         crewmember_data_list m;
         m.add_crewmembers()->set_crewmember_id(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 crewmembers, repeated crewmember_data
    {"qvclient_rpc.interstellar_scanner_sector_data",
     [] {
         interstellar_scanner_sector_data m;
         m.set_z(1);
         m.set_x(2);
         m.set_y(3);
         m.add_cells(4u); m.add_cells(0xffffffffu);
         return wire(m);
     },
     "08 01 "  // 1 z, int32
     "10 02 "  // 2 x, int32
     "18 03 "  // 3 y, int32
     "22 06 04 ff ff ff ff 0f "},  // 4 cells, packed uint32
    {"qvclient_rpc.interstellar_scanner_data",
     [] {
         interstellar_scanner_data m;
         m.add_sectors()->set_z(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 sectors, repeated interstellar_scanner_sector_data
    {"qvclient_rpc.interstellar_single_flux_data",
     [] {
         interstellar_single_flux_data m;
         m.set_x1(1);
         m.set_y1(2);
         m.set_z1(3);
         m.set_x2(4);
         m.set_y2(5);
         m.set_z2(6);
         return wire(m);
     },
     "08 01 "  // 1 x1, int32
     "10 02 "  // 2 y1, int32
     "18 03 "  // 3 z1, int32
     "20 04 "  // 4 x2, int32
     "28 05 "  // 5 y2, int32
     "30 06 "},  // 6 z2, int32
    {"qvclient_rpc.interstellar_flux_data",
     [] {
         interstellar_flux_data m;
         m.add_fluxes()->set_x1(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 fluxes, repeated interstellar_single_flux_data
    {"qvclient_rpc.ship_data",
     [] {
         ship_data m;
         m.set_ship_id(1);
         m.set_ship_insult("f2");
         m.set_is_controlled(3);
         m.set_location_type(4);
         m.set_universe(5);
         m.set_interstellar_x(6.5);
         m.set_interstellar_y(7.5);
         m.set_insystem_x(8.5);
         m.set_insystem_y(9.5);
         m.set_system_center_locator("f10");
         m.set_heading(11);
         m.set_landed_x(12);
         m.set_landed_y(13);
         m.set_spider_x(14);
         m.set_spider_y(15);
         m.set_spider_depth(16);
         m.set_claim_vnum(17);
         m.set_fuel(18);
         return wire(m);
     },
     "08 01 "  // 1 ship_id, int32
     "12 02 66 32 "  // 2 ship_insult, string
     "18 03 "  // 3 is_controlled, int32
     "20 04 "  // 4 location_type, int32
     "28 05 "  // 5 universe, int32
     "31 00 00 00 00 00 00 1a 40 "  // 6 interstellar_x, double
     "39 00 00 00 00 00 00 1e 40 "  // 7 interstellar_y, double
     "41 00 00 00 00 00 00 21 40 "  // 8 insystem_x, double
     "49 00 00 00 00 00 00 23 40 "  // 9 insystem_y, double
     "52 03 66 31 30 "  // 10 system_center_locator, string
     "58 0b "  // 11 heading, int32
     "60 0c "  // 12 landed_x, int32
     "68 0d "  // 13 landed_y, int32
     "70 0e "  // 14 spider_x, int32
     "78 0f "  // 15 spider_y, int32
     "80 01 10 "  // 16 spider_depth, int32
     "88 01 11 "  // 17 claim_vnum, int32
     "90 01 12 "},  // 18 fuel, int32
    {"qvclient_rpc.ship_data_list",
     [] {
         ship_data_list m;
         m.add_ships()->set_ship_id(1);
         return wire(m);
     },
     "0a 02 08 01 "},  // 1 ships, repeated ship_data
    {"qvclient_rpc.starport_room",
     [] {
         starport_room m;
         m.set_aux_int_1(1);
         m.set_room_type(2);
         m.set_short_desc("f3");
         m.set_long_desc("f4");
         m.set_grid_x(5);
         m.set_grid_y(6);
         m.set_aux_int_7(7);
         m.add_exits(8); m.add_exits(-1);
         return wire(m);
     },
     "08 01 "  // 1 aux_int_1, int32
     "10 02 "  // 2 room_type, int32
     "1a 02 66 33 "  // 3 short_desc, string
     "22 02 66 34 "  // 4 long_desc, string
     "28 05 "  // 5 grid_x, int32
     "30 06 "  // 6 grid_y, int32
     "38 07 "  // 7 aux_int_7, int32
     "42 0b 08 ff ff ff ff ff ff ff ff ff 01 "},  // 8 exits, packed int32
    {"qvclient_rpc.starport_data",
     [] {
         starport_data m;
         m.set_starport_location("f1");
         m.set_aux_int_2(2);
         m.set_printable_name("f3");
         m.set_long_desc("f4");
         m.set_hex_layout(5);
         m.set_room_size(6);
         m.add_rooms()->set_aux_int_1(7);
         return wire(m);
     },
     "0a 02 66 31 "  // 1 starport_location, string
     "10 02 "  // 2 aux_int_2, int32
     "1a 02 66 33 "  // 3 printable_name, string
     "22 02 66 34 "  // 4 long_desc, string
     "28 05 "  // 5 hex_layout, int32
     "30 06 "  // 6 room_size, int32
     "3a 02 08 07 "},  // 7 rooms, repeated starport_room
};
// clang-format on

}  // namespace

TEST(GameMessageWire, EveryFieldHasTheNumberAndWireTypeOfTheProtocol) {
    for (const wire_row& row : rows) {
        const wire_form form = row.build();
        EXPECT_EQ(form.type_name, row.type_name);
        std::string expected = row.expected;
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_EQ(form.hex, expected) << row.type_name;
    }
}
