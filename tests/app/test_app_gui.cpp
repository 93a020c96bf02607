// End to end: the client's application and main window, created here and driven tick by tick, against
// a qvserver child process on a loopback ephemeral port. Keys go in through the input line, menu
// commands as menu clicks. This file starts it all and covers the first log-in and the input line.
#include "tests/app/app_gui_fixture.h"
#include "app/history_search_label.h"

namespace {

class gui_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        gui_state& s = state();
        char root_template[] = "/tmp/qv_app_gui_XXXXXX";
        ASSERT_NE(mkdtemp(root_template), nullptr);
        s.root = root_template;
        mkdir((s.root + "/server").c_str(), 0700);
        s.appdata.emplace();
        ASSERT_FALSE(s.appdata->root().empty());
        ASSERT_TRUE(s.server.start(QV_SERVER_EXE, s.root + "/server", 0)) << s.server.output();
        s.port = s.server.port();
        start_soundpack_server(s);
        write_system_config(s.appdata->config_directory(), {{"uuid", "DFLTguitest00000000000000"},
                                                            {"uuid_create_time", "0"},
                                                            {"system_audio_enable", "1"},
                                                            {"system_music_enable", "1"},
                                                            {"server_host", "127.0.0.1"},
                                                            {"server_port", std::to_string(s.port)},
                                                            {"web_host", s.web_host},
                                                            {"website_host", "127.0.0.1"}});
        ASSERT_NO_FATAL_FAILURE(start_client_application("test_app_gui"));
    }

    void TearDown() override {
        stop_client_application();
        state().server.stop();
        stop_soundpack_server(state());
        state().appdata.reset();
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new gui_environment);
}  // namespace

TEST(client_gui, boot_connects_and_authenticates) {
    ASSERT_TRUE(pump_until([] { return mw()->status_text() == "connected"; })) << display();
    EXPECT_NE(display().find("Connecting to server..."), std::string::npos);
    EXPECT_TRUE(wait_for("By what name"));
    EXPECT_EQ(mw()->GetTitle(), "Quorvane");
}

// The updater starts a few seconds after boot; the player sees one line as it starts and one as it ends,
// and the sounds land in the configuration directory. "Enable Sounds" follows the real output: off
// wherever no device opens (as on a machine without sound), so the tick always tells the truth.
TEST(client_gui, soundpack_arrives_and_enable_sounds_follows_the_output) {
    if (state().nginx_pid <= 0) {
        GTEST_SKIP() << "no nginx to serve the soundpack";
    }
    const std::string done = " sounds updated.";
    ::pump_until([&] { return display().find(done) != std::string::npos; },
                 [] {
                     pump_once();
                     usleep(5000);
                 },
                 std::chrono::seconds(60));
    pump(5);
    std::string shown = display();
    auto count = [&](const std::string& piece) {
        int n = 0;
        for (size_t at = shown.find(piece); at != std::string::npos; at = shown.find(piece, at + 1)) ++n;
        return n;
    };
    namespace fs = std::filesystem;
    int served = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(QV_APP_TEST_SOUNDS) + "/soundpack")) {
        served += entry.path().extension() == ".ogg" ? 1 : 0;
    }
    std::string fetching = "Soundpack: fetching " + std::to_string(served) + " new or changed sounds.";
    std::string updated = "Soundpack: " + std::to_string(served) + " of " + std::to_string(served) + done;
    EXPECT_EQ(count(fetching), 1) << shown;
    EXPECT_EQ(count(updated), 1) << shown;
    EXPECT_EQ(count("Soundpack update failed"), 0) << shown;
    std::string local = appdata_dir() + "/Quorvane/soundpack";
    EXPECT_TRUE(fs::is_regular_file(local + "/ui/beep.ogg"));
    EXPECT_TRUE(fs::is_regular_file(local + "/ambient/station.ogg"));

    for (int click = 0; click < 2; ++click) {
        mw()->run_menu_command(MENU_SOUNDS);
        bool enabled = velk_client_system_config::instance().get_system_audio_enable() != 0;
        EXPECT_EQ(mw()->menu_checked(MENU_SOUNDS), enabled);
        EXPECT_EQ(velk_audio_output_enabled(), enabled);
    }
}

TEST(client_gui, creates_a_character_with_a_masked_password) {
    log_in_as_new_character("Vela");
    EXPECT_EQ(mw()->GetTitle().ToStdString().rfind("Quorvane - Company ", 0), 0u);
    EXPECT_FALSE(mw()->text().input().masked());
}

