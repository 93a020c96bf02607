// The app GUI end to end: the game half - actions, landing, the in-system view, client commands.
#include "tests/app/app_gui_fixture.h"

std::string action_labels() {
    std::string out;
    for (action_button* button : mw()->scanner_tabs()->main_tab()->buttons())
        if (button)
            out += (out.empty() ? "" : "|") + button->label();
    return out;
}

bool press_action(const std::string& label) {
    for (action_button* button : mw()->scanner_tabs()->main_tab()->buttons())
        if (button && button->label() == label) {
            button->handle_left_down();
            button->handle_left_up();
            return true;
        }
    return false;
}

// With QV_SHOTS set to a folder: the main window as composed from its owner-drawn children.
void shot(const char* name) {
    const char* folder = std::getenv("QV_SHOTS");
    if (!folder)
        return;
    wxImage::AddHandler(new wxPNGHandler);
    velk_bitmap_to_image(snapshot_window(mw()))
        .SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// The row of the control-change column for a ship or a crew member, or -1.
int column_row(bool is_ship, int id) {
    const auto& rows = mw()->control_column()->list().buttons();
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].is_ship == is_ship && rows[i].target_id == id)
            return int(i);
    return -1;
}

void press_column_row(int row) {
    for (control_change_button* button : mw()->control_column()->button_windows())
        if (button->IsShown() && int(button->row) == row)
            button->handle_left_down();
}

TEST(client_gui, game_half_follows_the_company) {
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    game_model& model = mw()->core().game().model();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship_id() != 0; }));
    const int ship = model.ships.controlled_ship_id();
    ASSERT_GE(column_row(true, ship), 0);
    EXPECT_TRUE(mw()->control_column()->list().buttons()[size_t(column_row(true, ship))].normal_colors);
    ASSERT_TRUE(pump_until([] { return action_labels() == "disembark|undock"; })) << action_labels();
    EXPECT_EQ(mw()->scanner_area()->shown_display(), scanner_display::close_orbit);
    shot("client_docked");

    ASSERT_TRUE(press_action("undock"));
    ASSERT_TRUE(pump_until([] { return action_labels().find("general scan") != std::string::npos; }))
        << action_labels();
    ASSERT_TRUE(press_action("general scan"));
    ASSERT_TRUE(pump_until([tab] { return !tab->output()->ansi().plain_export().empty(); }));
    pump(20);
    shot("client_close_orbit_scan");

    // A crew member on a starport: the click switches control to them, and back to the ship.
    int crew = 0;
    model.crew.for_each([&](personnel_entry_base* member) {
        if (crew == 0 && member->aboard_ship_id == 0)
            crew = member->crewmember_id;
    });
    if (crew != 0) {
        press_column_row(column_row(false, crew));
        ASSERT_TRUE(pump_until([&] { return model.crew.controlled_crew_id() == crew; }));
        EXPECT_EQ(mw()->scanner_area()->shown_display(), scanner_display::starport);
        EXPECT_EQ(action_labels(), "return");
        pump(20);
        shot("client_disembarked");
    }
    press_column_row(column_row(true, ship));
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship_id() == ship; }));
    EXPECT_NE(action_labels().find("general scan"), std::string::npos);
}

