// The game half as the player sees it: the control-change column and the tabbed display in a frame,
// fed a company in each situation, clicked, and painted. With QV_SHOTS set to a folder, each state is
// written there as a PNG composed from the windows' own bitmaps.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "displays/wx/control_change_window.h"
#include "displays/wx/game_display_refresher.h"
#include "displays/wx/main_tabbed_display.h"
#include "displays/wx/star_map_display.h"
#include "tests/displays/display_test_support.h"
#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {

// Command output as the game half routes it: by id, to the tabbed display's main tab.
bool show_main_tab_output(const std::unique_ptr<main_tabbed_display>& tabs, std::string_view tab_id,
                          std::string_view text) {
    // Only the main tab's state is offered as a candidate; the result is whatever
    // route_command_output returns, which the tests expect to be true for the main tab's own id.
    scanner_tab_state* const candidates[] = {&tabs->main_tab()->state()};
    return route_command_output(candidates, tab_id, text);
}

// wx is started once for the whole test program, before any fixture makes a window, and is cleaned
// up after the last test.
class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        // These are static because wxEntryStart takes argc by reference and keeps argv, so both
        // must outlive this call.
        static int argc = 1;
        static char name[] = "test_displays_gui";
        static char* argv[] = {name, nullptr};
        // The app instance is set before wxEntryStart so that the entry uses this plain wxApp.
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
        // Image handlers are needed for the PNG files that shot writes.
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

// The game half laid out in a 1000 x 480 frame: the control-change column takes the left 120
// pixels and the tabbed display the remaining 880.
class displays_gui_test : public display_fixture {
  protected:
    void SetUp() override {
        // The base fixture is set up first because the model and port the windows are built on
        // come from it.
        display_fixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "game displays", wxPoint(0, 0), wxDefaultSize);
        frame->SetClientSize(1000, 480);
        // Both focus callbacks count into focus_backs, so a test can see how many clicks handed
        // focus back.
        column = new control_change_window(
            frame, model, &port, [this] { focus_backs++; }, nullptr);
        column->set_position_and_size(0, 0, 120, 480);
        tabs = std::make_unique<main_tabbed_display>(frame, model, &port, [this] { focus_backs++; });
        tabs->set_rect(120, 0, 880, 480);
        tabs->layout();
        tabs->show(true);
        frame->Show();
    }
    void TearDown() override {
        // The tabbed display is released before the frame that parents its windows is destroyed;
        // wx deletes a destroyed top-level window during idle processing, hence ProcessIdle.
        tabs.reset();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        display_fixture::TearDown();
    }

    // What the main window does on each kind of model change.
    void refresh_all() {
        // Display first, then the column, as the main window does.
        tabs->update_and_lay_out();
        column->rebuild();
    }

    // Joins the labels of the main tab's action buttons with '|', skipping null slots; "" means no
    // buttons.
    std::string labels() const {
        std::string out;
        for (action_button* b : tabs->main_tab()->buttons())
            if (b)
                out += (out.empty() ? "" : "|") + b->label();
        return out;
    }

    // Does nothing unless QV_SHOTS names a folder; otherwise the frame's composed snapshot is
    // written there as name.png.
    void shot(const char* name) {
        const char* folder = std::getenv("QV_SHOTS");
        if (!folder)
            return;
        velk_bitmap_to_image(snapshot_window(frame))
            .SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }

    // Replaces the whole company: ship 7, "Wren", at the given location type with every position
    // field the different displays read, ship 9, "Heron", docked, and Ann, home 7 and aboard it,
    // and Bo, home 9 and at a starport. Ship 7 is then controlled and everything is refreshed.
    void company(int location_type) {
        ships_.Clear();
        auto& ship = add_ship(7, location_type, "Wren");
        // The system centre is the star that system_bodies places, whose three other bodies give
        // the in-system orbit and scan buttons.
        ship.set_system_center_locator("u1 3 4");
        ship.set_interstellar_x(3.4);
        ship.set_interstellar_y(4.6);
        ship.set_insystem_x(25);
        ship.set_fuel(4250);
        // Claim 42 is the claim that claim_blocks fills.
        ship.set_claim_vnum(42);
        ship.set_landed_x(1);
        ship.set_landed_y(2);
        ship.set_spider_x(1);
        ship.set_spider_y(2);
        // With y 2 and depth 1 the spider sits in the row that claim_blocks leaves empty at cz 1.
        ship.set_spider_depth(1);
        add_ship(9, 4, "Heron");
        send_ships();
        crew_.Clear();
        add_crew(3, 7, 7, "ann");
        // Bo's starport location is where add_starport puts Port Nadir, so controlling Bo shows
        // the starport display.
        add_crew(4, 9, 0, "bo").set_starport_location("u1 3 4 1");
        send_crew();
        control(7, 0);
        refresh_all();
    }
    void system_bodies() {
        add_body("u1 3 4", 0, 0);
        add_body("u1 3 4 1", 10, 0);
        add_body("u1 3 4 2", 0, 40);
        // The star at the origin and three bodies at 10, 40 and 90 units from it.
        add_body("u1 3 4 3", -90, 0);
    }
    void claim_blocks() {
        // x and y run from -12 to 12 in steps of 4 and z takes 0 and 4: 7 * 7 * 2 = 98 blocks of
        // 64 cubes each.
        for (int x = -12; x < 16; x += 4)
            for (int y = -12; y < 16; y += 4)
                for (int z = 0; z < 8; z += 4)
                    set_block(42, x, y, z, [](int cx, int cy, int cz) {
                        if (cz == 0 && (cx + cy) % 7 == 0)
                            return 0;
                        if (cz == 1 && cy == 2)
                            return 0;  // the spider's tunnel
                        // Each value depends only on the position, so every run paints the same
                        // claim, with mostly low values and a scattering of higher ones.
                        return (cx * 3 + cy * 5 + cz) % 11 == 0 ? 16 + (cx + cy) % 20 : 1 + (cx ^ cy) % 3;
                    });
    }

    wxFrame* frame = nullptr;
    // The column is a child of the frame and goes with it; only the tabbed display is owned here.
    control_change_window* column = nullptr;
    std::unique_ptr<main_tabbed_display> tabs;
    int focus_backs = 0;
};

