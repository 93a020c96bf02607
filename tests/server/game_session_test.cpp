// A session driven without sockets: login and creation, the first packets, commands, travel and requests.
#include "server/game_session.h"
#include "foundation/worker_pool.h"
#include "server/game_hub.h"
#include "server/server_log.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "tests/server/recording_output.h"
#include "tests/support/pump_until.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

namespace {

// Each test runs a hub over a fresh temporary folder with quiet logging. No sockets are used:
// sessions write to a recording_output that the test reads back packet by packet.
class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = make_temporary_folder("qvserver_test");
        ASSERT_FALSE(folder.empty());
        server_log_set_quiet(true);
        hub = std::make_unique<game_hub>(4103, folder);
        // 1000 iterations keeps password hashing short for tests that create several accounts.
        hub->set_password_iterations(1000);
        // Accounts must be open before any session starts, since creation and login both go
        // through the store.
        ASSERT_TRUE(hub->accounts().open());
    }
    void TearDown() override {
        // The hub is destroyed first, while its folder still exists.
        hub.reset();
        remove_temporary_folder(folder);
    }

    // Creates "alice" with password "secret1" and leaves the session playing.
    std::unique_ptr<game_session> create_alice(recording_output& out) {
        // Feeds version info, then one text block per line: the name, "y" to found a new company,
        // the password twice, the ship name, and the first and last name. Called before any
        // workers are set, so the session answers each line at once.
        auto session = std::make_unique<game_session>(*hub, out, "test");
        session->on_version_info("1.100-w32-rc4", "DFLT-0000", "qvClient");
        for (const char* line : {"alice\n", "y\n", "secret1\n", "secret1\n", "Starling\n", "Ada Varn\n"})
            session->on_text_block(line);
        return session;
    }

    template <typename Message>
    static Message last_message(const recording_output& out, const std::string& name) {
        Message message;
        const recorded_packet* packet = out.last(name);
        EXPECT_NE(packet, nullptr) << name;
        if (packet) {
            EXPECT_TRUE(message.ParseFromString(packet->payload));
        }
        return message;
    }

    std::string folder;
    std::unique_ptr<game_hub> hub;
};

}  // namespace

TEST_F(SessionTest, WelcomeNamePromptAndUuid) {
    recording_output out;
    game_session session(*hub, out, "test");
    // Text that arrives before version info gets no answer at all.
    session.on_text_block("early\n");
    EXPECT_TRUE(out.packets.empty());
    session.on_version_info("1.100-w32-rc4", "DFLTabc", "qvClient");
    // The uuid given as DFLTabc is replaced: a new one goes out as a kvp packet keyed "uuid".
    const recorded_packet* uuid = out.last("kvp");
    ASSERT_NE(uuid, nullptr);
    EXPECT_EQ(uuid->extra, "uuid");
    // Clients keep 33 characters: a longer uuid is cut at every login.
    EXPECT_EQ(uuid->text.size(), 32u);
    EXPECT_EQ(uuid->text.find_first_not_of("0123456789abcdef"), std::string::npos) << uuid->text;
    std::string text = out.all_text();
    // The client understands one value per escape sequence, so bold and colour come separately.
    EXPECT_NE(text.find("\x1b[1m\x1b[33mWelcome to Quorvane"), std::string::npos);
    // No semicolon appears anywhere, so no escape sequence carries two values.
    EXPECT_EQ(text.find(";"), std::string::npos);
    EXPECT_EQ(text.back(), ' ');  // the name prompt has no line end

    recording_output kept;
    game_session other(*hub, kept, "test2");
    // This session's uuid is kept, and no kvp is sent.
    other.on_version_info("1.100-w32-rc4", "0f0e-real-uuid", "qvClient");
    EXPECT_EQ(kept.count("kvp"), 0u);
}