// A script's status line with a gauge is drawn under the game's status lines (the bar grows a row and
// the displays move down), and the bar tells a screen reader the same words as Ctrl+Shift+L.
TEST(client_gui, a_scripts_status_line_and_gauge_join_the_status_bar) {
    main_scanner_window* scanner = mw()->scanner_area();
    main_scanner_status_bar* bar = scanner->status_bar();
    const int height_before = bar->GetSize().GetHeight();
    type("//lua qv.status('cargo', 'Cargo hold', {value = 3, max = 12})");
    ASSERT_TRUE(pump_until([&] { return bar->extra_lines().size() == 1; }));
    EXPECT_GT(bar->GetSize().GetHeight(), height_before);
    EXPECT_EQ(bar->accessible_name(), "Status");
    EXPECT_NE(mw()->core().game_speech_output().status_words().find("Cargo hold, 3 of 12"), std::string::npos);
    const velk_bitmap& drawn = bar->render();
    bool green = false;
    for (int x = drawn.width() / 2; x < drawn.width() && !green; x++)
        green = drawn.get_color(x, drawn.height() - 5).green > 100 && drawn.get_color(x, drawn.height() - 5).red == 0;
    EXPECT_TRUE(green) << "the gauge's filled part is drawn on the last row";
    type("//lua qv.status('cargo')");
    ASSERT_TRUE(pump_until([&] { return bar->extra_lines().empty(); }));
    EXPECT_EQ(bar->GetSize().GetHeight(), height_before);
}

// Landing on the claim under the ship and sending the spider down: the landed surface, then the
// mining view, each filling with cubes the client asks the server for as it paints.
TEST(client_gui, lands_and_deploys_the_spider) {
    game_model& model = mw()->core().game().model();
    main_scanner_window* scanner = mw()->scanner_area();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship() != nullptr; }));
    if (model.ships.controlled_ship()->location_type == SHIP_DOCKED) {
        ASSERT_TRUE(press_action("undock"));
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    }
    const long long blocks_before = model.mining.block_count();
    type("land");
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::landed_surface; }));
    EXPECT_EQ(action_labels(), "deploy spider|general scan|mining scan|show mining claim|launch");
    const int claim = model.ships.controlled_ship()->claim_vnum;
    ASSERT_NE(claim, 0);
    auto cubes_arrive = [&](long long above) {
        return pump_until([&] {
            scanner->display(scanner->shown_display())->render();
            return model.mining.block_count() > above;
        });
    };
    ASSERT_TRUE(cubes_arrive(blocks_before)) << "no mining blocks for claim " << claim;
    pump(20);
    shot("client_landed");

    const long long landed_blocks = model.mining.block_count();
    ASSERT_TRUE(press_action("deploy spider"));
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::mining_spider; }));
    EXPECT_EQ(action_labels(), "return");
    // Digging below the eight layers the landed view looked at: the spider's slice asks for more.
    const int depth = model.ships.controlled_ship()->spider_depth;
    for (int i = depth; i < 9; i++) type("down");
    ASSERT_TRUE(
        pump_until([&] { return model.ships.controlled_ship()->spider_depth == std::max(depth, 9); }));
    EXPECT_TRUE(cubes_arrive(landed_blocks));
    // Each move digs the cube out; the server sends its block again and the tunnel shows.
    for (const char* step : {"e", "e", "se", "s", "s"}) type(step);
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->spider_y == 16 - 3; }));
    pump(20);
    const mining_surface_cache* cache = model.mining.find(claim);
    ASSERT_NE(cache, nullptr);
    const mining_block* tunnel = cache->find_block(16, 12, 8);
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->cubes[(19 - 16) * 16 + (13 - 12) * 4 + (9 - 8)], 0) << "the spider's cube is dug out";
    shot("client_mining");

    ASSERT_TRUE(press_action("return"));
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::landed_surface; }));
    ASSERT_TRUE(press_action("launch"));
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    EXPECT_EQ(scanner->shown_display(), scanner_display::close_orbit);
}