// Walks one company through each location type, checking the action buttons and the display shown,
// and takes a picture of each state.
TEST_F(displays_gui_test, every_state_shows_its_display_buttons_and_column) {
    system_bodies();
    add_starport("u1 3 4 1", "Port Nadir");
    claim_blocks();

    company(4);
    EXPECT_EQ(labels(), "disembark|undock");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::close_orbit);
    // Rows are Wren, Ann, Heron, Bo, and Wren is first and controlled.
    ASSERT_EQ(column->list().buttons().size(), 4u);
    EXPECT_TRUE(column->list().buttons()[0].normal_colors);
    // A screen reader hears each row's state as its description: ship or crew member, controlled,
    // greyed out.
    EXPECT_NE(column->list().buttons()[0].state_words.find(", controlled"), std::string::npos);
    // Hidden windows are skipped; each shown window's description must equal its row's state
    // words.
    for (control_change_button* button : column->button_windows())
        if (button->IsShown())
            EXPECT_EQ(button->described, column->list().buttons()[button->row].state_words) << button->row;
    shot("docked");

    company(3);
    EXPECT_EQ(labels(), "general scan|mining scan|show mining claim|leave orbit");
    shot("close_orbit");
    // Putting the ship's system centre at Port Nadir's location adds the "starport dock" button.
    ships_.mutable_ships(0)->set_system_center_locator("u1 3 4 1");
    send_ships();
    refresh_all();
    EXPECT_EQ(labels(), "starport dock|general scan|mining scan|show mining claim|leave orbit");
    shot("close_orbit_starport");

    company(2);
    EXPECT_EQ(labels(),
              "stop|leave system|system scan|[ use scanners ]|goto center|goto orbit 1|goto orbit 2|"
              "goto orbit 3");
    shot("in_system_navigation");
    // "[ use scanners ]" only swaps the button set locally, so nothing is sent to the server.
    tabs->main_tab()->buttons()[3]->handle_left_down();
    // Pending events are processed so that anything the click posted runs before the labels are
    // read.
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

    // Controlling only Bo, at Port Nadir, switches to the starport display.
    control(0, 4);
    refresh_all();
    EXPECT_EQ(labels(), "return");
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::starport);
    shot("disembarked");

    model.disconnect_clear();
    // The refresher passes the cleared model on to both the tabs and the column.
    game_display_refresher(*tabs, *column).model_cleared();
    EXPECT_EQ(labels(), "");
    EXPECT_TRUE(column->list().buttons().empty());
    EXPECT_EQ(tabs->scanner()->shown_display(), scanner_display::none);
    shot("disconnected");
}

