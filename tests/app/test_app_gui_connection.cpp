// The app GUI end to end: channels, exits, logging in again, session logs, lost connections.
#include "tests/app/app_gui_fixture.h"

TEST(client_gui, channel_text_with_the_channel_window_off_and_on) {
    size_t mark = display().size();
    type("say Hello there");
    // The speaker sees "You say, ..." as game text; the channel line is "... says, ...".
    ASSERT_TRUE(wait_for("says, 'Hello there'", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->text().channel_window_shown());
    // Chat copied into the main window shows its tilde colours as colours, not as "~R".
    mark = display().size();
    type("say ~Rred~O and plain");
    ASSERT_TRUE(wait_for("says, 'red and plain'", mark)) << display_since(mark);
    EXPECT_EQ(display_since(mark).find("says, '~R"), std::string::npos);
    EXPECT_NE(mw()->text().main_display_text(true).find("<span class=\"red\">red</span>"), std::string::npos);

    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    mw()->run_menu_command(MENU_CHANNEL_DUPE);
    EXPECT_TRUE(mw()->menu_checked(MENU_CHANNEL_WINDOW));
    EXPECT_FALSE(mw()->menu_checked(MENU_CHANNEL_DUPE));
    pump_until([] { return mw()->text().channel_window_shown(); });
    EXPECT_TRUE(mw()->text().channel_window_shown());
    mark = display().size();
    type("say Second line");
    ASSERT_TRUE(pump_until(
        [] { return mw()->text().channel_plain_text("chat").find("Second line") != std::string::npos; }));
    pump(5);
    EXPECT_EQ(display_since(mark).find("says, 'Second line'"), std::string::npos) << display_since(mark);
    EXPECT_NE(mw()->text().channel_plain_text("chat").find("says, 'Second line'"), std::string::npos);

    // The channel window's handle: dragged down, the channel window gets the share it was dragged
    // to, kept in the character's settings and through a change of the window's size.
    layout_divider* handle = mw()->channel_divider();
    ASSERT_TRUE(handle->IsShown());
    const int text_top = handle->GetPosition().y + handle->GetSize().y;
    EXPECT_EQ(mw()->text().main_display_window()->GetPosition().y, text_top);
    const int channel_top = mw()->divider()->GetPosition().y + layout_divider::thickness;
    const int area = mw()->text().input_window()->GetPosition().y - channel_top - layout_divider::thickness;
    auto drag = [&](int from_y, int to_y) {
        for (auto [type, y] :
             {std::pair{wxEVT_LEFT_DOWN, from_y}, {wxEVT_MOTION, to_y}, {wxEVT_LEFT_UP, to_y}}) {
            wxMouseEvent event(type);
            event.SetEventObject(handle);
            event.m_x = 40;
            event.m_y = y - handle->GetPosition().y;
            event.m_leftDown = type != wxEVT_LEFT_UP;
            handle->GetEventHandler()->ProcessEvent(event);
        }
        pump(3);
    };
    drag(handle->GetPosition().y + 2, channel_top + area * 40 / 100 + 2);
    EXPECT_EQ(ZConfig::instance().current().channel_window_height, 40);
    EXPECT_NEAR(handle->GetPosition().y, channel_top + area * 40 / 100, 2);
    const wxSize normal = mw()->GetClientSize();
    mw()->SetClientSize(normal.x, normal.y + 100);
    pump(3);
    const int taller_top = mw()->divider()->GetPosition().y + layout_divider::thickness;
    const int taller_area =
        mw()->text().input_window()->GetPosition().y - taller_top - layout_divider::thickness;
    EXPECT_GT(taller_area, area);
    EXPECT_NEAR(handle->GetPosition().y, taller_top + taller_area * 40 / 100, 2);
    mw()->SetClientSize(normal);
    pump(3);
    ZConfig::instance().set_channel_window_height(25);

    mw()->run_menu_command(MENU_CHANNEL_DUPE);
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    pump(3);
    EXPECT_FALSE(mw()->text().channel_window_shown());
}

// The window's socket watch: the server's answer is read as soon as it arrives, from the toolkit's
// loop and the idle pass it asks for, without waiting for the next window tick.
TEST(client_gui, game_text_is_read_when_it_arrives_without_waiting_for_a_tick) {
    const size_t mark = display().size();
    mw()->text().type_line("say Between two ticks");
    mw()->run_window_tick();  // its pass sends the line; the answer comes after the pass
    const bool shown = ::pump_until(
        [&] { return display_since(mark).find("says, 'Between two ticks'") != std::string::npos; },
        [] {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            mw()->run_idle_read_pass();  // what the idle event runs when the window's timers are on
            usleep(1000);
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(shown) << display_since(mark);
}

TEST(client_gui, exit_confirmation_while_playing_sends_quit_check) {
    size_t mark = display().size();
    mw()->run_menu_command(MENU_VERIFY_EXIT);
    exit_dialog* dialog = mw()->exit_dialogs().find(exit_dialog_kind::pgm_exit);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // The server's answer to "quit -check".
    EXPECT_TRUE(wait_for("log off", mark)) << display_since(mark);
    dialog->press(DIALOG_BUTTON_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(mw()->core().exits().shutdown().pending());
    EXPECT_TRUE(mw()->connection()->is_connected());
}

TEST(client_gui, logs_in_again_and_switches_the_character_configuration) {
    size_t mark = display().size();
    type("//disconnect");
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    EXPECT_EQ(mw()->core().session().login_state(), LOGIN_STATE_NONE);
    EXPECT_EQ(mw()->GetTitle(), "Quorvane");
    EXPECT_EQ(mw()->status_text(), "disconnected");

    mark = display().size();
    type("connect " + std::to_string(state().port));
    ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    type("Vela");
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); })) << display_since(mark);
    type(PASSWORD);
    ASSERT_TRUE(pump_until([] { return mw()->core().session().login_state() == LOGIN_STATE_PLAYING; }))
        << display_since(mark);
    std::string title = mw()->GetTitle().ToStdString();
    EXPECT_EQ(title.rfind("Quorvane - Company ", 0), 0u) << title;
    std::string name = title.substr(std::string("Quorvane - Company ").size());
    ASSERT_NE(ZConfig::instance().loaded(), nullptr);
    EXPECT_EQ(ZConfig::instance().loaded()->name, name);
    ZConfig::instance().save_character_config_file();
    struct stat info;
    EXPECT_EQ(stat((appdata_dir() + "/Quorvane/char_configs/" + name + ".cfg").c_str(), &info), 0);
}

