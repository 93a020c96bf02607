// The game half as the player sees it: the control-change column and the tabbed display in a frame,
// fed a company in each situation, clicked, and painted. With QV_SHOTS set to a folder, each state is
// written there as a PNG composed from the windows' own bitmaps.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "displays/wx/control_change_window.h"
#include "displays/wx/game_display_refresher.h"
#include "displays/wx/main_tabbed_display.h"
#include "tests/displays/display_test_support.h"
#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {

class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_displays_gui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

class displays_gui_test : public display_fixture {
  protected:
    void SetUp() override {
        display_fixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "game displays", wxPoint(0, 0), wxDefaultSize);
        frame->SetClientSize(1000, 480);
        column = new control_change_window(frame, model, &port, [this] { focus_backs++; }, nullptr);
        column->set_position_and_size(0, 0, 120, 480);
        tabs = std::make_unique<main_tabbed_display>(frame, model, &port, [this] { focus_backs++; });
        tabs->set_rect(120, 0, 880, 480);
        tabs->layout();
        tabs->show(true);
        frame->Show();
    }
    void TearDown() override {
        tabs.reset();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        display_fixture::TearDown();
    }

    // What the main window does on each kind of model change.
    void refresh_all() {
        tabs->update_and_lay_out();
        column->rebuild();
    }

    std::string labels() const {
        std::string out;
        for (action_button* b : tabs->main_tab()->buttons())
            if (b)
                out += (out.empty() ? "" : "|") + b->label();
        return out;
    }

    void shot(const char* name) {
        const char* folder = std::getenv("QV_SHOTS");
        if (!folder)
            return;
        velk_bitmap_to_image(snapshot_window(frame)).SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }

    void company(int location_type) {
        ships_.Clear();
        auto& ship = add_ship(7, location_type, "Wren");
        ship.set_system_center_locator("u1 3 4");
        ship.set_interstellar_x(3.4);
        ship.set_interstellar_y(4.6);
        ship.set_insystem_x(25);
        ship.set_fuel(4250);
        ship.set_claim_vnum(42);
        ship.set_landed_x(1);
        ship.set_landed_y(2);
        ship.set_spider_x(1);
        ship.set_spider_y(2);
        ship.set_spider_depth(1);
        add_ship(9, 4, "Heron");
        send_ships();
        crew_.Clear();
        add_crew(3, 7, 7, "ann");
        add_crew(4, 9, 0, "bo").set_starport_location("u1 3 4 1");
        send_crew();
        control(7, 0);
        refresh_all();
    }
    void system_bodies() {
        add_body("u1 3 4", 0, 0);
        add_body("u1 3 4 1", 10, 0);
        add_body("u1 3 4 2", 0, 40);
        add_body("u1 3 4 3", -90, 0);
    }
    void claim_blocks() {
        for (int x = -12; x < 16; x += 4)
            for (int y = -12; y < 16; y += 4)
                for (int z = 0; z < 8; z += 4)
                    set_block(42, x, y, z, [](int cx, int cy, int cz) {
                        if (cz == 0 && (cx + cy) % 7 == 0)
                            return 0;
                        if (cz == 1 && cy == 2)
                            return 0;  // the spider's tunnel
                        return (cx * 3 + cy * 5 + cz) % 11 == 0 ? 16 + (cx + cy) % 20 : 1 + (cx ^ cy) % 3;
                    });
    }

    wxFrame* frame = nullptr;
    control_change_window* column = nullptr;
    std::unique_ptr<main_tabbed_display> tabs;
    int focus_backs = 0;
};