TEST_F(SessionTest, CreationSendsEchoBytesEventsAndTheFirstPackets) {
    recording_output out;
    auto session = create_alice(out);
    ASSERT_TRUE(session->is_playing());
    std::string text = out.all_text();
    // Both three-byte sequences appear during creation, and the one holding \xfe comes first.
    EXPECT_NE(text.find("\xff\xfe\x01"), std::string::npos);
    EXPECT_NE(text.find("\xff\xfd\x01"), std::string::npos);
    EXPECT_LT(text.find("\xff\xfe\x01"), text.find("\xff\xfd\x01"));
    EXPECT_TRUE(out.has_kv("event", "newcreate"));
    EXPECT_TRUE(out.has_kv("login", "alice"));
    EXPECT_EQ(out.count("planet_gl_mesh"), 1u);
    EXPECT_GE(out.count("star_system_data"), 1u);
    EXPECT_GE(out.count("starport_data"), 1u);

    // Two ships: the first, named at creation, is controlled and has location type 4; the second
    // has location type 1.
    auto ships = last_message<qvclient_rpc::ship_data_list>(out, "ship_list");
    ASSERT_EQ(ships.ships_size(), 2);
    EXPECT_EQ(ships.ships(0).location_type(), 4);
    EXPECT_EQ(ships.ships(0).ship_insult(), "Starling");
    EXPECT_EQ(ships.ships(0).is_controlled(), 1);
    EXPECT_EQ(ships.ships(1).location_type(), 1);
    auto crew = last_message<qvclient_rpc::crewmember_data_list>(out, "crew_list");
    // Three crew: the one named at creation has home ship 0 and a starport location, and the other
    // two are aboard ships 1 and 2.
    ASSERT_EQ(crew.crewmembers_size(), 3);
    EXPECT_EQ(crew.crewmembers(0).home_ship_id(), 0);
    EXPECT_EQ(crew.crewmembers(0).first_name(), "Ada");
    EXPECT_FALSE(crew.crewmembers(0).starport_location().empty());
    EXPECT_EQ(crew.crewmembers(1).aboard_ship_id(), 1);
    EXPECT_EQ(crew.crewmembers(2).aboard_ship_id(), 2);
    auto control = last_message<qvclient_rpc::control_context_data>(out, "control_change");
    EXPECT_EQ(control.ship_index(), 1);

    // Stored as a salted hash, never in the clear.
    std::ifstream file(folder + "/accounts/alice.account");
    std::stringstream stored;
    stored << file.rdbuf();
    EXPECT_EQ(stored.str().find("secret1"), std::string::npos);
    EXPECT_NE(stored.str().find("hash "), std::string::npos);
    EXPECT_NE(stored.str().find("salt "), std::string::npos);
}

TEST_F(SessionTest, KnownNameLogsInAndWrongPasswordsEndTheConnection) {
    {
        recording_output first;
        auto session = create_alice(first);
        // quit sends a logoff event and closes the connection.
        session->on_text_block("quit\n");
        EXPECT_TRUE(first.has_kv("event", "logoff"));
        EXPECT_TRUE(first.closed);
    }
    recording_output out;
    game_session session(*hub, out, "again");
    session.on_version_info("v", "uuid", "qvClient");
    // A capitalised name finds the lower-case account, and the password prompt is followed
    // straight away by the first echo sequence.
    session.on_text_block("Alice\n");
    EXPECT_NE(out.all_text().find("Password: \xff\xfe\x01"), std::string::npos);
    session.on_text_block("secret1\n");
    EXPECT_TRUE(session.is_playing());
    EXPECT_TRUE(out.has_kv("login", "alice"));
    EXPECT_FALSE(out.has_kv("event", "newcreate"));

    recording_output bad;
    game_session intruder(*hub, bad, "bad");
    intruder.on_version_info("v", "uuid", "qvClient");
    // Each round re-enters the name, so a wrong password sends the session back to asking for it.
    // After three rounds the connection is closed without a login.
    for (int attempt = 0; attempt < 3; ++attempt) intruder.on_text_block("alice\nwrong-one\n");
    EXPECT_FALSE(intruder.is_playing());
    EXPECT_TRUE(bad.closed);
    EXPECT_FALSE(bad.has_kv("login", "alice"));
}

