// The app GUI end to end: the text side's layout - find, the divider, paging back.
#include "tests/app/app_gui_fixture.h"

// Thirty filler lines on each side of the match put it far above the newest text, so finding it
// means the view has to leave the bottom.
TEST(client_gui, find_freezes_on_the_match_and_escape_returns_to_the_newest_text) {
    velk_textctrl* main_text = mw()->text().main_display_control();
    for (int i = 0; i < 30; ++i) type("//echo filler line " + std::to_string(i));
    type("//echo the Griffin was here");
    for (int i = 0; i < 30; ++i) type("//echo more filler " + std::to_string(i));
    mw()->run_menu_command(MENU_FIND);
    // field() is checked against null before is_open(), because the wait may poll before the menu
    // command has made a field.
    pump_until([] { return mw()->find().field() != nullptr && mw()->find().field()->is_open(); });
    find_field* field = mw()->find().field();
    ASSERT_TRUE(field->is_open());
    EXPECT_EQ(field->target(), main_text);
    EXPECT_GT(field->GetPosition().y, mw()->divider()->GetPosition().y);
    // The main text's top equals the field's bottom, so the open field pushes the text down below
    // the divider rather than covering it.
    EXPECT_EQ(main_text->GetPosition().y, field->GetPosition().y + field->GetSize().y);
    // The query is lower case but the row text is expected to read "Griffin", so this passes only
    // if the search ignores case.
    field->set_query("griffin");
    velk_text_point start, end;
    pump_until([&] { return main_text->model().highlight_points(&start, &end); });
    ASSERT_TRUE(main_text->model().highlight_points(&start, &end));
    EXPECT_EQ(main_text->model().store().row_text(size_t(start.row)).substr(size_t(start.offset), 7),
              "Griffin");
    EXPECT_TRUE(main_text->model().frozen());
    // The match must be in the rows on screen, which end at the anchor: anchor minus visible rows
    // < row <= anchor, e.g. with anchor 70 and 20 rows shown, rows 51 to 70.
    EXPECT_LE(start.row, main_text->model().anchor_row());
    EXPECT_GT(start.row, main_text->model().anchor_row() - main_text->model().visible_rows());
    field->set_query("no such words anywhere");
    pump_until([&] { return field->status() == "Not found"; });
    EXPECT_EQ(field->status(), "Not found");
    // Escape goes straight to the entry's own handler, so the check does not depend on which
    // window has the keyboard.
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(field->entry());
    field->entry()->GetEventHandler()->ProcessEvent(escape);
    // Closing has to do two things: shut the field and put the model back to following, after
    // which no highlight may remain.
    pump_until([&] { return !field->is_open() && main_text->model().following(); });
    EXPECT_FALSE(field->is_open());
    EXPECT_FALSE(main_text->model().highlight_points(&start, &end));
    EXPECT_TRUE(main_text->model().following());
}

