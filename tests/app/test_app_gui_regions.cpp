// A part of the main window going away while the keyboard is in it, by real key presses through the
// toolkit: the keyboard comes back to the input line by itself, and the next keys typed reach the
// server and F6 goes round again.
#include "app/keyboard_reach.h"
#include "app/main_window_keys.h"
#include "tests/app/app_gui_fixture.h"

namespace {

velk_command_line_input* editor() {
    return dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
}

keyboard_reach& reach() {
    return mw()->keys().reach();
}

void pump_real_input() {
    for (int i = 0; i < 20; ++i) {
        pump_once();
        usleep(5000);
    }
}

struct menu_counter : wxEvtHandler {
    int opened = 0;
    void on_open(wxMenuEvent& event) {
        ++opened;
        event.Skip();
    }
};

}  // namespace

TEST(client_gui, a_region_vanishing_under_the_keyboard_gives_it_back_to_the_input_line) {
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    ASSERT_TRUE(pump_until([] { return mw()->text().channel_window_shown(); }));
    type("say Before the tabs go");
    ASSERT_TRUE(pump_until([] {
        return mw()->text().channel_plain_text("chat").find("Before the tabs go") != std::string::npos;
    }));
    wxUIActionSimulator player;
    mw()->Raise();
    player.MouseMove(editor()->ClientToScreen(wxPoint(5, 5)));
    pump_real_input();
    player.MouseClick();
    pump_real_input();
    if (wxWindow::FindFocus() != editor())
        GTEST_SKIP() << "the virtual display gives no window the keyboard";

    for (int i = 0; i < int(focus_cycle::region_count) && reach().region() != focus_region::channel_tabs;
         ++i) {
        player.Char(WXK_F6);
        pump_real_input();
    }
    ASSERT_EQ(reach().region(), focus_region::channel_tabs);
    ASSERT_TRUE(pump_until([] { return wxWindow::FindFocus() != editor(); }));

    // The channel window goes (as the menu, a script or another situation may hide a part).
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    EXPECT_TRUE(pump_until([] { return reach().region() == focus_region::input_line; }))
        << "the keyboard stayed in a part nobody sees";
    EXPECT_TRUE(pump_until([] { return wxWindow::FindFocus() == editor(); }));

    // Typing reaches the server without a Tab or a click first.
    const size_t mark = display().size();
    player.Text("score");
    pump_real_input();
    player.Char(WXK_RETURN);
    ASSERT_TRUE(wait_for(">score<", mark))
        << display_since(mark) << "\ninput line: '" << mw()->text().input_text() << "'";
    EXPECT_TRUE(wait_for("Starwind", mark)) << display_since(mark);
    // And F6 goes round what is shown now.
    player.Char(WXK_F6);
    EXPECT_TRUE(pump_until([] { return reach().region() == focus_region::scrollback; }));
    player.Char(WXK_ESCAPE);
    EXPECT_TRUE(pump_until([] { return reach().region() == focus_region::input_line; }));
}

TEST(client_gui, the_font_items_show_their_keys_and_high_contrast_ticks_its_own_colours) {
    wxMenuBar* bar = mw()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->FindItem(MENU_BIGGER_FONT)->GetItemLabel().Find("Ctrl+="), wxNOT_FOUND);
    EXPECT_NE(bar->FindItem(MENU_SMALLER_FONT)->GetItemLabel().Find("Ctrl+-"), wxNOT_FOUND);
    const int theme = ZConfig::instance().current().current_theme;
    const int background = ZConfig::instance().current().current_background_theme;
    const int style = ZConfig::instance().current().theme_bg_setting;

    mw()->run_menu_command(MENU_HIGH_CONTRAST_THEME);
    EXPECT_TRUE(mw()->menu_checked(MENU_HIGH_CONTRAST_THEME));
    mw()->run_menu_command(MENU_HIGH_CONTRAST_THEME);  // again: still its colours, still ticked
    EXPECT_TRUE(mw()->menu_checked(MENU_HIGH_CONTRAST_THEME));
    mw()->run_menu_command(MENU_BUTTON_COLOR_FIRST);  // red buttons: no longer the high-contrast set
    EXPECT_FALSE(mw()->menu_checked(MENU_HIGH_CONTRAST_THEME));
    mw()->run_menu_command(MENU_HIGH_CONTRAST_THEME);
    mw()->run_menu_command(MENU_DEFAULT_THEME);
    EXPECT_FALSE(mw()->menu_checked(MENU_HIGH_CONTRAST_THEME));

    ZConfig& config = ZConfig::instance();
    config.set_current_theme(theme);
    config.set_current_background_theme(background);
    config.set_theme_bg_setting(style);
}

// Ctrl+Alt+Down and Up move the divider a step from inside a region, keep the share and say it; the
// region keeps the keyboard.
TEST(client_gui, ctrl_alt_arrows_move_the_divider_and_keep_its_place) {
    mw()->keys().key_down(WXK_F6, false, false, false);
    ASSERT_EQ(reach().region(), focus_region::scrollback);
    const int before = mw()->divider()->GetPosition().y;
    ASSERT_TRUE(mw()->keys().key_down(WXK_DOWN, true, true, false));
    pump_until([&] { return mw()->divider()->GetPosition().y != before; });
    const int lower = mw()->divider()->GetPosition().y;
    EXPECT_GT(lower, before);
    EXPECT_EQ(reach().region(), focus_region::scrollback);
    const int kept = velk_client_system_config::instance().get_text_divider_share();
    EXPECT_GT(kept, 0);
    ASSERT_TRUE(mw()->keys().key_down(WXK_UP, true, true, false));
    pump_until([&] { return mw()->divider()->GetPosition().y != lower; });
    EXPECT_LT(mw()->divider()->GetPosition().y, lower);
    EXPECT_LT(velk_client_system_config::instance().get_text_divider_share(), kept);
    mw()->keys().key_down(WXK_ESCAPE, false, false, false);
    EXPECT_EQ(reach().region(), focus_region::input_line);
}

// Alt and a menu's underlined letter open that menu from a part of the window as from the input line,
// and the letters after it do not go to the game.
TEST(client_gui, alt_letters_open_the_menus_while_the_keyboard_is_in_a_region) {
    wxUIActionSimulator player;
    mw()->Raise();
    player.MouseMove(editor()->ClientToScreen(wxPoint(5, 5)));
    pump_real_input();
    player.MouseClick();
    pump_real_input();
    if (wxWindow::FindFocus() != editor())
        GTEST_SKIP() << "the virtual display gives no window the keyboard";
    menu_counter counter;
    mw()->Bind(wxEVT_MENU_OPEN, &menu_counter::on_open, &counter);
    player.Char(WXK_F6);
    pump_real_input();
    player.Char(WXK_F6);
    ASSERT_TRUE(pump_until([] { return reach().region() == focus_region::game_tabs; }));
    player.Char('h', wxMOD_ALT);
    const bool menu_opened = pump_until([&counter] { return counter.opened > 0; }, std::chrono::seconds(5));
    player.Char(WXK_ESCAPE);
    pump_real_input();
    player.Char(WXK_ESCAPE);
    pump_real_input();
    mw()->Unbind(wxEVT_MENU_OPEN, &menu_counter::on_open, &counter);
    EXPECT_TRUE(menu_opened) << "Alt+H did not open the Help menu";
    EXPECT_EQ(editor()->line_text(), "") << "a letter went to the input line";
    editor()->clear_line();
    pump_until([] { return reach().region() == focus_region::input_line; });
}
