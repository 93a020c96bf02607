// The app GUI end to end by keyboard only: F6 round every region, an action button and a
// control-change entry pressed with Enter, the review keys over the game text, and a course set on
// the star map with the arrows and Enter, each checked by what the server answered.
#include "app/keyboard_reach.h"
#include "app/main_window_keys.h"
#include "displays/wx/main_scanner_window.h"
#include "displays/wx/star_map_display.h"
#include "tests/app/app_gui_fixture.h"

namespace {

velk_command_line_input* editor() {
    return dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
}

void press_key(int code, bool shift = false, bool alt = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_shiftDown = shift;
    event.m_altDown = alt;
    editor()->handle_key_down(event);
    pump(2);
}

keyboard_reach& reach() {
    return mw()->keys().reach();
}

// F6 until the keyboard is in `region`; false when a whole round did not reach it.
bool f6_to(focus_region region) {
    for (int i = 0; i < int(focus_cycle::region_count) + 1; ++i) {
        if (reach().region() == region)
            return true;
        press_key(WXK_F6);
    }
    return reach().region() == region;
}

// Right arrow until the focused item's label is `label` (the port's own labels, as spoken).
bool arrow_to(focus_region region, const std::function<bool()>& reached) {
    for (int i = 0; i < 64; ++i) {
        if (reached())
            return true;
        press_key(WXK_RIGHT);
    }
    return false;
}

std::vector<action_button*> marked_action_buttons() {
    std::vector<action_button*> marked;
    for (action_button* button : mw()->scanner_tabs()->main_tab()->buttons())
        if (button && button->focus_mark())
            marked.push_back(button);
    return marked;
}

// With QV_SHOTS set to a folder: the main window as composed from its owner-drawn children.
void keys_shot(const char* name) {
    const char* folder = std::getenv("QV_SHOTS");
    if (!folder)
        return;
    wxImage::AddHandler(new wxPNGHandler);
    velk_bitmap_to_image(snapshot_window(mw()))
        .SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

}  // namespace

TEST(client_gui, the_review_keys_read_the_game_text_and_outline_the_line) {
    ASSERT_EQ(reach().region(), focus_region::input_line);
    velk_textctrl_model& text = mw()->text().main_display_control()->model();
    type("//echo review first");
    type("//echo review second");
    ASSERT_TRUE(wait_for("review second"));
    // F6 into the game text: while the review follows the newest line, a screen reader's caret
    // stands at its end, as a terminal's does after output, so that the reader reads each new line.
    accessible_text& reader = mw()->text().main_display_control()->reader_text();
    press_key(WXK_F6);
    ASSERT_EQ(reach().region(), focus_region::scrollback);
    reader.sync(nullptr);
    EXPECT_EQ(reader.caret_offset(), reader.character_count());
    press_key(WXK_ESCAPE);
    // Back up from the newest line to the "review first" line.
    press_key(WXK_END, false, true);
    ASSERT_TRUE(text.review_outline_active());
    for (int i = 0; i < 20 && reach().review().current_line() != "review first"; ++i)
        press_key(WXK_UP, false, true);
    ASSERT_EQ(reach().review().current_line(), "review first");
    reader.sync(nullptr);
    EXPECT_LT(reader.caret_offset(), reader.character_count());  // moved: it stays on the review's place
    int64_t first = -1, last = -1;
    ASSERT_TRUE(text.review_outline_rows(&first, &last));
    EXPECT_TRUE(text.row_in_view(first));
    keys_shot("keys_review_outline");
    // Text goes on arriving: the cursor stays on its line.
    type("//echo review third");
    ASSERT_TRUE(wait_for("review third"));
    EXPECT_EQ(reach().review().current_line(), "review first");
    EXPECT_EQ(reach().review().where_am_i().rfind("Line ", 0), 0u);
    // Alt+Insert: the line into the input line, which keeps the keyboard.
    press_key(WXK_INSERT, false, true);
    EXPECT_EQ(editor()->line_text(), "review first");
    EXPECT_FALSE(text.review_outline_active());
    editor()->clear_line();

    // Help / Keyboard Shortcuts lists the keys.
    const size_t mark = display().size();
    mw()->run_menu_command(MENU_KEYBOARD_HELP);
    EXPECT_TRUE(wait_for("F6                - keyboard to the next part", mark)) << display_since(mark);
    EXPECT_NE(display_since(mark).find("Alt+Shift+Delete  - review: where am I"), std::string::npos);
}

TEST(client_gui, f6_reaches_every_region_and_enter_presses_buttons_the_server_answers) {
    game_model& model = mw()->core().game().model();
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship() != nullptr; }));
    if (model.ships.controlled_ship()->location_type == SHIP_DOCKED)
        type("undock");
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    ASSERT_TRUE(pump_until([&] {
        for (action_button* b : tab->buttons())
            if (b && b->label() == "general scan")
                return true;
        return false;
    }));

    // One round: every region shown is reached, each with its visible mark.
    std::vector<focus_region> round;
    do {
        press_key(WXK_F6);
        round.push_back(reach().region());
        switch (reach().region()) {
            case focus_region::scrollback:
                EXPECT_TRUE(mw()->text().main_display_control()->model().review_outline_active());
                keys_shot("keys_focus_game_text");
                break;
            case focus_region::game_tabs:
                EXPECT_TRUE(mw()->scanner_tabs()->main_tab()->tab_button->focus_mark());
                keys_shot("keys_focus_game_tabs");
                break;
            case focus_region::action_buttons:
                EXPECT_EQ(marked_action_buttons().size(), 1u);
                keys_shot("keys_focus_action_buttons");
                break;
            case focus_region::control_change:
                EXPECT_GE(mw()->control_column()->keyboard_row(), 0);
                keys_shot("keys_focus_control_change");
                break;
            case focus_region::channel_tabs:
                keys_shot("keys_focus_channel_tabs");
                break;
            default:
                break;
        }
    } while (reach().region() != focus_region::input_line && round.size() < 10);
    for (focus_region region : {focus_region::scrollback, focus_region::game_tabs,
                                focus_region::action_buttons, focus_region::control_change})
        EXPECT_NE(std::find(round.begin(), round.end(), region), round.end()) << focus_cycle::name(region);
    EXPECT_EQ(round.back(), focus_region::input_line);
    EXPECT_FALSE(mw()->text().main_display_control()->model().review_outline_active());

    // An action button by arrows and Enter: the server's scan arrives in the tab's output.
    ASSERT_TRUE(f6_to(focus_region::action_buttons));
    ASSERT_TRUE(arrow_to(focus_region::action_buttons, [] {
        auto marked = marked_action_buttons();
        return marked.size() == 1 && marked[0]->label() == "general scan";
    }));
    tab->clear_output();
    press_key(WXK_RETURN);
    ASSERT_TRUE(pump_until([tab] { return !tab->output()->ansi().plain_export().empty(); }));
    // The answer is a region after the buttons, read line by line as the game text is.
    const answer_text& answer = mw()->core().router().answer();
    ASSERT_TRUE(pump_until([&] { return answer.line_count() > 0; }));
    ASSERT_TRUE(f6_to(focus_region::answer_panel));
    // The panel holds the toolkit's focus, so that a screen reader announces the answer there.
    EXPECT_TRUE(pump_until([tab] { return wxWindow::FindFocus() == tab->output(); }));
    // A typed character goes to the input line and takes the keyboard back there.
    wxKeyEvent letter(wxEVT_KEY_DOWN);
    letter.m_keyCode = 'L';
    editor()->handle_key_down(letter);
    EXPECT_EQ(reach().region(), focus_region::input_line);

    // A control-change entry by Enter: the crew member the server then puts in control, and back.
    int crew = 0;
    model.crew.for_each([&](personnel_entry_base* member) {
        if (crew == 0)
            crew = member->crewmember_id;
    });
    const int ship = model.ships.controlled_ship_id();
    if (crew != 0) {
        ASSERT_TRUE(f6_to(focus_region::control_change));
        const auto& rows = mw()->control_column()->list().buttons();
        ASSERT_TRUE(arrow_to(focus_region::control_change, [&] {
            const int row = mw()->control_column()->keyboard_row();
            return row >= 0 && !rows[size_t(row)].is_ship && rows[size_t(row)].target_id == crew;
        }));
        press_key(WXK_SPACE);
        ASSERT_TRUE(pump_until([&] { return model.crew.controlled_crew_id() == crew; }));
        ASSERT_TRUE(f6_to(focus_region::control_change));
        ASSERT_TRUE(arrow_to(focus_region::control_change, [&] {
            const int row = mw()->control_column()->keyboard_row();
            return row >= 0 && rows[size_t(row)].is_ship && rows[size_t(row)].target_id == ship;
        }));
        press_key(WXK_RETURN);
        ASSERT_TRUE(pump_until([&] {
            return model.ships.controlled_ship_id() == ship && model.crew.controlled_crew_id() == 0;
        }));
    }
    press_key(WXK_ESCAPE);
    EXPECT_EQ(reach().region(), focus_region::input_line);

    // The game tabs: Enter on the "Starmap" tab selects it, and the star map joins the round.
    ASSERT_TRUE(f6_to(focus_region::game_tabs));
    press_key(WXK_RIGHT);
    press_key(WXK_RETURN);
    EXPECT_EQ(mw()->scanner_tabs()->current(), mw()->scanner_tabs()->star_map_tab());
    ASSERT_TRUE(f6_to(focus_region::star_map));
    EXPECT_TRUE(mw()->scanner_tabs()->star_map_tab()->display()->view().selected());
    keys_shot("keys_focus_star_map_tab");
    press_key(WXK_ESCAPE);
    ASSERT_TRUE(f6_to(focus_region::game_tabs));
    press_key(WXK_LEFT);
    press_key(WXK_RETURN);
    EXPECT_EQ(mw()->scanner_tabs()->current(), mw()->scanner_tabs()->main_tab());
    press_key(WXK_ESCAPE);
}