TEST(client_gui, a_session_log_keeps_what_the_character_sees) {
    ASSERT_TRUE(mw()->core().session().playing());
    const std::string name = velk_client_system_config::instance().get_curr_config();
    ZConfig::instance().set_session_log(1);
    pump(60);  // the log starts at its next second
    size_t mark = display().size();
    type("look");
    ASSERT_TRUE(wait_for("is docked near", mark)) << display_since(mark);
    std::string path = appdata_dir() + "/Quorvane/logs/" + name + "/" +
                       session_log::date_of(int64_t(get_time_ms() / 1000)) + ".txt";
    std::string text;
    // Written within about a second of the window's ticks: waited for, on a busy machine too.
    pump_until(
        [&] {
            std::ifstream in(path);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The log may start with the login's own "is docked near": the answer to "look" comes after its
            // echo.
            const size_t echo = text.find(">look<");
            return echo != std::string::npos && text.find("is docked near", echo) != std::string::npos;
        },
        std::chrono::seconds(30));
    EXPECT_NE(text.find(": session started "), std::string::npos) << path;
    EXPECT_NE(text.find(">look<"), std::string::npos) << text;
    EXPECT_NE(text.find("is docked near"), std::string::npos) << text;
    ZConfig::instance().set_session_log(0);
    pump(60);
}