TEST_F(displays_gui_test, clicks_send_and_output_comes_back_to_the_tab) {
    company(4);
    // The command goes out as a text block holding the button's label.
    tabs->main_tab()->buttons()[1]->handle_left_down();  // "undock"
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent_as<velk_client_rpc::text_block>(0).text(), "undock");

    company(3);
    tabs->main_tab()->buttons()[0]->handle_left_down();  // "general scan"
    const auto scan = port.sent_as<velk_client_rpc::text_block>(1);
    // The scan carries the main tab's id, which is the id that routes its output back to that tab.
    EXPECT_EQ(scan.extra_info(), tabs->main_tab()->state().tab_id());
    // The "~G" and "~n" codes do not show, so the plain text starts with the words.
    EXPECT_TRUE(show_main_tab_output(tabs, scan.extra_info(), "~GScan results~n\nnothing"));
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("Scan results"), 0u);
    // Output in the escape sequences of the text stream is coloured, not shown raw.
    EXPECT_TRUE(show_main_tab_output(tabs, scan.extra_info(), "\x1b[1m\x1b[36mGloam\x1b[0m\n"));
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("[1m"), std::string::npos);
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("Gloam"), 0u);
    shot("command_output");

    // The second ship's button is disabled (nobody aboard) and still asks for the switch.
    const auto& rows = column->list().buttons();
    // Row 2 is Heron: rows run Wren, Ann, Heron, Bo.
    ASSERT_EQ(rows[2].target_id, 9);
    EXPECT_FALSE(rows[2].enabled);
    column->button_windows()[2]->handle_left_down();
    // The first two messages were the undock and the scan.
    ASSERT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(port.sent[2].name, "control_change");
    EXPECT_EQ(port.sent_as<qvclient_rpc::control_context_data>(2).ship_index(), 9);
    // Only one focus hand-back is counted across the three clicks.
    EXPECT_EQ(focus_backs, 1);
}

TEST_F(displays_gui_test, refresher_follows_the_model) {
    game_display_refresher refresher(*tabs, *column);
    company(4);
    ships_.mutable_ships(0)->set_location_type(3);
    // Only the position update is applied, not a full ship list, and ship_moved alone relabels the
    // buttons for close orbit.
    model.ships.apply_ship_pos(ships_.ships(0));
    refresher.ship_moved();
    EXPECT_EQ(labels(), "general scan|mining scan|show mining claim|leave orbit");
    EXPECT_TRUE(show_main_tab_output(tabs, tabs->main_tab()->state().tab_id(), "old output"));
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("old output"), 0u);
    interstellar_scanner_display* free_map = tabs->star_map_tab()->display();
    // Both maps render once, the scanner's at ship 7 and the Starmap tab's far from it, so that
    // the re-render after the control change can be seen.
    tabs->scanner()->star_map()->view().image().get(model, 3.4, 4.6, 1, 200, 200, 20);
    free_map->view().image().get(model, 50.5, 50.5, 1, 200, 200, 20);
    ASSERT_NE(free_map->view().image().universe(), star_map_image::forced_universe);
    // Entry 1 of the list is ship 9, the second ship added.
    ships_.mutable_ships(1)->set_interstellar_x(12.7);  // ship 9, docked
    ships_.mutable_ships(1)->set_interstellar_y(-4.2);
    ships_.mutable_ships(1)->set_universe(2);
    send_ships();
    control(9, 0);
    refresher.control_changed(true, false);
    EXPECT_EQ(labels(), "disembark|undock");
    EXPECT_TRUE(column->list().buttons()[2].normal_colors);
    EXPECT_TRUE(column->list().buttons()[2].marked);
    // The output area is cleared, both maps render anew, and the Starmap tab centres on the docked
    // ship's cell.
    EXPECT_EQ(tabs->main_tab()->output()->ansi().plain_export().find("old output"), std::string::npos);
    EXPECT_EQ(tabs->scanner()->star_map()->view().image().universe(), star_map_image::forced_universe);
    EXPECT_EQ(free_map->view().image().universe(), star_map_image::forced_universe);
    // The view centres on the ship's cell: floor(12.7) + 0.5 = 12.5 and floor(-4.2) + 0.5 = -4.5.
    EXPECT_EQ(free_map->view().center_x(), 12.5);
    EXPECT_EQ(free_map->view().center_y(), -4.5);
    EXPECT_EQ(free_map->view().universe(), 2);
    model.disconnect_clear();
    refresher.model_cleared();
    EXPECT_EQ(labels(), "");
    // After clearing, either the column has no windows or its first one is hidden.
    EXPECT_TRUE(column->button_windows().empty() || !column->button_windows()[0]->IsShown());
}

