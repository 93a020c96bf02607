// The game messages keep every field across a serialise and parse, with proto3 and packed encodings.
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <gtest/gtest.h>

using namespace qvclient_rpc;

namespace {

// Serialises, parses into a fresh message and re-serialises; equal bytes mean no field was lost or
// changed in either direction. EXPECT rather than ASSERT lets the caller go on checking the parsed
// copy after a failure.
template <typename Message>
Message round_trip(const Message& original) {
    std::string bytes;
    EXPECT_TRUE(original.SerializeToString(&bytes));
    Message parsed;
    EXPECT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.SerializeAsString(), bytes);
    return parsed;
}

}  // namespace

TEST(GameMessages, ShipDataKeepsEveryField) {
    ship_data ship;
    ship.set_ship_id(7);
    ship.set_ship_insult("Perseverance");
    ship.set_is_controlled(1);
    ship.set_location_type(6);
    ship.set_universe(2);
    ship.set_interstellar_x(-12.25);
    ship.set_interstellar_y(40.5);
    ship.set_insystem_x(1.5e11);
    ship.set_insystem_y(-3e10);
    ship.set_system_center_locator("u2 5 -7 3 1");
    ship.set_heading(-45);
    ship.set_landed_x(16);
    ship.set_landed_y(-1);
    ship.set_spider_x(3);
    ship.set_spider_y(4);
    ship.set_spider_depth(9);
    ship.set_claim_vnum(1080803);
    ship.set_fuel(4999);
    ship_data_list list;
    *list.add_ships() = ship;
    ship_data_list parsed = round_trip(list);
    ASSERT_EQ(parsed.ships_size(), 1);
    const ship_data& back = parsed.ships(0);
    EXPECT_EQ(back.ship_insult(), "Perseverance");
    EXPECT_EQ(back.heading(), -45);
    EXPECT_EQ(back.landed_y(), -1);
    EXPECT_DOUBLE_EQ(back.interstellar_x(), -12.25);
    EXPECT_DOUBLE_EQ(back.insystem_y(), -3e10);
    EXPECT_EQ(back.system_center_locator(), "u2 5 -7 3 1");
    EXPECT_EQ(back.claim_vnum(), 1080803);
    EXPECT_EQ(back.fuel(), 4999);
    // The full type name joins the package and the message name with a dot.
    EXPECT_EQ(ship_data().GetTypeName(), "qvclient_rpc.ship_data");
}

TEST(GameMessages, CrewAndControlRoundTrip) {
    crewmember_data_list list;
    auto* member = list.add_crewmembers();
    member->set_crewmember_id(3);
    member->set_is_controlled(1);
    member->set_first_name("mara");
    member->set_last_name("quill");
    member->set_unused("x");
    member->set_home_ship_id(1);
    // Zero is the proto3 default and is not written, yet it still reads back as 0.
    member->set_aboard_ship_id(0);
    member->set_starport_location("u1 8 8 3");
    member->set_room(4);
    member->set_aux_int_10(-2);
    crewmember_data_list parsed = round_trip(list);
    EXPECT_EQ(parsed.crewmembers(0).starport_location(), "u1 8 8 3");
    EXPECT_EQ(parsed.crewmembers(0).aux_int_10(), -2);

    control_context_data control;
    control.set_crew_index(3);
    EXPECT_EQ(round_trip(control).crew_index(), 3);
    // ship_index was never set, so it reads as the default 0 on every parse.
    EXPECT_EQ(round_trip(control).ship_index(), 0);
}

// Negative int32 values are sign-extended to 64 bits before varint encoding, which is why each -1
// costs 10 bytes even inside a packed field.
TEST(GameMessages, NegativeExitsAreTenBytesEachInThePackedRecord) {
    starport_room room;
    for (int exit : {-1, 2, -1, -1, 5, -1, -1, -1}) room.add_exits(exit);
    std::string bytes = room.SerializeAsString();
    // Tag of field 8 (length-delimited) + length + six 10-byte varints + two 1-byte varints.
    ASSERT_EQ(bytes.size(), 2u + 6 * 10 + 2);
    // The tag byte is 8 << 3 | 2 = 66: field 8, with wire type 2 for the packed record.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), (8 << 3) | 2);
    // The length 62 is below 128, so it fits in one varint byte.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 62);
    starport_data port;
    port.set_starport_location("u1 8 8 3");
    port.set_hex_layout(1);
    port.set_room_size(30);
    *port.add_rooms() = room;
    starport_data parsed = round_trip(port);
    ASSERT_EQ(parsed.rooms(0).exits_size(), 8);
    EXPECT_EQ(parsed.rooms(0).exits(0), -1);
    EXPECT_EQ(parsed.rooms(0).exits(4), 5);
}

