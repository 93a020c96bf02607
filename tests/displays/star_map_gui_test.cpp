// The star map windows against a qvserver child: the model fed by a real connection, the display
// painted in a frame, a right click that sets the scout's course and the ship moving on the map.
// With QV_SHOTS set to a folder, the free star map is written there at each scale as a PNG composed
// from the windows' own bitmaps (the map and its text box).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "client_rpc/game_client_link.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/wx/star_map_display.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"
#include "net/velk_server_socket.h"
#include "tests/support/model_client.h"
#include "tests/support/pump_until.h"
#include "tests/support/qvserver_process.h"
#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {

class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_star_map_gui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
        wxInitAllImageHandlers();
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

bool pump_until(const std::function<bool()>& done, int seconds = 20) {
    return ::pump_until(
        done,
        [] {
            client_loop_step(5);
            wxTheApp->ProcessPendingEvents();
        },
        std::chrono::seconds(seconds));
}

class star_map_gui_test : public ::testing::Test {
  protected:
    void SetUp() override {
        log_level = 1;
        data_dir = std::filesystem::temp_directory_path() / ("star_map_gui_" + std::to_string(getpid()));
        std::filesystem::remove_all(data_dir);
        std::filesystem::create_directories(data_dir);
        ASSERT_TRUE(server.start(QV_SERVER_EXE, data_dir.string(), 0)) << server.output();
        game = std::make_unique<model_client>(server.port(), "DFLT-test");
        ASSERT_TRUE(game->connected);
        ASSERT_TRUE(pump_until([&] { return game->text.find("known? ") != std::string::npos; }))
            << game->text;
        for (const char* line : {"sky", "y", "secret1", "secret1", "Starling", "Ada Varn"})
            game->link.send_line(line);
        ASSERT_TRUE(pump_until([&] { return game->playing && game->model.ships.controlled_ship(); }))
            << game->text;
        frame = new wxFrame(nullptr, wxID_ANY, "star map", wxPoint(0, 0), wxDefaultSize);
        frame->SetClientSize(width, height);
        frame->Show();
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
        game.reset();
        for (int i = 0; i < 20; i++) client_loop_step(2);
        server.stop();
        std::filesystem::remove_all(data_dir);
    }

    interstellar_scanner_display* make_display(bool follow, int pixels_per_ly) {
        auto* display = new interstellar_scanner_display(frame, "star map", game->model, game.get(), follow,
                                                         pixels_per_ly);
        display->set_position_and_size(0, 0, width, height);
        return display;
    }
    // Paints until every sector the view asked for has been requested and the answers stopped
    // coming (sectors past the map's edge never come), so the picture holds what the server knows.
    void settle(interstellar_scanner_display* display) {
        for (int round = 0; round < 100; round++) {
            display->drop_map_image();
            display->render();
            const int before = game->packets;
            for (int i = 0; i < 40; i++) {
                client_loop_step(5);
                wxTheApp->ProcessPendingEvents();
            }
            if (game->model.sectors.queued_count() == 0 && game->packets == before)
                break;
        }
        display->drop_map_image();
        display->render();
    }
    void shot(interstellar_scanner_display* display, const std::string& name) {
        const char* folder = std::getenv("QV_SHOTS");
        if (!folder)
            return;
        velk_bitmap canvas(display->render());
        velk_ansi_display* box = display->text_box();
        if (box->IsShown())
            canvas.DrawBitmapIgnoreAlpha(box->render(), box->GetPosition().x, box->GetPosition().y);
        velk_bitmap_to_image(canvas).SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    star_map_mouse pointer(int x, int y) {
        star_map_mouse m;
        m.x = x;
        m.y = y;
        return m;
    }

    static constexpr int width = 1600, height = 1000;
    std::filesystem::path data_dir;
    qvserver_process server;
    std::unique_ptr<model_client> game;
    wxFrame* frame = nullptr;
};

TEST_F(star_map_gui_test, right_click_sets_the_scouts_course_and_the_ship_moves_on_the_map) {
    // The scout waits in interstellar space next to home.
    qvclient_rpc::control_context_data scout;
    scout.set_ship_index(2);
    game->link.send_packet("control_change", scout);
    ASSERT_TRUE(pump_until([&] {
        const DisplayShip* ship = game->model.ships.controlled_ship();
        return ship && ship->ship_id == 2 && ship->location_type == 1;
    }));
    interstellar_scanner_display* display = make_display(true, 20);
    settle(display);
    const DisplayShip* ship = game->model.ships.controlled_ship();
    const double start_x = ship->interstellar_x, start_y = ship->interstellar_y;
    // The controlled ship is drawn at the display's centre, in white.
    EXPECT_EQ(display->render().get_color(width / 2, height / 2), velk_color(255, 255, 255));

    // Hover, then right-click three cells right and two up of the centre.
    display->mouse_event(pointer(width / 2 + 60, height / 2 - 40));
    EXPECT_TRUE(display->text_box()->IsShown());
    star_map_mouse right = pointer(width / 2 + 60, height / 2 - 40);
    right.right_press = true;
    display->mouse_event(right);
    ASSERT_FALSE(game->sent_names.empty());
    EXPECT_EQ(game->sent_names.back(), "set_interstellar_course");
    const double target_x = start_x - (width / 2 - (width / 2 + 60) + 1) / 20.0;
    const double target_y = start_y + (height / 2 - (height / 2 - 40) + 1) / 20.0;
    ASSERT_TRUE(pump_until(
        [&] {
            const DisplayShip* s = game->model.ships.controlled_ship();
            return std::abs(s->interstellar_x - target_x) < 1e-6 &&
                   std::abs(s->interstellar_y - target_y) < 1e-6;
        },
        30))
        << game->text;

    // Followed, the ship is still at the centre; the free map sees it where it went.
    EXPECT_EQ(display->render().get_color(width / 2, height / 2), velk_color(255, 255, 255));
    interstellar_scanner_display* free_map = make_display(false, 20);
    free_map->set_center(start_x, start_y, 1);
    const velk_bitmap& picture = free_map->render();
    EXPECT_EQ(picture.get_color(width / 2 + int(std::floor((target_x - start_x) * 20)),
                                height / 2 - int(std::floor((target_y - start_y) * 20))),
              velk_color(255, 255, 255));
    EXPECT_NE(picture.get_color(width / 2, height / 2), velk_color(255, 255, 255));
    shot(display, "star_map_course");
}

TEST_F(star_map_gui_test, the_free_map_at_every_scale) {
    interstellar_scanner_display* display = make_display(false, 20);
    // The reference universe's showcase of every kind of cell lies north-east of home.
    display->set_center(20.5, 15.5, 1);
    for (int scale : {1, 2, 4, 5, 8, 20, 60}) {
        display->set_pixels_per_ly(scale);
        settle(display);
        // The pointer over a star of the showcase's first row, for the text box.
        const int x = width / 2 + int((16.5 - 20.5) * scale), y = height / 2 - int((21.5 - 15.5) * scale);
        display->mouse_event(pointer(x, y));
        EXPECT_TRUE(display->text_box()->IsShown());
        display->render();
        shot(display, "star_map_" + std::to_string(scale));
    }
    EXPECT_GT(game->model.sectors.count(), 4);
}

}  // namespace