// With workers, hashing happens away from the loop: the session holds what arrives meanwhile and
// answers it afterwards in order, while other sessions carry on; the answers are those of before.
TEST_F(SessionTest, PasswordWorkOnWorkersKeepsOrderAndStallsNobody) {
    // A single worker, blocked by the gated task below, holds every later job in the queue until
    // the gate opens. This lets the test see the session while its hashing is pending.
    worker_pool pool(1);
    hub->set_workers(&pool);
    std::promise<void> open_gate;
    std::shared_future<void> gate = open_gate.get_future().share();
    pool.submit([gate] { gate.wait(); }, nullptr);  // keeps the one worker busy until opened
    // Finished work is handed back only when run_completions is called on this thread, so the pump
    // calls it between 1 ms sleeps until the condition holds.
    auto pump = [&](const std::function<bool()>& done) {
        return pump_until(done, [&] {
            pool.run_completions();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    };

    recording_output out;
    game_session alice(*hub, out, "alice");
    alice.on_version_info("v", "DFLT", "qvClient");
    // Creation and then score arrive in one block, plus a tabbed look. While the new password is
    // hashed nothing is answered, not even the login.
    alice.on_text_block("alice\ny\nsecret1\nsecret1\nStarling\nAda Varn\nscore\n");
    alice.on_command("look", "t1");
    EXPECT_TRUE(alice.waiting_for_work());
    EXPECT_FALSE(alice.is_playing());
    EXPECT_FALSE(out.has_kv("login", "alice"));
    EXPECT_EQ(out.count("command_output"), 0u);

    recording_output other_out;
    game_session other(*hub, other_out, "other");
    other.on_version_info("v", "DFLT", "qvClient");
    // Another session gets its reply at once, though the only worker is blocked.
    other.on_text_block("bob\n");
    EXPECT_NE(other_out.all_text().find("A new company, Bob? (y/n)"), std::string::npos);

    open_gate.set_value();
    ASSERT_TRUE(pump([&] { return alice.is_playing() && !alice.waiting_for_work(); }));
    // Every index starts at the packet count, so a missing packet makes the comparisons below
    // fail. The packets that are found must run login, then score, then the tabbed look.
    size_t login = out.packets.size(), score = login, look = login;
    for (size_t i = 0; i < out.packets.size(); ++i) {
        const recorded_packet& p = out.packets[i];
        if (p.name == "kvp" && p.extra == "login")
            login = i;
        else if (p.name == "text_block" && p.text.find("Company Alice") != std::string::npos)
            score = i;
        else if (p.name == "command_output" && p.extra == "t1")
            look = i;
    }
    EXPECT_LT(login, score);
    EXPECT_LT(score, look);
    EXPECT_LT(look, out.packets.size());

    // Logging in again checks the password on the workers too; a wrong one is refused as before.
    recording_output again_out;
    game_session again(*hub, again_out, "again");
    again.on_version_info("v", "DFLT", "qvClient");
    again.on_text_block("alice\nwrong-one\n");
    // The wrong password is also checked on the worker and answered only once that work is done.
    ASSERT_TRUE(pump([&] { return !again.waiting_for_work(); }));
    EXPECT_NE(again_out.all_text().find("Wrong password."), std::string::npos);
    // alice leaves before the second session logs in with the right password.
    alice.on_text_block("quit\n");
    again.on_text_block("alice\nsecret1\n");
    ASSERT_TRUE(pump([&] { return again.is_playing(); }));
    EXPECT_TRUE(again_out.has_kv("login", "alice"));

    // A session that goes away while its password is checked is left alone by the answer.
    auto gone_out = std::make_unique<recording_output>();
    auto gone = std::make_unique<game_session>(*hub, *gone_out, "gone");
    gone->on_version_info("v", "DFLT", "qvClient");
    gone->on_text_block("alice\nsecret1\n");
    EXPECT_TRUE(gone->waiting_for_work());
    // The session is destroyed while its check is still queued; pumping until the pool is empty
    // runs the completion with no session left to answer.
    gone.reset();
    ASSERT_TRUE(pump([&] { return pool.unfinished() == 0; }));
    // The pool is a local that dies at the end of the test, while the hub lives until TearDown, so
    // the hub must drop it first.
    hub->set_workers(nullptr);
}

// Setting function keys writes the account on the workers, one save at a time with the changes made
// meanwhile saved together after it, and a flood of changes is refused: nobody else waits on the disk.
TEST_F(SessionTest, FunctionKeySavesLeaveTheLoopAndAFloodIsRefused) {
    recording_output out;
    auto alice = create_alice(out);
    ASSERT_TRUE(alice->is_playing());
    worker_pool pool(1);
    hub->set_workers(&pool);
    std::promise<void> open_gate;
    std::shared_future<void> gate = open_gate.get_future().share();
    // As above, one blocked worker keeps any save queued.
    pool.submit([gate] { gate.wait(); }, nullptr);  // keeps the one worker busy until opened
    auto account_text = [&] {
        std::ifstream file(folder + "/accounts/alice.account");
        // Reads the whole account file; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string before = account_text();

    out.clear();
    // Only the first 20 changes, say 0 to say 19, are accepted; every later one in the same window
    // is refused.
    for (int i = 0; i < 2000; ++i) alice->on_text_block("fkey 2 say " + std::to_string(i) + "\n");
    EXPECT_EQ(account_text(), before);  // nothing was written on the loop
    // The first change started a save. The 19 after it are held to be saved together once that
    // save finishes, so only two jobs exist.
    EXPECT_EQ(pool.unfinished(), 2u);   // the gate and one save; the later changes wait for it
    const std::string said = out.all_text();
    EXPECT_NE(said.find("F2 now runs 'say 19'"), std::string::npos);
    EXPECT_EQ(said.find("F2 now runs 'say 20'"), std::string::npos);
    EXPECT_NE(said.find("Too many key changes"), std::string::npos);

    recording_output bob_out;
    game_session bob(*hub, bob_out, "bob");
    bob.on_version_info("v", "DFLT", "qvClient");
    bob.on_text_block("bob\n");
    // bob gets his prompt while the disk work is blocked.
    EXPECT_NE(bob_out.all_text().find("A new company, Bob? (y/n)"), std::string::npos);

    open_gate.set_value();
    ASSERT_TRUE(pump_until([&] { return pool.unfinished() == 0; },
                           [&] {
                               pool.run_completions();
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }));
    // The merged save leaves the last accepted value, say 19, in the file.
    EXPECT_NE(account_text().find("say 19"), std::string::npos);

    // Moving the clock on by a full window lets changes through again.
    hub->advance_to(hub->now_ms() + game_session::key_change_window_ms);
    out.clear();
    // After the window, the key change is accepted and reaches the file once the worker runs.
    alice->on_text_block("fkey 3 scan\n");
    EXPECT_NE(out.all_text().find("F3 now runs 'scan'"), std::string::npos);
    ASSERT_TRUE(pump_until([&] { return pool.unfinished() == 0; },
                           [&] {
                               pool.run_completions();
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }));
    EXPECT_NE(account_text().find("scan"), std::string::npos);
    // alice goes before the pool does, and the hub drops its pool pointer before the pool goes out
    // of scope.
    alice.reset();
    hub->set_workers(nullptr);
}

TEST_F(SessionTest, BadNamesAndMismatchedPasswords) {
    recording_output out;
    game_session session(*hub, out, "test");
    session.on_version_info("v", "u", "p");
    // Path characters, too few letters, digits and too many letters each leave the session asking
    // for a name.
    for (const char* name : {"../etc\n", "ab\n", "x1y2z3\n", "averyveryverylongname\n"}) {
        session.on_text_block(name);
        EXPECT_EQ(session.current_stage(), game_session::stage::ask_name) << name;
    }
    // Different passwords send creation back to the new-password stage.
    session.on_text_block("bob\ny\nsecret1\nsecret2\n");
    EXPECT_EQ(session.current_stage(), game_session::stage::new_password);
    // A line holding byte 3 abandons creation and returns to the name prompt without saving bob.
    session.on_text_block("\x03\n");
    EXPECT_EQ(session.current_stage(), game_session::stage::ask_name);
    EXPECT_FALSE(hub->accounts().exists("bob"));
}

TEST_F(SessionTest, UndockLeaveOrbitAndTravelToAPlanet) {
    recording_output out;
    auto session = create_alice(out);
    out.clear();
    // Undocking gives location type 3, and leaving orbit gives 2.
    session->on_text_block("undock\n");
    EXPECT_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").location_type(), 3);
    session->on_text_block("course leave\n");
    EXPECT_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").location_type(), 2);
    session->on_text_block("course leave\n");  // centre moves from the planet to its star
    EXPECT_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").system_center_locator(), "u1 8 8");
    // After 1 s the ship is still travelling with type 2. After 10 s more it is in close orbit,
    // type 3, around "u1 8 8 1", with less fuel.
    session->on_text_block("course 1\n");
    EXPECT_NE(out.all_text().find("Heading for"), std::string::npos);
    int fuel_before = last_message<qvclient_rpc::ship_data>(out, "ship_pos").fuel();
    hub->advance_to(hub->now_ms() + 1000);
    auto moving = last_message<qvclient_rpc::ship_data>(out, "ship_pos");
    EXPECT_EQ(moving.location_type(), 2);
    hub->advance_to(hub->now_ms() + 10000);
    auto arrived = last_message<qvclient_rpc::ship_data>(out, "ship_pos");
    EXPECT_EQ(arrived.location_type(), 3);
    EXPECT_EQ(arrived.system_center_locator(), "u1 8 8 1");
    EXPECT_LT(arrived.fuel(), fuel_before);
    EXPECT_NE(out.all_text().find("enters close orbit"), std::string::npos);

    out.clear();
    // A command carrying a tab is answered in exactly one command_output with that tab, and no
    // text_block is sent.
    session->on_command("scan 0", "tab7");
    ASSERT_EQ(out.count("command_output"), 1u);
    EXPECT_EQ(out.last("command_output")->extra, "tab7");
    EXPECT_NE(out.last("command_output")->text.find("u1 8 8 1"), std::string::npos);
    EXPECT_EQ(out.count("text_block"), 0u);
}

TEST_F(SessionTest, InterstellarCourseUsesFuelAndFluxesJump) {
    recording_output out;
    auto session = create_alice(out);
    qvclient_rpc::control_context_data take_scout;
    take_scout.set_ship_index(2);
    // Control moves to ship 2 and is confirmed back to the client.
    session->on_control_change(take_scout);
    EXPECT_EQ(last_message<qvclient_rpc::control_context_data>(out, "control_change").ship_index(), 2);

    // The flux next to home leads into universe 2.
    session->on_text_block("course 11 10\n");
    // 20 s is enough for the trip through the flux: the ship comes out in universe 2 at x 40.5
    // with less than 3750 fuel.
    hub->advance_to(hub->now_ms() + 20000);
    auto ship = last_message<qvclient_rpc::ship_data>(out, "ship_pos");
    EXPECT_EQ(ship.universe(), 2);
    EXPECT_DOUBLE_EQ(ship.interstellar_x(), 40.5);
    EXPECT_LT(ship.fuel(), 3750);

    session->on_text_block("course 45 40\n");
    hub->advance_to(hub->now_ms() + 2000);
    // The byte-3 line breaks off the course; after another 20 s the ship is still where it
    // stopped.
    session->on_text_block("\x03\n");
    EXPECT_NE(out.all_text().find("Break"), std::string::npos);
    double stopped_at = last_message<qvclient_rpc::ship_data>(out, "ship_pos").interstellar_x();
    hub->advance_to(hub->now_ms() + 20000);
    EXPECT_DOUBLE_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").interstellar_x(), stopped_at);

    // Courses from the star map's packets with coordinates that are no cell.
    for (double bad : {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        qvclient_rpc::ship_data course;
        course.set_ship_id(2);
        course.set_interstellar_x(bad);
        course.set_interstellar_y(3);
        session->on_set_interstellar_course(course);
    }
    EXPECT_NE(out.all_text().find("beyond the charted universe"), std::string::npos);
    out.clear();
    // Among typed courses, 999 gets the same refusal, and a word instead of numbers gets the usage
    // text.
    session->on_text_block("course 999 3\ncourse banana\n");
    EXPECT_NE(out.all_text().find("beyond the charted universe"), std::string::npos);
    EXPECT_NE(out.all_text().find("Usage: course X Y"), std::string::npos);
}

TEST_F(SessionTest, ScannerSectorsFluxesSurfacesAndBlocks) {
    recording_output out;
    auto session = create_alice(out);
    out.clear();
    qvclient_rpc::interstellar_scanner_data request;
    for (int x : {0, 999, 16}) {
        auto* sector = request.add_sectors();
        sector->set_z(1);
        sector->set_x(x);
        sector->set_y(0);
    }
    session->on_int_scan_req(request);
    auto sectors = last_message<qvclient_rpc::interstellar_scanner_data>(out, "int_scan_data");
    ASSERT_EQ(sectors.sectors_size(), 2);
    EXPECT_EQ(sectors.sectors(0).cells_size(), 256);
    // A sector holds 16 × 16 = 256 cells; index 8 * 16 + 8 = 136 must have 5 in its low four bits.
    EXPECT_EQ(sectors.sectors(0).cells(8 * 16 + 8) & 0xF, 5u);
    EXPECT_GE(last_message<qvclient_rpc::interstellar_flux_data>(out, "flux_data").fluxes_size(), 1);

    out.clear();
    qvclient_rpc::interstellar_scanner_data nothing;
    // A sector at z 7 and a locator with no body both get no packet at all, not even an error.
    nothing.add_sectors()->set_z(7);
    session->on_int_scan_req(nothing);
    qvclient_rpc::body_data_request missing;
    missing.set_body_locator_string("u1 8 8 9 9");
    session->on_surface_req(missing);
    EXPECT_TRUE(out.packets.empty());

    qvclient_rpc::body_data_request surface;
    surface.set_body_locator_string("u1 8 8 3");
    session->on_surface_req(surface);
    // A locator with a body gets exactly one surface packet.
    EXPECT_EQ(out.count("planet_surface_data"), 1u);

    qvclient_rpc::mining_surface_request blocks;
    int vnum = encode_claim_vnum(1, 8, 8, 3);
    for (int x : {0, 4, 2}) {
        auto* block = blocks.add_blocks();
        block->set_x(x);
        block->set_claim_vnum(vnum);
    }
    session->on_msurf_req(blocks);
    auto answer = last_message<qvclient_rpc::mining_surface_data>(out, "mblock_data");
    EXPECT_EQ(answer.blocks_size(), 2);
}

TEST_F(SessionTest, DisembarkWalkAndReturn) {
    recording_output out;
    auto session = create_alice(out);
    out.clear();
    session->on_text_block("disembark\n");
    auto control = last_message<qvclient_rpc::control_context_data>(out, "control_change");
    EXPECT_EQ(control.ship_index(), 0);
    EXPECT_EQ(control.crew_index(), 2);
    const starport_layout* port = hub->world().starport_at("u1 8 8 3");
    ASSERT_NE(port, nullptr);
    int slot = 0;
    while (slot < 8 && port->rooms[0].exits[slot] < 0) ++slot;
    ASSERT_LT(slot, 8);
    // The direction words are in exit-slot order, so slot + 4 is the opposite way: from slot 2,
    // "e", the way back is slot 6, "w".
    static const char* const words[8] = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
    session->on_text_block(std::string(words[slot]) + "\n");
    auto moved = last_message<qvclient_rpc::crewmember_data>(out, "crew_pos");
    EXPECT_EQ(moved.room(), port->rooms[0].exits[slot]);
    // After walking back, look shows the room's name, and return puts the crew member aboard ship
    // 1 and in command of it.
    session->on_text_block(std::string(words[(slot + 4) % 8]) + "\nlook\nreturn\n");
    EXPECT_NE(out.all_text().find("Docking Ring"), std::string::npos);
    EXPECT_EQ(last_message<qvclient_rpc::control_context_data>(out, "control_change").ship_index(), 1);
    EXPECT_EQ(last_message<qvclient_rpc::crewmember_data>(out, "crew_pos").aboard_ship_id(), 1);
}

TEST_F(SessionTest, LandDeployMineAndLaunch) {
    recording_output out;
    auto session = create_alice(out);
    session->on_text_block("undock\nland\n");
    // Landing gives location type 5. Deploying the spider and moving it gives type 6, and the step
    // east leaves spider_x at 17.
    EXPECT_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").location_type(), 5);
    session->on_text_block("deploy\ndown\ne\n");
    auto ship = last_message<qvclient_rpc::ship_data>(out, "ship_pos");
    EXPECT_EQ(ship.location_type(), 6);
    EXPECT_EQ(ship.spider_x(), 17);
    out.clear();
    // On a claim, claim show answers with mining block data and scan mining describes the claim.
    session->on_command("claim show", "t1");
    EXPECT_EQ(out.count("mblock_data"), 1u);
    session->on_command("scan mining", "t1");
    EXPECT_NE(out.last("command_output")->text.find("Mining claim"), std::string::npos);
    session->on_text_block("return\nlaunch\ndock\n");
    // return, launch and dock bring the ship back to type 4, the docked type it had after
    // creation.
    EXPECT_EQ(last_message<qvclient_rpc::ship_data>(out, "ship_pos").location_type(), 4);
}

TEST_F(SessionTest, ShipCommandsSayWhyTheyCannotRunWhereTheShipIs) {
    recording_output out;
    auto session = create_alice(out);
    // One company walked through its ship's locations; the moves are rows too, with their own answers.
    struct case_row {
        const char* command;
        const char* expected;
    } rows[] = {
        {"disembark", "steps off"},
        {"undock", "not in command of a ship"},
        {"scan", "not in command of a ship"},
        {"course 1", "not in command of a ship"},
        {"return", "boards"},
        // Docked.
        {"dock", "already docked"},
        {"land", "must be in close orbit to land"},
        {"launch", "You are not landed"},
        {"deploy", "must be landed to deploy"},
        {"course 1", "Undock first"},
        {"undock", "drifts out into close orbit"},
        // Close orbit.
        {"undock", "You are not docked"},
        {"disembark", "only disembark at a starport"},
        {"launch", "You are not landed"},
        {"deploy", "must be landed to deploy"},
        {"land", "settles on mining claim"},
        // Landed.
        {"land", "must be in close orbit to land"},
        {"dock", "must be in close orbit to dock"},
        {"course 1", "Launch first"},
        {"deploy", "starts to dig"},
        // Mining.
        {"launch", "Recall the spider with 'return' first"},
        {"course 1", "Launch first"},
        {"deploy", "must be landed to deploy"},
        {"return", "climbs back into the hold"},
        {"launch", "lifts off into close orbit"},
        {"course leave", "You leave the orbit"},
        // In-system travel, engines off.
        {"scan mining", "no mining claim in range"},
        {"claim show", "no mining claim in range"},
        {"dock", "must be in close orbit to dock"},
        {"stop", "You are not moving"},
    };
    // Rows run in order on one session, and each row's state carries into the next, so moving or
    // removing a row changes what the following rows expect.
    for (const case_row& row : rows) {
        out.clear();
        session->on_text_block(std::string(row.command) + "\n");
        EXPECT_NE(out.all_text().find(row.expected), std::string::npos)
            << row.command << ": " << out.all_text();
    }
}

TEST_F(SessionTest, TalkingHelpAndEverythingElse) {
    recording_output alice_out, bob_out;
    auto alice = create_alice(alice_out);
    game_session bob(*hub, bob_out, "bob");
    bob.on_version_info("v", "u", "p");
    bob.on_text_block("bob\ny\nsecret1\nsecret1\nSkiff\nBo Brand\n");
    ASSERT_TRUE(bob.is_playing());
    alice_out.clear();
    bob_out.clear();
    // A say reaches the other company on the chat channel with the speaker's name, and the speaker
    // gets a copy too.
    alice->on_text_block("say hello there\n");
    ASSERT_NE(bob_out.last("channelsend"), nullptr);
    EXPECT_EQ(bob_out.last("channelsend")->extra, "chat");
    EXPECT_EQ(bob_out.last("channelsend")->text, "Alice says, 'hello there'");
    EXPECT_NE(alice_out.last("channelsend"), nullptr);

    struct case_row {
        const char* command;
        const char* expected;
    } rows[] = {
        {"who", "Alice"},
        {"who", "Bob"},
        {"help", "course X Y"},
        {"help me", "undock"},
        {"version -server", "qvserver"},
        {"score", "Starling"},
        {"look", "Starling"},
        {"xyzzy", "Huh?"},
        {"quit -check", "safely"},
        {"recall", "nothing to recall"},
        {"dock", "already docked"},
        {"stop", "not moving"},
    };
    for (const case_row& row : rows) {
        alice_out.clear();
        alice->on_text_block(std::string(row.command) + "\n");
        EXPECT_NE(alice_out.all_text().find(row.expected), std::string::npos) << row.command;
        // The client's echo ends without a line end: every answer starts a line of its own, once.
        const recorded_packet* first = nullptr;
        for (const recorded_packet& p : alice_out.packets)
            if (!first && p.name == "text_block")
                first = &p;
        ASSERT_NE(first, nullptr) << row.command;
        EXPECT_EQ(first->text.substr(0, 1), "\n") << row.command;
        EXPECT_NE(first->text.substr(0, 2), "\n\n") << row.command;
    }
    alice_out.clear();
    // Ten minutes of game time bring alice at least one channel message and one sound.
    hub->advance_to(hub->now_ms() + 600000);
    EXPECT_GE(alice_out.count("channelsend"), 1u);  // the dockmaster
    EXPECT_GE(alice_out.count("sound"), 1u);
}

TEST_F(SessionTest, SayPassesUtf8AndKeepsControlBytesOut) {
    recording_output alice_out, bob_out;
    auto alice = create_alice(alice_out);
    game_session bob(*hub, bob_out, "bob");
    bob.on_version_info("v", "u", "p");
    bob.on_text_block("bob\ny\nsecret1\nsecret1\nSkiff\nBo Brand\n");
    ASSERT_TRUE(bob.is_playing());
    struct case_row {
        std::string said, heard;
    } rows[] = {
        {"caf\xc3\xa9 cr\xc3\xa8me", "caf\xc3\xa9 cr\xc3\xa8me"},  // accented Latin
        {"\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c",
         "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c"},  // CJK
        {"go \xf0\x9f\x9a\x80!", "go \xf0\x9f\x9a\x80!"},      // an emoji
        {"a\x1b[31mred\x07\x7f", "a [31mred  "},               // control bytes
        // Bytes that are not UTF-8 would make the line fail to parse at every client.
        {"caf\xe9 \xff\xfe \xe4\xbd", "caf? ?? ??"},
    };
    // Each heard line must match the expected text and must also survive a serialise and parse in
    // a channel_send_data message.
    for (const case_row& row : rows) {
        bob_out.clear();
        alice->on_text_block("say " + row.said + "\n");
        const recorded_packet* heard = bob_out.last("channelsend");
        ASSERT_NE(heard, nullptr) << row.said;
        EXPECT_EQ(heard->text, "Alice says, '" + row.heard + "'") << row.said;
        velk_client_rpc::channel_send_data message;
        message.set_sent_message(heard->text);
        velk_client_rpc::channel_send_data parsed;
        EXPECT_TRUE(parsed.ParseFromString(message.SerializeAsString())) << row.said;
    }
}

TEST_F(SessionTest, FunctionKeysRunTheCommandsSetForThemAndStayWithTheCompany) {
    {
        recording_output out;
        auto alice = create_alice(out);
        // f03 and F03 both press key 3, and spaces around the command are trimmed. Keys run from 1
        // to 12, a key cannot run another key, and a key set with no command is cleared.
        struct case_row {
            const char* typed;
            const char* expected;
        } rows[] = {
            {"f03", "F3 is not set"},
            {"fkey", "No function keys are set"},
            {"fkey 3 score", "F3 now runs 'score'"},
            {"f03", "Company Alice"},
            {"F03", "Company Alice"},
            {"fkey 12   look  ", "F12 now runs 'look'"},
            {"f12", "Starling"},
            {"fkey", "F3   score"},
            {"fkey", "F12  look"},
            {"fkey 13 look", "Usage: fkey"},
            {"fkey x look", "Usage: fkey"},
            {"fkey 4 f04", "cannot run a function key"},
            {"f04", "F4 is not set"},
            {"fkey 12", "F12 is cleared"},
            {"f12", "F12 is not set"},
            {"help", "fkey N <command>"},
        };
        for (const case_row& row : rows) {
            out.clear();
            alice->on_text_block(std::string(row.typed) + "\n");
            EXPECT_NE(out.all_text().find(row.expected), std::string::npos)
                << row.typed << ": " << out.all_text();
        }
        // A button press carries no tab: the key's answer is game text as well.
        out.clear();
        alice->on_command("f03", "");
        EXPECT_NE(out.all_text().find("Company Alice"), std::string::npos);
        alice->on_text_block("quit\n");
    }
    recording_output out;
    game_session again(*hub, out, "test");
    again.on_version_info("v", "u", "p");
    // After quitting, a new login still finds key 3, so keys are kept with the account.
    again.on_text_block("alice\nsecret1\n");
    ASSERT_TRUE(again.is_playing()) << out.all_text();
    out.clear();
    again.on_text_block("f03\n");
    EXPECT_NE(out.all_text().find("Company Alice"), std::string::npos) << out.all_text();
}

TEST_F(SessionTest, GarbageAndHugeLinesAreHarmless) {
    recording_output out;
    auto session = create_alice(out);
    // 100000 bytes of 0xff with one newline: a 500-byte line of garbage, then a long tail with no
    // line end.
    std::string garbage(100000, '\xff');
    garbage[500] = '\n';
    session->on_text_block(garbage);
    session->on_command(std::string(5000, 'x'), "");
    // The explicit length of 10 keeps the two leading NUL bytes, which a plain string literal
    // would cut off.
    session->on_text_block(std::string("\0\0say \x01\x02\n", 10));
    EXPECT_TRUE(session->is_playing());
    qvclient_rpc::control_context_data nobody;
    nobody.set_ship_index(99);
    // Ship 99 does not exist, so control stays on ship 1.
    session->on_control_change(nobody);
    EXPECT_EQ(last_message<qvclient_rpc::control_context_data>(out, "control_change").ship_index(), 1);
}

TEST_F(SessionTest, LoginThatNeverFinishesIsClosed) {
    recording_output out;
    game_session session(*hub, out, "slow");
    session.on_version_info("v", "u", "p");
    session.on_text_block("zed\n");
    // One millisecond short of the limit keeps the connection open. Two more cross it, so the
    // cutoff lies after the limit minus one and no later than the limit plus one.
    hub->advance_to(hub->now_ms() + game_session::login_time_limit_ms - 1);
    EXPECT_FALSE(out.closed);
    hub->advance_to(hub->now_ms() + 2);
    EXPECT_TRUE(out.closed);
    EXPECT_NE(out.all_text().find("Login timed out"), std::string::npos);
    // The session ends in the closed stage and tells the client why.
    EXPECT_EQ(session.current_stage(), game_session::stage::closed);
}
