// The model against a qvserver child over loopback: what a new company's log-in, undocking, a scan,
// a globe and a star map read put into it, and what is left after the server dies.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "client_rpc/game_client_link.h"
#include "foundation/main_loop.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"
#include "net/velk_server_socket.h"
#include "tests/support/model_client.h"
#include "tests/support/qvserver_process.h"

namespace {

// SetUpTestSuite installs the socket main-loop passes and runs server startup once for all tests.
// Each test then gets a fresh temporary data directory and a server child started with port 0,
// whose real port is read back through server.port().
class game_model_end_to_end : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
    }
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char folder[] = "/tmp/qv_game_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        data_dir = folder;
        ASSERT_TRUE(server.start(QV_SERVER_EXE, data_dir, 0)) << server.output();
    }
    void TearDown() override {
        // The client loop is stepped 50 times before the server stops, and only then is the data
        // directory deleted.
        for (int i = 0; i < 50; ++i) client_loop_step(2);
        server.stop();
        std::system(("rm -rf " + data_dir).c_str());
    }

    std::string data_dir;
    qvserver_process server;
};

TEST_F(game_model_end_to_end, log_in_undock_scan_read_the_map_and_lose_the_server) {
    model_client client(server.port());
    ASSERT_TRUE(client.connected);
    // The first prompt containing "known? " shows the server is ready for log-in lines.
    ASSERT_TRUE(client.wait_for([&] { return client.text.find("known? ") != std::string::npos; }))
        << client.text;
    // These lines answer the log-in prompts in order for an account that does not exist yet.
    for (const char* line : {"dana", "y", "secret1", "secret1", "Starling", "Ada Varn"})
        client.link.send_line(line);
    game_model& model = client.model;
    // Log-in is judged complete once a controlled ship exists and three crew members are held. It
    // then leaves two ships, ship 1 docked, a globe template with vertices and at least one
    // starport.
    ASSERT_TRUE(client.wait_for([&] { return model.ships.controlled_ship() && model.crew.count() == 3; }))
        << client.text;
    EXPECT_EQ(model.ships.count(), 2);
    EXPECT_EQ(model.ships.controlled_ship_id(), 1);
    EXPECT_EQ(model.ships.controlled_ship()->location_type, SHIP_DOCKED);
    ASSERT_NE(model.bodies.globe_template(), nullptr);
    EXPECT_GT(model.bodies.globe_template()->vertex_count(), 0);
    EXPECT_GE(model.starports.count(), 1);

    client.link.send_line("undock");
    ASSERT_TRUE(client.wait_for([&] {
        return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT;
    })) << client.text;
    client.link.send_line("scan");
    const DisplayShip* ship = model.ships.controlled_ship();
    // The scan must have put the system centre named by the ship's locator into the body cache.
    // Walking parent links up from it must end at a star.
    Body* centre = model.bodies.find(ship->system_center_locator.c_str());
    ASSERT_NE(centre, nullptr) << ship->system_center_locator;
    EXPECT_GT(model.bodies.count(), 1);
    Body* star = centre;
    while (star->parent) star = star->parent;
    EXPECT_EQ(star->body_kind, BODY_KIND_STAR);

    // ensure_surface asks for the centre's globe, which arrives later with as many vertices as the
    // template.
    model.bodies.ensure_surface(centre);
    ASSERT_TRUE(client.wait_for([&] { return model.bodies.get_globe(centre) != nullptr; }));
    EXPECT_EQ(model.bodies.get_globe(centre)->vertex_count(), model.bodies.globe_template()->vertex_count());

    // The home system's cell, read as the star map reads it: asked for, then answered.
    const int x = static_cast<int>(ship->interstellar_x), y = static_cast<int>(ship->interstellar_y);
    // Reads a 41 by 41 square of sector cells around the ship's interstellar cell, the way the
    // star map does, and returns the centre cell's word.
    auto read_around = [&] {
        uint32_t home = 0;
        for (int dy = -20; dy <= 20; dy++)
            for (int dx = -20; dx <= 20; dx++) {
                uint32_t word = model.sectors.get_sector_cell(x + dx, y + dy, ship->universe);
                if (dx == 0 && dy == 0)
                    home = word;
            }
        return home;
    };
    // The first read finds nothing cached and returns 0, and the reads ask the server. A later
    // read gets the answer, whose low four bits equal the star's type.
    EXPECT_EQ(read_around(), 0u);
    ASSERT_TRUE(client.wait_for([&] { return read_around() != 0; }));
    EXPECT_EQ(read_around() & 15, static_cast<uint32_t>(star->star_type));
    EXPECT_GT(model.sectors.count(), 0);

    // After a hard kill the client sees the link close, and every cache is emptied. The controlled
    // ship id is back to 0, but the globe template remains.
    server.kill_hard();
    ASSERT_TRUE(client.wait_for([&] { return client.closed; }, 30));
    EXPECT_EQ(model.ships.count(), 0);
    EXPECT_EQ(model.crew.count(), 0);
    EXPECT_EQ(model.bodies.count(), 0);
    EXPECT_EQ(model.sectors.count(), 0);
    EXPECT_EQ(model.starports.count(), 0);
    EXPECT_EQ(model.ships.controlled_ship_id(), 0);
    EXPECT_NE(model.bodies.globe_template(), nullptr);
}

}  // namespace