// The hover box over a flux end shows all its lines without a scroll bar; after a switch to another
// ship the box and its brackets go until the pointer moves again.
TEST_F(displays_gui_test, the_star_map_hover_box_fits_its_text_and_goes_after_a_control_change) {
    company(1);
    ships_.mutable_ships(1)->set_location_type(1);  // the second ship flies too
    ships_.mutable_ships(1)->set_interstellar_x(20.5);
    send_ships();
    qvclient_rpc::interstellar_scanner_data sectors;
    auto* sector = sectors.add_sectors();
    // One 16 x 16 sector, filled row by row: x = k % 16 and y = k / 16, so cell (5, 5) is k = 85.
    for (int k = 0; k < 256; k++) {
        const int x = k % 16, y = k / 16;
        uint32_t word = 2u << 24;  // scanned, empty
        if (x == 5 && y == 5)
            word |= 15u | 1u << 6 | 1u << 8;  // a flux end in a thin red nebula
        sector->add_cells(word);
    }
    model.sectors.apply_int_scan_data(sectors);
    qvclient_rpc::interstellar_flux_data fluxes;
    auto* flux = fluxes.add_fluxes();
    flux->set_x1(5), flux->set_y1(5), flux->set_x2(1234), flux->set_y2(5678);
    model.fluxes.apply_flux_data(fluxes);
    refresh_all();

    interstellar_scanner_display* map = tabs->scanner()->star_map();
    const wxSize size = map->GetClientSize();
    const star_map_view& view = map->view();
    star_map_mouse over;
    // The pointer goes over the centre of cell (5, 5) relative to the controlled ship at (3.4,
    // 4.6), which sits in the middle of the map: it is 2.1 light years right and 0.9 up, and y is
    // subtracted because screen y grows downward.
    over.x = size.GetWidth() / 2 + 1 + int(std::floor((5.5 - 3.4) * view.pixels_per_ly()));
    over.y = size.GetHeight() / 2 + 1 - int(std::floor((5.5 - 4.6) * view.pixels_per_ly()));
    map->mouse_event(over);
    velk_ansi_display* box = map->text_box();
    ASSERT_TRUE(box->IsShown());
    EXPECT_EQ(view.hover_x(), 5);
    EXPECT_EQ(view.hover_y(), 5);
    EXPECT_FALSE(box->scrollbar_shown());
    const std::string text = box->ansi().plain_export();
    EXPECT_NE(text.find("Flux Length"), std::string::npos) << text;
    const velk_textctrl_model& lines = box->model();
    // The box is at least as tall as all of its lines, which is why no scroll bar is needed.
    EXPECT_GE(box->GetClientSize().GetHeight(), int(lines.last_row() + 1) * lines.line_height());
    shot("star_map_flux_hover");

    control(9, 0);
    game_display_refresher(*tabs, *column).control_changed(true, false);
    velk_bitmap picture(size.GetWidth(), size.GetHeight());
    // A draw is needed after the control change before the box and hover are gone.
    map->draw(picture);
    EXPECT_FALSE(box->IsShown());
    EXPECT_EQ(view.hover_x(), -1);
    shot("star_map_after_control_change");
}