TEST(client_gui, the_divider_and_the_window_geometry_are_kept) {
    layout_divider* divider = mw()->divider();
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->GetPosition().y, SCANNER_HEIGHT);
    // A drag from the divider's middle up to y 300 of the window.
    auto mouse = [&](wxEventType type, int y_in_window) {
        wxMouseEvent event(type);
        event.SetEventObject(divider);
        event.m_x = 40;
        // m_y is in the divider's own coordinates, so the window y has the divider's top taken
        // off; with the divider at 150, window y 303 becomes 153.
        event.m_y = y_in_window - divider->GetPosition().y;
        // The button is reported down for the press and every motion, so the moves count as a
        // drag; only the release clears it.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        divider->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, SCANNER_HEIGHT + 3);
    // The drag overshoots to 400 and comes back to 303; the grab point was 3 pixels below the
    // divider's top, so the divider lands at 300.
    mouse(wxEVT_MOTION, 400);
    mouse(wxEVT_MOTION, 303);
    mouse(wxEVT_LEFT_UP, 303);
    pump_until([&] { return mw()->game_height() == 300 && divider->GetPosition().y == 300; });
    EXPECT_EQ(mw()->game_height(), 300);
    EXPECT_EQ(divider->GetPosition().y, 300);
    EXPECT_EQ(mw()->control_column()->GetSize().y, 300);
    EXPECT_EQ(mw()->text().main_display_window()->GetPosition().y, 300 + layout_divider::thickness);
    // The file must hold the divider as the share game_share_for_height gives for 300 in this
    // client height less the input line, and no <text_divider> pixel entry.
    std::ifstream config(appdata_dir() + "/Quorvane/quorvane.cfg");
    std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    const int input_height = ZConfig::instance().current().input_height;
    const int share = game_share_for_height(300, mw()->GetClientSize().y, input_height);
    EXPECT_NE(saved.find("<text_divider_share>" + std::to_string(share) + "</text_divider_share>"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("<text_divider>"), std::string::npos) << saved;

    // Kept as a share: dragged in a taller window, it leaves the text its share when the window is
    // made smaller again, not the five rows a pixel position would leave.
    const wxSize normal = mw()->GetClientSize();
    // In a window 250 pixels taller, the divider is placed to leave 200 pixels of text; then the
    // window goes back to its normal size.
    mw()->SetClientSize(normal.x, normal.y + 250);
    pump_until([&] { return mw()->GetClientSize().y == normal.y + 250; });
    ASSERT_EQ(mw()->GetClientSize().y, normal.y + 250);
    const int tall_text = 200;
    // Client height less the input line, the wanted text and the divider's thickness gives the
    // divider's y, leaving exactly tall_text between divider and input.
    mw()->move_divider(normal.y + 250 - input_height - tall_text - layout_divider::thickness);
    pump(3);
    mw()->SetClientSize(normal);
    pump(3);
    // The game gets its permille share of the height above the input line, rounded to nearest by
    // the +500: share 600 of 500 pixels gives (300000 + 500) / 1000 = 300.
    const int expected_game = (mw()->game_share_permille() * (normal.y - input_height) + 500) / 1000;
    EXPECT_NEAR(mw()->game_height(), expected_game, 1);
    const int text_height = mw()->text().main_display_window()->GetSize().y;
    EXPECT_NEAR(text_height, normal.y - input_height - expected_game - layout_divider::thickness, 1);
    // The text must keep about its proportion, 200 pixels scaled from the taller space to the
    // normal one, less 8 pixels of slack.
    EXPECT_GT(text_height, tall_text * (normal.y - input_height) / (normal.y + 250 - input_height) - 8);
    mw()->move_divider(300);
    // Too far down: the text keeps five rows above the input line.
    mw()->move_divider(5000);
    pump(3);
    const int rows = mw()->text().main_display_control()->model().visible_rows();
    EXPECT_GE(rows, 5);
    EXPECT_LE(rows, 6);
    mw()->move_divider(SCANNER_HEIGHT);

    // Geometry: kept as the window is, and put back onto the screen.
    mw()->SetSize(20, 10, 700, 500);
    pump(3);
    mw()->save_window_geometry();
    const saved_window_geometry kept = velk_client_system_config::instance().get_window_geometry();
    EXPECT_EQ(kept.width, 700);
    EXPECT_EQ(kept.height, 500);
    // A saved position of 5000, 4000 lies off screen; restoring must bring the top left into the
    // first display's work area and keep the minimum client height.
    velk_client_system_config::instance().set_window_geometry(
        saved_window_geometry{5000, 4000, 700, 500, false});
    mw()->restore_window_geometry();
    pump(3);
    wxRect screen = wxDisplay(0u).GetClientArea();
    wxRect placed = mw()->GetRect();
    EXPECT_TRUE(screen.Contains(placed.GetTopLeft())) << placed.x << "," << placed.y;
    EXPECT_GE(mw()->GetClientSize().y, mw()->GetMinClientSize().y);
    // A window manager that puts the new window where it likes (top left) does not keep it there:
    // the window goes back where it was saved.
    velk_client_system_config::instance().set_window_geometry(saved_window_geometry{60, 40, 700, 500, false});
    mw()->restore_window_geometry();
    // Moving to 0, 0 straight after the restore plays a window manager's own placement; the saved
    // 60, 40 is expected to win.
    mw()->Move(0, 0);
    EXPECT_TRUE(pump_until([] { return mw()->GetPosition() == wxPoint(60, 40); }))
        << mw()->GetPosition().x << "," << mw()->GetPosition().y;
}

// Eighty echoed lines give enough history that two Page Up presses leave the bottom and open the
// split.
TEST(client_gui, paging_back_splits_the_text_and_the_newest_lines_keep_arriving_below) {
    velk_textctrl* main_text = mw()->text().main_display_control();
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    // Keys go straight to the input line's handle_key_down, not through the toolkit, and three
    // pump rounds let the layout follow each one.
    auto key = [&](int code, bool ctrl = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        editor->handle_key_down(event);
        pump(3);
    };
    for (int i = 0; i < 80; ++i) type("//echo older line " + std::to_string(i));
    ASSERT_TRUE(main_text->model().following());
    const int full_height = main_text->GetSize().y;
    key(WXK_PAGEUP);
    key(WXK_PAGEUP);
    ASSERT_TRUE(pump_until([] { return mw()->split_view().open(); }));
    EXPECT_TRUE(mw()->newest_pane()->IsShown());
    EXPECT_TRUE(mw()->split_divider()->IsShown());
    EXPECT_LT(main_text->GetSize().y, full_height);
    // The newest pane's bottom meets the input window's top, so the pane sits directly above the
    // input line.
    EXPECT_EQ(mw()->newest_pane()->GetPosition().y + mw()->newest_pane()->GetSize().y,
              mw()->text().input_window()->GetPosition().y);
    // New text arrives: the older text stays where the player paged to.
    const int64_t anchor = main_text->model().anchor_row();
    // The anchor has to be above the last row, or its staying put as lines arrive would prove
    // nothing.
    ASSERT_LT(anchor, main_text->model().last_row());
    // Each line goes to the router as a raw text block with a leading newline, so it starts a new
    // row as server text would.
    auto arrives = [](const std::string& line) {
        const std::string text = "\n" + line;
        mw()->core().router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        pump(2);
    };
    for (int i = 0; i < 5; ++i) arrives("arriving line " + std::to_string(i));
    EXPECT_FALSE(main_text->model().following());
    EXPECT_EQ(main_text->model().anchor_row(), anchor);
    EXPECT_TRUE(mw()->split_view().open());
    // The pane's drawing shows the newest rows: it changes as a line arrives.
    auto pane_pixels = [] {
        const velk_bitmap& bitmap = mw()->newest_pane()->render();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < bitmap.height(); ++y)
            pixels.insert(pixels.end(), bitmap.row(y), bitmap.row(y) + bitmap.width());
        return pixels;
    };
    const std::vector<uint32_t> before = pane_pixels();
    arrives("one more arriving line with different text");
    EXPECT_NE(pane_pixels(), before);
    // Escape returns to the newest text and closes the split.
    key(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([] { return !mw()->split_view().open(); }));
    EXPECT_TRUE(main_text->model().following());
    EXPECT_FALSE(mw()->newest_pane()->IsShown());
    EXPECT_EQ(main_text->GetSize().y, full_height);
    // Ctrl+End does too.
    key(WXK_PAGEUP);
    ASSERT_TRUE(pump_until([] { return mw()->split_view().open(); }));
    key(WXK_END, true);
    ASSERT_TRUE(pump_until([] { return !mw()->split_view().open(); }));
    // Switched off in Preferences: paging back only freezes, as before; the switch is kept.
    mw()->run_menu_command(MENU_SPLIT_VIEW);
    EXPECT_FALSE(mw()->menu_checked(MENU_SPLIT_VIEW));
    key(WXK_PAGEUP);
    pump(5);
    EXPECT_FALSE(main_text->model().following());
    EXPECT_FALSE(mw()->split_view().open());
    key(WXK_ESCAPE);
    std::ifstream config(appdata_dir() + "/Quorvane/quorvane.cfg");
    std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("<split_view_off>1</split_view_off>"), std::string::npos) << saved;
    mw()->run_menu_command(MENU_SPLIT_VIEW);
    EXPECT_TRUE(mw()->menu_checked(MENU_SPLIT_VIEW));
}