// In-system travel: the close-orbit view shows the system from above; a click on a body scans it
// ("scan N" carrying the tab id, its output lands in the tab), a right click flies to a body.
TEST(client_gui, insystem_view_click_scans_the_body_and_right_click_flies_there) {
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    game_model& model = mw()->core().game().model();
    close_orbit_display* view = mw()->scanner_area()->close_orbit();
    if (view == nullptr)
        GTEST_SKIP() << "no OpenGL on this display";
    EXPECT_EQ(view->command_context(), "tab0");
    ASSERT_NE(model.ships.controlled_ship(), nullptr);
    const int ship_id = model.ships.controlled_ship_id();
    if (model.ships.controlled_ship()->location_type != SHIP_INSYSTEM) {
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type >= SHIP_INSYSTEM; }));
        if (model.ships.controlled_ship()->location_type == SHIP_DOCKED)
            type("undock");
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
        type("course leave");
    }
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_INSYSTEM; }));
    ASSERT_TRUE(
        pump_until([&] { return mw()->scanner_area()->shown_display() == scanner_display::close_orbit; }));
    ASSERT_TRUE(pump_until([&] { return view->IsShownOnScreen(); }));
    pump(20);
    shot("client_insystem");

    // The pixel that looks at the first child of the centre body if it is in view, else the centre.
    const DisplayShip& ship = *model.ships.controlled_ship();
    const Body* centre = model.bodies.find(ship.system_center_locator.c_str());
    ASSERT_NE(centre, nullptr);
    const wxSize size = view->GetClientSize();
    const double e = 2 * std::tan(5.71 / 57.29577951308232) *
                     insystem_camera_height(*centre, ship.insystem_x, ship.insystem_y);
    const Body* target = centre;
    int n = 0;
    auto pixel_of = [&](const Body* body) {
        return wxPoint(int(std::lround(size.x / 2.0 + 1 + (body->pos_x - centre->pos_x) * size.y / e)),
                       int(std::lround(size.y / 2.0 + 1 - (body->pos_y - centre->pos_y) * size.y / e)));
    };
    if (const Body* child = centre->first_child) {
        const wxPoint at = pixel_of(child);
        if (at.x > 10 && at.y > 10 && at.x < size.x - 10 && at.y < size.y - 10 &&
            pick_body(*centre, ship, at.x, at.y, size.x, size.y) == child) {
            target = child;
            n = 1;
        }
    }
    const wxPoint at = pixel_of(target);
    ASSERT_EQ(pick_body(*centre, ship, at.x, at.y, size.x, size.y), target);
    tab->clear_output();
    wxUIActionSimulator player;
    player.MouseMove(view->ClientToScreen(at));
    pump(10);
    player.MouseClick(wxMOUSE_BTN_LEFT);
    const std::string expected = std::to_string(n) + ": ";
    const std::string where = "[" + target->location.text() + "]";
    ASSERT_TRUE(pump_until([&] {
        const std::string out = tab->output()->ansi().plain_export();
        return out.find(expected) != std::string::npos && out.find(where) != std::string::npos;
    })) << tab->output()->ansi().plain_export();
    EXPECT_EQ(view->last_hovered(), target);
    pump(10);
    shot("client_insystem_scanned");

    // Right click on the centre body: the course to it; the ship arrives in close orbit of it, where
    // it started.
    const std::string home = centre->location.text();
    player.MouseMove(view->ClientToScreen(pixel_of(centre)));
    pump(10);
    player.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until(
        [&] {
            const DisplayShip* now = model.ships.find(ship_id);
            return now && now->location_type == SHIP_CLOSE_ORBIT && now->system_center_locator == home;
        },
        std::chrono::seconds(60)));
    player.MouseMove(wxPoint(0, 0));
    pump(5);
}

TEST(client_gui, client_commands) {
    struct case_t {
        const char* line;
        const char* expected;
    } cases[] = {
        {"//commands", "ZClient Control Commands"},
        {"//history", " - score"},
        {"//lag", "latency"},
        {"//debuglevel 2", "Debug level changed from 1 to 2."},
        {"//debuglevel 1", "Debug level changed from 2 to 1."},
        {"//echo still here", "\nstill here"},
    };
    for (const auto& c : cases) {
        size_t mark = display().size();
        type(c.line);
        EXPECT_TRUE(wait_for(c.expected, mark)) << c.line << ":\n" << display_since(mark);
    }
}