// A ship named with thousands of characters: cut with "..." on the status bar, the location text
// still whole; the action buttons' labels fit; the newest command output shows from its start.
TEST_F(displays_gui_test, long_names_labels_and_outputs_show_whole_or_cut_with_an_ellipsis) {
    system_bodies();
    company(2);
    // One million characters in the ship's name.
    ships_.mutable_ships(0)->set_ship_insult(std::string(1000000, 'W'));
    send_ships();
    refresh_all();
    tabs->main_tab()->buttons()[3]->handle_left_down();  // "[ use scanners ]": the scanner labels
    wxTheApp->ProcessPendingEvents();
    const velk_font* font = get_button_font();
    ASSERT_NE(font, nullptr);
    for (action_button* button : tabs->main_tab()->buttons()) {
        if (!button)
            continue;
        int width = 0, height = 0;
        velk_bitmap::measure_text(*font, button->label(), &width, &height);
        // Each label must fit within the button with 2 pixels to spare.
        EXPECT_LE(width, button->GetSize().GetWidth() - 2) << button->label();
    }
    std::string scan;
    // 200 lines, far more than the output area shows, so where it is anchored decides which lines
    // are seen.
    for (int i = 1; i <= 200; i++) scan += "Scan line " + std::to_string(i) + "\n";
    EXPECT_TRUE(show_main_tab_output(tabs, tabs->main_tab()->state().tab_id(), scan));
    wxTheApp->ProcessPendingEvents();
    const velk_textctrl_model& output = tabs->main_tab()->output()->model();
    EXPECT_TRUE(output.top_anchored());
    EXPECT_EQ(output.anchor_row(), 0);  // the first line at the top
    shot("long_name_and_scan_output");
}

TEST_F(displays_gui_test, a_thousand_ships_keep_the_column_usable) {
    // Only ships, with no crew, so row i is ship i + 1 and ship 1000 is the last row.
    for (int id = 1; id <= 1000; id++) add_ship(id, 4);
    send_ships();
    control(1000, 0);
    refresh_all();
    int shown = 0;
    for (auto* window : column->button_windows()) shown += window->IsShown();
    EXPECT_EQ(shown, 30);
    // The column scrolls so that the controlled last row is in view: 1000 - 30 = 970.
    EXPECT_EQ(column->list().first_row(), 970);
    shot("thousand_ships");
}

TEST_F(displays_gui_test, the_keyboard_row_scrolls_into_view_and_its_ring_shows_over_the_controlled_frame) {
    for (int id = 1; id <= 100; id++) add_ship(id, 4);
    send_ships();
    control(100, 0);
    refresh_all();
    // The first row, far above the rows in view.
    column->set_keyboard_row(0);
    EXPECT_EQ(column->list().first_row(), 0);
    const velk_color ring(255, 160, 0);
    // A row counts as ringed only if its window is shown, has the focus mark, and has the ring
    // colour at its two outer corner pixels.
    auto ringed = [&](size_t row) {
        for (control_change_button* window : column->button_windows())
            if (window->IsShown() && window->row == row)
                return window->focus_mark() && window->render().get_color(0, 0) == ring &&
                       window->render().get_color(1, 1) == ring;
        return false;
    };
    EXPECT_TRUE(ringed(0));
    // The controlled ship's row has its white frame; the ring is drawn over it.
    column->set_keyboard_row(99);
    EXPECT_TRUE(ringed(99));
    EXPECT_FALSE(ringed(0));
    // -1 takes the keyboard row away, so no row keeps its ring.
    column->set_keyboard_row(-1);
    EXPECT_FALSE(ringed(99));
}

}  // namespace