TEST_F(displays_gui_test, every_state_shows_its_display_buttons_and_column) {
    system_bodies();
    add_starport("u1 3 4 1", "Port Nadir");
    claim_blocks();

    company(4);
    EXPECT_EQ(labels(), "disembark|undock");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::close_orbit);
    ASSERT_EQ(column->list().buttons().size(), 4u);
    EXPECT_TRUE(column->list().buttons()[0].normal_colors);
    shot("docked");

    company(3);
    EXPECT_EQ(labels(), "general scan|mining scan|show mining claim|leave orbit");
    shot("close_orbit");
    ships_.mutable_ships(0)->set_system_center_locator("u1 3 4 1");
    send_ships();
    refresh_all();
    EXPECT_EQ(labels(), "starport dock|general scan|mining scan|show mining claim|leave orbit");
    shot("close_orbit_starport");

    company(2);
    EXPECT_EQ(labels(), "stop|leave system|system scan|[ use scanners ]|goto center|goto orbit 1|goto orbit 2|"
                        "goto orbit 3");
    shot("in_system_navigation");
    tabs->main_tab()->buttons()[3]->handle_left_down();
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(labels(), "stop|leave system|system scan|[ use navigation ]|scan center|scan 1|scan 2|scan 3");
    shot("in_system_scanners");

    company(1);
    EXPECT_EQ(labels(), "");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::interstellar);
    shot("interstellar");

    company(5);
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::landed_surface);
    shot("landed");

    company(6);
    EXPECT_EQ(labels(), "return");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::mining_spider);
    shot("mining");

    control(0, 4);
    refresh_all();
    EXPECT_EQ(labels(), "return");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::starport);
    shot("disembarked");

    model.disconnect_clear();
    game_display_refresher(*tabs, *column).model_cleared();
    EXPECT_EQ(labels(), "");
    EXPECT_TRUE(column->list().buttons().empty());
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::none);
    shot("disconnected");
}

TEST_F(displays_gui_test, clicks_send_and_output_comes_back_to_the_tab) {
    company(4);
    tabs->main_tab()->buttons()[1]->handle_left_down();  // "undock"
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent_as<velk_client_rpc::text_block>(0).text(), "undock");

    company(3);
    tabs->main_tab()->buttons()[0]->handle_left_down();  // "general scan"
    const auto scan = port.sent_as<velk_client_rpc::text_block>(1);
    EXPECT_EQ(scan.extra_info(), tabs->main_tab()->state().tab_id());
    EXPECT_TRUE(scanner_tab_state::notify_of_rx_command_output(scan.extra_info(), "~GScan results~n\nnothing"));
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("Scan results"), 0u);
    // Output in the escape sequences of the text stream is coloured, not shown raw.
    EXPECT_TRUE(scanner_tab_state::notify_of_rx_command_output(scan.extra_info(), "\x1b[1m\x1b[36mGloam\x1b[0m\n"));
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("[1m"), std::string::npos);
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("Gloam"), 0u);
    shot("command_output");

    // The second ship's button is disabled (nobody aboard) and still asks for the switch.
    const auto& rows = column->list().buttons();
    ASSERT_EQ(rows[2].target_id, 9);
    EXPECT_FALSE(rows[2].enabled);
    column->button_windows()[2]->handle_left_down();
    ASSERT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(port.sent[2].name, "control_change");
    EXPECT_EQ(port.sent_as<qvclient_rpc::control_context_data>(2).ship_index(), 9);
    EXPECT_EQ(focus_backs, 1);
}

TEST_F(displays_gui_test, refresher_follows_the_model) {
    game_display_refresher refresher(*tabs, *column);
    company(4);
    ships_.mutable_ships(0)->set_location_type(3);
    model.ships.apply_ship_pos(ships_.ships(0));
    refresher.ship_moved();
    EXPECT_EQ(labels(), "general scan|mining scan|show mining claim|leave orbit");
    EXPECT_TRUE(scanner_tab_state::notify_of_rx_command_output(tabs->main_tab()->state().tab_id(), "old output"));
    control(9, 0);
    refresher.control_changed(true, false);
    EXPECT_EQ(labels(), "disembark|undock");
    EXPECT_TRUE(column->list().buttons()[2].normal_colors);
    model.disconnect_clear();
    refresher.model_cleared();
    EXPECT_EQ(labels(), "");
    EXPECT_TRUE(column->button_windows().empty() || !column->button_windows()[0]->IsShown());
}

TEST_F(displays_gui_test, a_thousand_ships_keep_the_column_usable) {
    for (int id = 1; id <= 1000; id++) add_ship(id, 4);
    send_ships();
    control(1000, 0);
    refresh_all();
    int shown = 0;
    for (auto* window : column->button_windows()) shown += window->IsShown();
    EXPECT_EQ(shown, 30);
    EXPECT_EQ(column->list().first_row(), 970);
    shot("thousand_ships");
}

}  // namespace