TEST(client_gui, the_star_map_cursor_sets_the_course_a_right_click_would) {
    game_model& model = mw()->core().game().model();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship() != nullptr; }));
    const int ship_id = model.ships.controlled_ship_id();
    // Out of the system: "course leave" from orbit, then towards the edge.
    for (int i = 0; i < 6 && model.ships.controlled_ship()->location_type != SHIP_INTERSTELLAR; ++i) {
        const int before = model.ships.controlled_ship()->location_type;
        type("course leave");
        pump_until([&] { return model.ships.controlled_ship()->location_type != before; },
                   std::chrono::seconds(10));
    }
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_INTERSTELLAR; },
                           std::chrono::seconds(20)));
    ASSERT_TRUE(
        pump_until([&] { return mw()->scanner_area()->shown_display() == scanner_display::interstellar; }));
    interstellar_scanner_display* map = mw()->scanner_area()->star_map();
    ASSERT_TRUE(f6_to(focus_region::star_map));
    ASSERT_TRUE(map->view().selected());
    // The map holds the focus, named for a screen reader, and so is its text box.
    EXPECT_TRUE(pump_until([map] { return wxWindow::FindFocus() == map; }));
    EXPECT_EQ(map->accessible_name(), "Star map");
    EXPECT_EQ(map->text_box()->accessible_name(), "Star map text");
    const DisplayShip& ship = *model.ships.controlled_ship();
    const int64_t from_x = int64_t(std::floor(ship.interstellar_x)),
                  from_y = int64_t(std::floor(ship.interstellar_y));
    EXPECT_EQ(map->view().selected_x(), from_x);
    EXPECT_EQ(map->view().selected_y(), from_y);
    press_key(WXK_RIGHT);
    press_key(WXK_UP);
    EXPECT_EQ(map->view().selected_x(), from_x + 1);
    EXPECT_EQ(map->view().selected_y(), from_y + 1);
    const int scale = map->view().pixels_per_ly();
    press_key('=', true);  // "+"
    EXPECT_GT(map->view().pixels_per_ly(), scale);
    press_key('-');
    EXPECT_EQ(reach().region(), focus_region::star_map);
    pump(10);
    keys_shot("keys_focus_star_map");
    press_key(WXK_RETURN);
    // The server takes the course and flies the ship there.
    ASSERT_TRUE(pump_until(
        [&] {
            const DisplayShip* now = model.ships.find(ship_id);
            return now && std::floor(now->interstellar_x) == double(from_x + 1) &&
                   std::floor(now->interstellar_y) == double(from_y + 1);
        },
        std::chrono::seconds(30)));
    press_key(WXK_ESCAPE);
    EXPECT_EQ(reach().region(), focus_region::input_line);
}