TEST(client_gui, typed_commands_echo_and_reach_the_server) {
    size_t mark = display().size();
    type("score");
    ASSERT_TRUE(wait_for(">score<", mark)) << display_since(mark);
    size_t echo = display().find(">score<", mark);
    EXPECT_TRUE(wait_for("Starwind", echo)) << display_since(echo);
}

// The character's scripting against the real server: an alias sends two commands, a trigger on the
// docking text sends "undock", and a gag keeps the undocking line out of the main text. The ship is
// docked again at the end for the tests that follow.
TEST(client_gui, an_alias_a_trigger_and_a_gag_work_against_the_server) {
    ASSERT_TRUE(mw()->core().session().playing());
    type("//alias hop undock;;dock");
    type("//trigger {docks\\. The fuel depot} {undock}");
    type("//trigger {The clamps release} {} gag");
    size_t mark = display().size();
    type("hop");
    ASSERT_TRUE(wait_for("docks. The fuel depot", mark)) << display_since(mark);
    // The trigger's "undock" went out before this one: the ship is already in orbit.
    size_t answered = display().size();
    type("undock");
    ASSERT_TRUE(wait_for("You are not docked.", answered)) << display_since(mark);
    EXPECT_EQ(display_since(mark).find("The clamps release"), std::string::npos) << display_since(mark);

    type("//trigger -d {docks\\. The fuel depot}");
    type("//trigger -d {The clamps release}");
    type("//alias -d hop");

    // A bound F-key runs its binding instead of sending "f05".
    type("//key F5 score");
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    size_t keyed = display().size();
    wxKeyEvent f5(wxEVT_KEY_DOWN);
    f5.m_keyCode = WXK_F5;
    editor->handle_key_down(f5);
    EXPECT_TRUE(wait_for("Starwind", keyed)) << display_since(keyed);
    type("//key -d F5");

    // A Ctrl letter the client leaves free runs the player's binding; Tab completes a word of the
    // game text just received, and again goes back to what was typed.
    type("//key Ctrl+J score");
    keyed = display().size();
    wxKeyEvent ctrl_j(wxEVT_KEY_DOWN);
    ctrl_j.m_keyCode = 'J';
    ctrl_j.m_controlDown = true;
    editor->handle_key_down(ctrl_j);
    EXPECT_TRUE(wait_for("Starwind", keyed)) << display_since(keyed);
    type("//key -d Ctrl+J");
    editor->ChangeValue("hail Starw");
    editor->SetInsertionPointEnd();
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    editor->handle_key_down(tab);
    EXPECT_EQ(editor->line_text(), "hail Starwind");
    editor->handle_key_down(tab);
    EXPECT_EQ(editor->line_text(), "hail Starw");
    editor->clear_line();

    size_t docking = display().size();
    type("dock");
    ASSERT_TRUE(wait_for("docks. The fuel depot", docking)) << display_since(docking);
    type("look");
    ASSERT_TRUE(wait_for("is docked near", docking)) << display_since(docking);
}