// Parsers accept both packed and unpacked encodings for a repeated scalar, so a sender writing one
// varint per value is still understood. Here tag 64 is followed by 3 and again by 4, giving exits
// [3, 4].
TEST(GameMessages, UnpackedRepeatedIntsAreAccepted) {
    // Field 8 written twice as plain varints (wire type 0) instead of one packed record.
    std::string bytes = {static_cast<char>(8 << 3), 3, static_cast<char>(8 << 3), 4};
    starport_room room;
    ASSERT_TRUE(room.ParseFromString(bytes));
    ASSERT_EQ(room.exits_size(), 2);
    EXPECT_EQ(room.exits(1), 4);
}

TEST(GameMessages, CubesAboveByteRangeTravelWhole) {
    mining_surface_data data;
    auto* block = data.add_blocks();
    block->set_x(4);
    block->set_y(8);
    block->set_z(12);
    block->set_claim_vnum(42);
    // Entry 5 is 300, above a byte, and entry 6 is the largest uint32, a 5-byte varint. Every
    // other entry equals its index.
    for (uint32_t i = 0; i < 64; ++i) block->add_cubes(i == 5 ? 300u : i == 6 ? 0xffffffffu : i);
    mining_surface_data parsed = round_trip(data);
    ASSERT_EQ(parsed.blocks(0).cubes_size(), 64);
    EXPECT_EQ(parsed.blocks(0).cubes(5), 300u);  // the receiver keeps only the low byte (44)
    // 300 is 256 + 44, so its low byte is 44.
    EXPECT_EQ(parsed.blocks(0).cubes(5) & 0xff, 44u);
    EXPECT_EQ(parsed.blocks(0).cubes(6), 0xffffffffu);

    mining_surface_request request;
    auto* ask = request.add_blocks();
    ask->set_x(-4);
    ask->set_claim_vnum(42);
    EXPECT_EQ(round_trip(request).blocks(0).x(), -4);
    // A block carrying only its claim number must also survive, with x, y and z at zero.
    mining_surface_block_data reset;
    reset.set_claim_vnum(42);
    EXPECT_EQ(round_trip(reset).claim_vnum(), 42);
}

// proto3 writes no scalar equal to its default, so a body without figures carries no doubles at
// all, and the parser fills them with 0.0.
TEST(GameMessages, AbsentDoublesReadAsZero) {
    system_scanner_single_body_data body;
    body.set_body_locator_string("u1 8 8");
    body.set_body_kind(1);
    body.set_star_type(5);
    std::string bytes = body.SerializeAsString();
    // Only the string and the two integers are written.
    EXPECT_EQ(bytes.size(), 2u + 6 + 2 + 2);
    system_scanner_single_body_data parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.mass(), 0.0);
    EXPECT_EQ(parsed.rotation_period(), 0.0);
    EXPECT_EQ(parsed.ocean_depth(), 0.0);
}

TEST(GameMessages, BodyDataKeepsEveryFigure) {
    system_scanner_body_data system;
    auto* body = system.add_bodies();
    body->set_body_locator_string("u1 8 8 3 1 2");
    body->set_body_kind(2);
    body->set_aux_int_3(1);
    body->set_aux_real_10(1.5);
    body->set_aux_int_11(11);
    body->set_aux_int_12(12);
    body->set_aux_int_13(13);
    body->set_pos_x(-1e11);
    body->set_pos_y(2e11);
    body->set_orbit_radius(3e8);
    body->set_mass(6e24);
    body->set_radius(6.4e6);
    body->set_aux_real_22(22);
    body->set_rotation_period(86400);
    body->set_influence_radius(9e8);
    body->set_aux_real_25(25);
    body->set_axial_tilt(23.5);
    body->set_aux_real_27(27);
    body->set_luminosity(0.5);
    body->set_solid_radius(6.3e6);
    body->set_aux_real_31(31);
    body->set_temperature(288);
    body->set_aux_real_33(33);
    body->set_temperature_swing(30);
    // A negative double needs nothing special: all eight bytes are written and read back exactly.
    body->set_surface_pressure(-1);
    body->set_ocean_depth(3700);
    // Compounds are a repeated nested message inside each body, checked below through
    // compounds_c(0).
    auto* compound = body->add_compounds_c();
    compound->set_compound_kind(4);
    compound->set_compound_amount(0.25);
    body->set_aux_int_43(43);
    body->set_aux_real_44(44);
    body->set_aux_int_51(-51);
    body->set_aux_real_52(52);
    system_scanner_body_data parsed = round_trip(system);
    const auto& back = parsed.bodies(0);
    EXPECT_DOUBLE_EQ(back.pos_x(), -1e11);
    EXPECT_DOUBLE_EQ(back.surface_pressure(), -1);
    EXPECT_DOUBLE_EQ(back.ocean_depth(), 3700);
    EXPECT_EQ(back.compounds_c(0).compound_kind(), 4);
    EXPECT_EQ(back.aux_int_51(), -51);
    body_data_request request;
    request.set_body_locator_string("u1 8 8 3");
    EXPECT_EQ(round_trip(request).body_locator_string(), "u1 8 8 3");
}