TEST(client_gui, the_channel_tabs_are_reached_and_selected_by_keys) {
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    ASSERT_TRUE(pump_until([] { return mw()->text().channel_window_shown(); }));
    type("say Keys to the channels");
    ASSERT_TRUE(pump_until([] {
        return mw()->text().channel_plain_text("chat").find("Keys to the channels") != std::string::npos;
    }));
    velk_tabbed_window* channels = mw()->text().channel_tabs();
    ASSERT_TRUE(f6_to(focus_region::channel_tabs));
    const auto* before = channels->current();
    press_key(WXK_RIGHT);
    press_key(WXK_RETURN);
    EXPECT_NE(channels->current(), before);
    EXPECT_TRUE(channels->current()->tab_button->focus_mark());
    pump(10);
    keys_shot("keys_focus_channel_tabs");
    press_key(WXK_ESCAPE);
    EXPECT_EQ(reach().region(), focus_region::input_line);
    EXPECT_FALSE(channels->current()->tab_button->focus_mark());
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    ASSERT_TRUE(pump_until([] { return !mw()->text().channel_window_shown(); }));
}

// Real key presses through the toolkit: the focus moves to the region's window and its keys still
// reach the keyboard reach; typing there lands in the input line.
TEST(client_gui, real_keys_move_the_focus_and_typing_in_a_region_reaches_the_input_line) {
    wxUIActionSimulator player;
    mw()->Raise();
    editor()->SetFocus();
    player.MouseMove(editor()->ClientToScreen(wxPoint(5, 5)));
    pump(10);
    if (wxWindow::FindFocus() != editor())
        GTEST_SKIP() << "the virtual display gives no window the keyboard";
    player.Char(WXK_F6);
    ASSERT_TRUE(pump_until([] { return reach().region() == focus_region::scrollback; }));
    player.Char(WXK_F6);
    ASSERT_TRUE(pump_until([] { return reach().region() == focus_region::game_tabs; }));
    EXPECT_TRUE(
        pump_until([] { return wxWindow::FindFocus() == mw()->scanner_tabs()->main_tab()->tab_button; }));
    player.Char(WXK_RIGHT);
    ASSERT_TRUE(pump_until([] { return reach().item(focus_region::game_tabs) == 1; }));
    player.Text("zq");
    ASSERT_TRUE(pump_until([] { return editor()->line_text() == "zq"; })) << editor()->line_text();
    EXPECT_EQ(reach().region(), focus_region::input_line);
    EXPECT_TRUE(pump_until([] { return wxWindow::FindFocus() == editor(); }));
    editor()->clear_line();

    // A password typed while another part holds the keyboard stays a password: the line shows stars.
    editor()->set_masked();
    player.Char(WXK_F6);
    ASSERT_TRUE(pump_until([] { return reach().region() == focus_region::scrollback; }));
    player.Text("pw");
    EXPECT_TRUE(pump_until([] { return editor()->line_text() == "**"; })) << editor()->line_text();
    editor()->clear_masked();

    // The spoken scanner list has no window of its own: the scanner window holds the focus for it,
    // so that a screen reader does not announce the input line there.
    reach().jump_to(focus_region::scanner_list);
    ASSERT_EQ(reach().region(), focus_region::scanner_list);
    main_scanner_window* scanner = mw()->scanner_tabs()->scanner();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == scanner; }));
    press_key(WXK_ESCAPE);
    EXPECT_TRUE(pump_until([] { return wxWindow::FindFocus() == editor(); }));
}