// Automation beyond one line against the real server: a trigger over the first two lines of "score"
// answers with captures from both and copies its line to a tab of its own, a watch on the game model
// answers the undock, and a script writes to a tab. The ship is docked again at the end.
TEST(client_gui, a_multi_line_trigger_a_watch_and_a_capture_tab_work_against_the_server) {
    ASSERT_TRUE(mw()->core().session().playing());
    type("//trigger {^Company (\\w+).*\\n +Ship \\d+ +(\\w+)} {say fleet %1 %2} lines=2 tab=fleet");
    type("//watch {location changed} {say moved to %1}");
    size_t mark = display().size();
    type("score");
    ASSERT_TRUE(wait_for("says, 'fleet ", mark)) << display_since(mark);
    EXPECT_NE(display_since(mark).find(" Starwind'"), std::string::npos) << display_since(mark);
    ASSERT_TRUE(pump_until([] { return mw()->text().channel_plain_text("fleet").find("Starwind") != std::string::npos; }))
        << mw()->text().channel_plain_text("fleet");
    EXPECT_NE(mw()->text().channel_plain_text("fleet").find("Ship "), std::string::npos);

    mark = display().size();
    type("undock");
    ASSERT_TRUE(wait_for("says, 'moved to Close Orbit'", mark)) << display_since(mark);

    type("//lua qv.echo_to('notes', 'written by a script')");
    ASSERT_TRUE(pump_until(
        [] { return mw()->text().channel_plain_text("notes").find("written by a script") != std::string::npos; }));

    // Ctrl+R finds "undock" as it is typed; Escape gives the line back, Enter takes a match unsent.
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    auto key = [editor](int code, bool ctrl = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        editor->handle_key_down(event);
    };
    auto characters = [editor](const std::string& text) {
        for (char c : text) {
            wxKeyEvent event(wxEVT_CHAR);
            event.m_keyCode = c;
            event.m_uniChar = wxChar(c);
            editor->handle_char(event);
        }
    };
    const std::string status_before = mw()->status_text();
    editor->ChangeValue("half typed");
    key('R', true);
    characters("ndo");
    EXPECT_EQ(editor->line_text(), "undock");
    EXPECT_EQ(mw()->status_text(), "History search 'ndo': undock");
    // Drawn where a sighted player looks: a label just above the input line.
    ASSERT_NE(mw()->search_label(), nullptr);
    EXPECT_TRUE(mw()->search_label()->shown());
    EXPECT_EQ(mw()->search_label()->text(), "History search 'ndo': undock");
    key(WXK_ESCAPE);
    EXPECT_FALSE(mw()->search_label()->shown());
    EXPECT_EQ(editor->line_text(), "half typed");
    key('R', true);
    characters("sco");
    size_t taken = display().size();
    key(WXK_RETURN);
    EXPECT_EQ(editor->line_text(), "score");
    EXPECT_EQ(mw()->status_text(), status_before);
    pump(5);
    EXPECT_EQ(display_since(taken).find(">score<"), std::string::npos) << display_since(taken);
    editor->clear_line();

    type("//trigger -d {^Company (\\w+).*\\n +Ship \\d+ +(\\w+)}");
    type("//watch -d {location changed}");
    size_t docking = display().size();
    type("dock");
    ASSERT_TRUE(wait_for("docks. The fuel depot", docking)) << display_since(docking);
    EXPECT_EQ(display_since(docking).find("moved to"), std::string::npos) << display_since(docking);
}

// Real input through the display server, as a player gives it: the toolkit decides where the focus
// goes after a click, and every keystroke must still reach the input line.
bool pump_real_input(int passes = 20) {
    for (int i = 0; i < passes; ++i) {
        pump_once();
        usleep(5000);
    }
    return true;
}

TEST(client_gui, select_text_then_type_a_command) {
    auto* text = dynamic_cast<velk_textctrl*>(mw()->text().main_display_window());
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 40; ++i) type("//echo line " + std::to_string(i) + " to select from");
    mw()->Raise();
    pump_real_input();
    const wxSize size = text->GetClientSize();
    wxUIActionSimulator player;
    // Drag over two rows of the text.
    player.MouseMove(text->ClientToScreen(wxPoint(30, size.y - 70)));
    pump_real_input();
    player.MouseDown();
    pump_real_input();
    player.MouseMove(text->ClientToScreen(wxPoint(250, size.y - 40)));
    pump_real_input();
    player.MouseUp();
    pump_real_input();
    ASSERT_TRUE(text->model().selection_active()) << "the drag did not select: no real input here?";
    std::string copied;
    get_clipboard_text_utf8(&copied);
    EXPECT_NE(copied.find("to select from"), std::string::npos) << copied;

    // Then type a command, Enter included, without clicking the input line first.
    size_t mark = display().size();
    player.Text("score");
    pump_real_input();
    player.Char(WXK_RETURN);
    ASSERT_TRUE(wait_for(">score<", mark))
        << display_since(mark) << "\ninput line: '" << mw()->text().input_text() << "'";
    EXPECT_TRUE(wait_for("Starwind", mark)) << display_since(mark);

    // Tab in the input line keeps the focus there.
    mark = display().size();
    player.Char(WXK_TAB);
    pump_real_input();
    player.Text("look");
    pump_real_input();
    player.Char(WXK_RETURN);
    EXPECT_TRUE(wait_for(">look<", mark)) << display_since(mark);
}