TEST(GameMessages, ScannerRequestsWithoutCellsAndAnswersWithCells) {
    interstellar_scanner_data request;
    auto* sector = request.add_sectors();
    sector->set_z(1);
    sector->set_x(-16);
    sector->set_y(32);
    // A request sector has no cells; an empty repeated field is not written and parses back with
    // size 0.
    interstellar_scanner_data parsed_request = round_trip(request);
    EXPECT_EQ(parsed_request.sectors(0).cells_size(), 0);
    EXPECT_EQ(parsed_request.sectors(0).x(), -16);

    // The answer starts as a copy of the request, so it keeps the sector's coordinates and only
    // adds cells.
    interstellar_scanner_data answer = request;
    // Each cell sets bit 25 on top of its index, so every value needs a 4-byte varint; cell 255 is
    // 255 + 33554432 = 33554687.
    for (uint32_t i = 0; i < 256; ++i) answer.mutable_sectors(0)->add_cells(i | (2u << 24));
    interstellar_scanner_data parsed = round_trip(answer);
    ASSERT_EQ(parsed.sectors(0).cells_size(), 256);
    EXPECT_EQ(parsed.sectors(0).cells(255), 255u | (2u << 24));

    interstellar_flux_data fluxes;
    auto* flux = fluxes.add_fluxes();
    flux->set_x1(11);
    flux->set_y1(-10);
    flux->set_z1(1);
    flux->set_x2(40);
    flux->set_y2(40);
    flux->set_z2(2);
    interstellar_flux_data parsed_fluxes = round_trip(fluxes);
    EXPECT_EQ(parsed_fluxes.fluxes(0).y1(), -10);
    EXPECT_EQ(parsed_fluxes.fluxes(0).z2(), 2);
}

TEST(GameMessages, MeshAndSurfaceRoundTrip) {
    gl_mesh mesh;
    mesh.set_point_count(3);
    // Each value v gives the point (v, -v, 2v) with normal (v, v, v), so point 2, with v = -0.5,
    // has z = -1.
    for (float v : {0.0f, 1.0f, -0.5f}) {
        mesh.add_x(v);
        mesh.add_y(-v);
        mesh.add_z(v * 2);
        mesh.add_nx(v);
        mesh.add_ny(v);
        mesh.add_nz(v);
    }
    auto* layer = mesh.add_layers();
    // One triangle joins points 0, 1 and 2, stored as three parallel index lists a, b and c.
    layer->set_triangle_count(1);
    layer->add_a(0);
    layer->add_b(1);
    layer->add_c(2);
    gl_mesh parsed = round_trip(mesh);
    EXPECT_FLOAT_EQ(parsed.z(2), -1.0f);
    EXPECT_EQ(parsed.layers(0).c(0), 2);

    planet_surface_data surface;
    surface.set_body_location_string("u1 8 8 1");
    surface.set_point_count(3);
    surface.set_radius(6.4e6f);
    // Heights include a negative value, which must come back signed.
    for (int h : {0, -20, 3000}) surface.add_heights(h);
    for (int c : {0xff0000, 0x00ff00, 0x0000ff}) surface.add_colors(c);
    planet_surface_data parsed_surface = round_trip(surface);
    EXPECT_EQ(parsed_surface.heights(1), -20);
    EXPECT_EQ(parsed_surface.colors(2), 0x0000ff);
}

TEST(GameMessages, UnknownFieldsArePreserved) {
    control_context_data control;
    control.set_ship_index(2);
    std::string bytes = control.SerializeAsString();
    // Tag 72 is field 9 with wire type 0, a number control_context_data does not define.
    bytes += std::string{static_cast<char>(9 << 3), 77};  // field 9, varint 77
    control_context_data parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.ship_index(), 2);
    // The unknown field is kept and written out again, so the bytes stay equal with it appended.
    EXPECT_EQ(parsed.SerializeAsString(), bytes);
}

// proto3 string fields must hold valid UTF-8, so the parse reaches the 0xff byte and fails as a
// whole, even though the leading 8, 1 has already set ship_id to 1.
TEST(GameMessages, InvalidUtf8StringDoesNotParse) {
    // Field 2 (ship_insult) holding the byte 0xff.
    std::string bytes = {8, 1, static_cast<char>((2 << 3) | 2), 1, static_cast<char>(0xff)};
    ship_data ship;
    EXPECT_FALSE(ship.ParseFromString(bytes));
    // A lone tag byte with no value after it is a truncated message, and parsing fails.
    std::string truncated = {8};
    EXPECT_FALSE(ship.ParseFromString(truncated));
}