TEST(client_gui, unanswered_pings_warn_twice_then_time_out) {
    ASSERT_TRUE(mw()->connection()->is_connected());
    // A stopped server keeps its connections open but answers nothing: the pings go unanswered.
    ASSERT_TRUE(state().server.signal(SIGSTOP));
    size_t mark = display().size();
    velk_test_clock_set_ms(get_time_ms());
    bool timed_out = pump_until([&] {
        velk_test_clock_advance_ms(1000);
        return display_since(mark).find("Network connection timed out.") != std::string::npos;
    });
    velk_test_clock_release();
    state().server.signal(SIGCONT);
    ASSERT_TRUE(timed_out) << display_since(mark);
    std::string shown = display_since(mark);
    size_t first = shown.find("Warning - network lag, unable contact server.  Retrying.");
    ASSERT_NE(first, std::string::npos);
    size_t second = shown.find("Warning - network lag, unable contact server.  Retrying.", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(shown.find("Warning - network lag", second + 1), std::string::npos);
    EXPECT_LT(second, shown.find("Network connection timed out."));
    EXPECT_FALSE(mw()->connection()->is_connected());
}

TEST(client_gui, server_dies_and_connect_works_once_it_is_back) {
    if (!mw()->connection()->is_connected()) {
        size_t mark = display().size();
        type("connect");
        ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    }
    size_t mark = display().size();
    state().server.kill_hard();
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->connection()->is_connected());

    ASSERT_TRUE(state().server.start(QV_SERVER_EXE, state().root + "/server", state().port))
        << state().server.output();
    mark = display().size();
    type("connect");
    ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    EXPECT_TRUE(mw()->connection()->is_connected());
}

TEST(client_gui, a_lost_connection_comes_back_on_its_own_when_asked) {
    if (!mw()->connection()->is_connected()) {
        size_t mark = display().size();
        type("connect");
        ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    }
    // Only a session that was logged in is brought back.
    if (!mw()->core().session().playing()) {
        log_in_as_new_character("Rebound");
    }
    velk_client_system_config::instance().set_auto_reconnect(true);
    const std::string target = "127.0.0.1:" + std::to_string(state().port);
    velk_test_clock_set_ms(get_time_ms());
    // The clock moves on only while an attempt is waiting: the connection's own time-outs stay put.
    auto pump_for = [](const std::string& piece, size_t mark) {
        return pump_until([&] {
            if (mw()->core().reconnect().waiting())
                velk_test_clock_advance_ms(250);
            return display_since(mark).find(piece) != std::string::npos;
        });
    };
    size_t mark = display().size();
    state().server.kill_hard();
    EXPECT_TRUE(pump_for("Reconnecting to " + target + " in 2 seconds (attempt 1)", mark))
        << display_since(mark);
    EXPECT_TRUE(pump_for("in 4 seconds (attempt 2)", mark)) << display_since(mark);
    ASSERT_TRUE(state().server.start(QV_SERVER_EXE, state().root + "/server", state().port))
        << state().server.output();
    EXPECT_TRUE(pump_for("By what name", mark)) << display_since(mark);
    EXPECT_TRUE(mw()->connection()->is_connected());
    EXPECT_EQ(display_since(mark).find("(attempt 4)"), std::string::npos) << display_since(mark);
    EXPECT_FALSE(mw()->core().reconnect().waiting());
    // The player's own disconnect is left alone.
    mark = display().size();
    type("//disconnect");
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    velk_test_clock_advance_ms(120000);
    pump(20);
    EXPECT_EQ(display_since(mark).find("Reconnecting"), std::string::npos) << display_since(mark);
    EXPECT_FALSE(mw()->connection()->is_connected());
    // A connect that never worked fails once and says where it went.
    mark = display().size();
    type("connect 127.0.0.1 1");
    ASSERT_TRUE(wait_for("Unable to connect to 127.0.0.1 port 1.", mark)) << display_since(mark);
    velk_test_clock_advance_ms(120000);
    pump(20);
    const std::string after = display_since(mark);
    EXPECT_EQ(after.find("Reconnecting"), std::string::npos) << after;
    EXPECT_EQ(after.find("Connecting to server"), after.rfind("Connecting to server")) << after;
    velk_test_clock_release();
    velk_client_system_config::instance().set_auto_reconnect(false);
}