TEST(client_gui, ctrl_plus_and_minus_change_the_size_and_keep_it_as_the_menu_does) {
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    const int shown = get_text_font_size();
    wxKeyEvent plus(wxEVT_KEY_DOWN);
    plus.m_keyCode = '=';
    plus.m_controlDown = true;
    editor->handle_key_down(plus);
    EXPECT_EQ(get_text_font_size(), shown + 1);
    EXPECT_EQ(ZConfig::instance().current().font_size, shown + 1) << "kept for the next start";
    wxKeyEvent minus(wxEVT_KEY_DOWN);
    minus.m_keyCode = '-';
    minus.m_controlDown = true;
    editor->handle_key_down(minus);
    EXPECT_EQ(get_text_font_size(), shown);
    EXPECT_EQ(ZConfig::instance().current().font_size, shown);
}

// Low vision: Bigger Font grows every owner-drawn text with the main text, and the control-change
// column widens with it; the high-contrast theme is one menu item away, and the default theme undoes it.
TEST(client_gui, owner_drawn_texts_follow_the_main_font_and_high_contrast_is_a_menu_item) {
    const int shown = get_text_font_size();
    ASSERT_EQ(shown, default_text_font_points);
    for (int size = shown; size < 2 * default_text_font_points; ++size)
        mw()->run_menu_command(MENU_BIGGER_FONT);
    EXPECT_EQ(get_text_font_size(), 2 * default_text_font_points);
    EXPECT_EQ(display_text_scale_percent(), 200);
    EXPECT_EQ(get_button_font()->GetPointSize(), 2 * get_button_font_size());
    EXPECT_TRUE(pump_until([] { return mw()->control_column()->GetSize().x == 2 * CONTROL_CHANGE_WIDTH; }))
        << mw()->control_column()->GetSize().x;
    while (get_text_font_size() > shown) mw()->run_menu_command(MENU_SMALLER_FONT);
    EXPECT_EQ(ZConfig::instance().current().font_size, shown);
    EXPECT_TRUE(pump_until([] { return mw()->control_column()->GetSize().x == CONTROL_CHANGE_WIDTH; }));
    EXPECT_EQ(get_button_font()->GetPointSize(), get_button_font_size());

    mw()->run_menu_command(MENU_HIGH_CONTRAST_THEME);
    const character_config& current = ZConfig::instance().current();
    EXPECT_EQ(current.current_theme, velk_high_contrast_theme);
    EXPECT_EQ(current.current_background_theme, velk_high_contrast_theme);
    EXPECT_EQ(current.theme_bg_setting, int(background_solid));
    EXPECT_TRUE(get_button_theme().strong_borders);
    mw()->run_menu_command(MENU_DEFAULT_THEME);
    EXPECT_FALSE(get_button_theme().strong_borders);
}

TEST(client_gui, ctrl_brackets_change_the_map_size_as_the_scanners_menu_does) {
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    main_scanner_window* scanner = mw()->scanner_area();
    ASSERT_NE(scanner, nullptr);
    auto press = [&](int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_controlDown = true;
        editor->handle_key_down(event);
        pump(2);
    };
    // Whatever display the situation shows, its scale: the star map's or a 3D view's camera.
    auto scale = [&] {
        std::string text = std::to_string(scanner->pixels_per_ly());
        if (scanner->starport() != nullptr)
            text += " " + std::to_string(scanner->starport()->camera_distance());
        if (scanner->close_orbit() != nullptr)
            text += " " + std::to_string(scanner->close_orbit()->view_scale());
        return text;
    };
    const std::string start = scale();
    mw()->run_menu_command(MENU_MAP_SMALLER);
    const std::string menu_smaller = scale();
    mw()->run_menu_command(MENU_MAP_BIGGER);
    ASSERT_EQ(scale(), start);
    ASSERT_NE(menu_smaller, start) << "the shown display has no zoom: " << int(scanner->shown_display());
    press('[');
    EXPECT_EQ(scale(), menu_smaller);
    press(']');
    EXPECT_EQ(scale(), start);
}

TEST(client_gui, exit_dialogs_are_wide_enough_for_their_titles) {
    for (exit_dialog_kind kind :
         {exit_dialog_kind::newbie_quit, exit_dialog_kind::save_quit, exit_dialog_kind::pgm_exit,
          exit_dialog_kind::newbie_disconnect, exit_dialog_kind::disconnect}) {
        exit_dialog* dialog = mw()->exit_dialogs().find(kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_GE(dialog->GetClientSize().GetWidth(), dialog->title_room(dialog->GetTitle()))
            << dialog->GetTitle();
    }
}

// The label of each action button of the "Main Window" tab, joined by '|'.
