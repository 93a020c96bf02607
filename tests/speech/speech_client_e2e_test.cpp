// The client's speech end to end: the application and its main window against a qvserver child
// process, speaking through a private speech-dispatcher (tests/speech/speech_dispatcher_server.h)
// found through SPEECHD_ADDRESS, as a player's own server would be. What was spoken is read back
// from the speech server's log. Runs under Xvfb.
#include "tests/app/app_gui_fixture.h"
#include "tests/speech/speech_dispatcher_server.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include "app/main_window_keys.h"
#include "app/speech_preferences_dialog.h"
#include "app/zclient_command_line_editor.h"
#include "displays/spoken_scanner.h"
#include "text/wx/find_field.h"
#include "app/find_field_glue.h"
#include "displays/wx/main_tabbed_display.h"
#include "app/zclient_command_line_editor.h"

namespace {

using speech_test::speech_dispatcher_server;
using speech_test::times_received;

struct speech_state {
    std::optional<speech_dispatcher_server> speech;
    std::string skip_reason;
};

speech_state& speech() {
    static speech_state instance;
    return instance;
}

// The client finds the server here, as a player's own would be found; SPEECHD_CMD, the command that
// starts a missing server, starts nothing.
void point_speech_at(const std::string& socket) {
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
    setenv("SPEECHD_CMD", "/bin/true", 1);
}

std::string speech_log() {
    return speech().speech ? speech().speech->log() : std::string();
}

// Waits (pumping the window) until the speech server's log holds `text` as sent by a client.
bool wait_spoken(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return pump_until([&] { return times_received(speech_log(), text) > 0; }, limit);
}

// The last lines the speech server received from clients, for failure messages.
std::string last_received(size_t count = 12) {
    std::string log = speech_log();
    std::vector<std::string> lines;
    for (size_t at = log.find("DATA:|"); at != std::string::npos; at = log.find("DATA:|", at + 1))
        lines.push_back(log.substr(at + 6, log.find('\n', at) - at - 6));
    std::string out = "\nthe speech server received last:";
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += "\n  " + lines[i];
    return out;
}

void press_key(int code, bool ctrl, bool shift) {
    static_cast<zclient_command_line_editor*>(mw()->text().input_line())
        ->special_key(code, ctrl, false, shift);
    pump(2);
}

class speech_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        speech().speech.emplace();
        speech().skip_reason = speech().speech->start();
        if (!speech().skip_reason.empty()) {
            speech().speech.reset();
            return;
        }
        point_speech_at(speech().speech->socket_path());
        gui_state& s = state();
        char root_template[] = "/tmp/qv_speech_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(root_template), nullptr);
        s.root = root_template;
        mkdir((s.root + "/server").c_str(), 0700);
        s.appdata.emplace();
        ASSERT_TRUE(s.server.start(QV_SERVER_EXE, s.root + "/server", 0)) << s.server.output();
        s.port = s.server.port();
        write_system_config(s.appdata->config_directory(), {{"uuid", "DFLTspeechtest0000000000"},
                                                            {"uuid_create_time", "0"},
                                                            {"system_audio_enable", "0"},
                                                            {"server_host", "127.0.0.1"},
                                                            {"server_port", std::to_string(s.port)},
                                                            {"web_host", "127.0.0.1:1"},
                                                            {"website_host", "127.0.0.1"}});
        ASSERT_NO_FATAL_FAILURE(start_client_application("test_speech_client"));
    }

    void TearDown() override {
        stop_client_application();
        state().server.stop();
        state().appdata.reset();
        speech().speech.reset();
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new speech_environment);

#define SKIP_WITHOUT_SPEECH_SERVER()   \
    if (!speech().skip_reason.empty()) \
    GTEST_SKIP() << "speech-dispatcher cannot run here: " << speech().skip_reason

}  // namespace

TEST(speech_client, a_server_line_and_the_game_half_are_spoken) {
    SKIP_WITHOUT_SPEECH_SERVER();
    ASSERT_TRUE(pump_until([] { return mw()->status_text() == "connected"; })) << display();
    ASSERT_TRUE(wait_for("By what name"));
    log_in_as_new_character("Corvin");
    press_key('S', true, true);  // Ctrl+Shift+S in the input line: the menu's switch, not Ctrl+S
    EXPECT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));

    size_t mark = display().size();
    type("look");
    ASSERT_TRUE(wait_for("Starwind is", mark)) << display_since(mark);
    EXPECT_TRUE(wait_spoken("Starwind is docked"))
        << "the server's line, without its colours" << last_received();

    press_key('L', true, true);
    EXPECT_TRUE(wait_spoken("Ship: Starwind. ")) << "Ctrl+Shift+L: the status lines" << last_received();
    press_key('A', true, true);
    EXPECT_TRUE(wait_spoken("Actions: ")) << "Ctrl+Shift+A: the action buttons" << last_received();

    type("undock");
    EXPECT_TRUE(wait_spoken("Close Orbit, System "))
        << "the new place, once the model has it" << last_received();
    type("dock");
    EXPECT_TRUE(wait_spoken("Docked, System ")) << last_received();
}

// A line a trigger gags is neither shown nor spoken; the line after it is.
TEST(speech_client, a_gagged_line_is_neither_shown_nor_spoken) {
    SKIP_WITHOUT_SPEECH_SERVER();
    type("//trigger {secret plans} {} gag");
    size_t mark = display().size();
    const std::string text = "The \x1b[33msecret plans\x1b[0m are aboard.\r\nThe gag test is over.\r\n";
    mw()->core().router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_TRUE(wait_spoken("The gag test is over.")) << last_received();
    EXPECT_EQ(times_received(speech_log(), "secret plans"), 0u) << last_received();
    EXPECT_EQ(display_since(mark).find("secret plans"), std::string::npos) << display_since(mark);
    type("//trigger -d {secret plans}");
}

// An action button's answer lands in the tab's panel and is spoken like game text.
TEST(speech_client, an_action_buttons_scan_is_spoken) {
    SKIP_WITHOUT_SPEECH_SERVER();
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    auto press = [&](const std::string& label) {
        for (action_button* button : tab->buttons())
            if (button && button->IsShown() && button->label() == label) {
                button->handle_left_down();
                button->handle_left_up();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(pump_until([&] { return press("undock"); }));
    ASSERT_TRUE(pump_until([&] { return press("general scan"); }));
    const answer_text& answer = mw()->core().router().answer();
    ASSERT_TRUE(pump_until([&] { return answer.line_count() > 0; }));
    std::string first;
    for (const std::string& line : answer.lines())
        if (first.empty() && line.find_first_not_of(' ') != std::string::npos)
            first = line.substr(0, 40);
    EXPECT_TRUE(wait_spoken(first)) << first << last_received();
    type("dock");
}

TEST(speech_client, enter_silences_what_is_being_spoken) {
    SKIP_WITHOUT_SPEECH_SERVER();
    size_t cancels = times_received(speech_log(), "CANCEL SELF");
    std::string long_line = "The chronicle of the station begins";
    for (int i = 0; i < 40; ++i) long_line += " and goes on";
    mw()->core().router().text_block(reinterpret_cast<const unsigned char*>((long_line + "\r\n").data()),
                                     long_line.size() + 2);
    ASSERT_TRUE(wait_spoken("The chronicle of the station begins"));
    type("score");
    EXPECT_TRUE(pump_until([&] { return times_received(speech_log(), "CANCEL SELF") > cancels; }))
        << "Enter sends a cancel to the speech server";
}

TEST(speech_client, a_burst_of_ten_thousand_lines_ends_in_one_skip_line) {
    SKIP_WITHOUT_SPEECH_SERVER();
    size_t skips = times_received(speech_log(), "Skipped ");
    std::string burst;
    for (int i = 0; i < 10000; ++i) burst += "Burst line " + std::to_string(i) + " of the flood.\r\n";
    size_t mark = display().size();
    mw()->core().router().text_block(reinterpret_cast<const unsigned char*>(burst.data()), burst.size());
    ASSERT_TRUE(wait_spoken("Burst line 9999 of the flood.", std::chrono::seconds(120)))
        << "the newest lines are spoken after the skip";
    std::string log = speech_log();
    EXPECT_EQ(times_received(log, "Skipped "), skips + 1) << last_received(30);
    size_t skip_at = log.rfind("DATA:|Skipped ");
    ASSERT_NE(skip_at, std::string::npos);
    size_t end = log.find('\n', skip_at);
    std::string skip_line = log.substr(skip_at + 6, end - skip_at - 6);
    EXPECT_NE(skip_line.find(" lines."), std::string::npos) << skip_line;
    EXPECT_LE(times_received(log, "Burst line "), 40u) << "a backlog of 20, not the whole burst";
    pump_until(
        [&] { return display_since(mark).find("Burst line 9999 of the flood.") != std::string::npos; });
    std::string shown = display_since(mark);
    EXPECT_NE(shown.find("Burst line 0 of the flood."), std::string::npos) << "the scrollback keeps it all";
    EXPECT_NE(shown.find("Burst line 9999 of the flood."), std::string::npos);
}

template <class Control>
void change(Control* control, wxEventType type, int value) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
    pump(2);
}

// Preferences / Speech Settings: every change reaches the speech server at once, is heard in a
// sample and is kept in the character's record; the voices come only when asked for.
TEST(speech_client, speech_settings_apply_at_once_and_voices_come_on_request) {
    SKIP_WITHOUT_SPEECH_SERVER();
    mw()->run_menu_command(MENU_SPEECH_SETTINGS);
    speech_preferences_dialog* dialog = mw()->speech_settings_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShown(); }));
    EXPECT_EQ(dialog->rate()->GetValue(), 0);
    EXPECT_EQ(dialog->voice_list()->GetCount(), 1u) << "only the server's default before fetching";

    dialog->rate()->SetValue(40);
    change(dialog->rate(), wxEVT_SLIDER, 40);
    EXPECT_EQ(ZConfig::instance().current().speech_rate, 40);
    EXPECT_TRUE(wait_spoken("SET SELF RATE 40")) << last_received();
    EXPECT_TRUE(wait_spoken("Rate 40")) << "a change of the sound is heard at once" << last_received();

    size_t before = times_received(speech_log(), "Quiet channel line");
    dialog->kind_switch(1)->SetValue(false);  // channel lines
    change(dialog->kind_switch(1), wxEVT_CHECKBOX, 0);
    EXPECT_EQ(ZConfig::instance().current().speak_channels, 0);
    mw()->core().router().channel_send("chat", "~RQuiet channel line");
    mw()->core().output().show_notice("Notice after the quiet line.");
    ASSERT_TRUE(wait_spoken("Notice after the quiet line."));
    EXPECT_EQ(times_received(speech_log(), "Quiet channel line"), before);

    dialog->fetch_button()->SetFocus();
    dialog->fetch_voices();
    EXPECT_TRUE(dialog->fetch_button()->IsEnabled()) << "the button under the keyboard stays usable";
    ASSERT_TRUE(pump_until([&] { return dialog->voice_list()->GetCount() > 100; }, std::chrono::seconds(180)))
        << "espeak-ng offers thousands of voices";
    dialog->voice_filter()->SetValue("english");  // the list narrows as the player types
    pump(2);
    ASSERT_GT(dialog->voice_list()->GetCount(), 1u);
    int pick = 1;
    for (unsigned i = 1; i < dialog->voice_list()->GetCount(); ++i) {
        EXPECT_TRUE(dialog->voice_list()->GetString(i).Lower().Contains("english"))
            << dialog->voice_list()->GetString(i);
    }
    std::string voice = dialog->voice_list()->GetString(unsigned(pick)).ToStdString();
    dialog->voice_list()->SetSelection(pick);
    change(dialog->voice_list(), wxEVT_LISTBOX, pick);
    EXPECT_EQ(ZConfig::instance().current().speech_voice, voice);
    EXPECT_TRUE(wait_spoken("SET SELF SYNTHESIS_VOICE " + voice)) << last_received();
    if (const char* shot = getenv("QV_SPEECH_SETTINGS_SCREENSHOT")) {
        pump(10);
        EXPECT_EQ(std::system(("import -window root " + std::string(shot)).c_str()), 0);
    }
    dialog->Hide();
    // Back to the defaults, so the tests after this one hear the usual kinds.
    dialog->kind_switch(1)->SetValue(true);
    change(dialog->kind_switch(1), wxEVT_CHECKBOX, 1);
}

// Speech Settings by kind: the alerts' own rate is kept for the character and set on the speech
// server before an alert and the general one after it; "Same as all speech" takes it back. The fuel
// level and sound placement beside the alerts' switch reach the alerts and the sound player.
TEST(speech_client, a_kinds_own_voice_the_fuel_level_and_placement_are_set_in_speech_settings) {
    SKIP_WITHOUT_SPEECH_SERVER();
    mw()->run_menu_command(MENU_SPEECH_SETTINGS);
    speech_preferences_dialog* dialog = mw()->speech_settings_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShown(); }));
    EXPECT_EQ(dialog->voice_kind()->GetName(), "Voice used for");
    EXPECT_FALSE(dialog->same_as_all_button()->IsEnabled()) << "all speech is no kind";
    const int general_rate = ZConfig::instance().current().speech_rate;

    dialog->voice_kind()->SetSelection(4);  // alerts
    change(dialog->voice_kind(), wxEVT_CHOICE, 4);
    EXPECT_EQ(dialog->rate()->GetValue(), general_rate) << "an alert sounds as all speech until set";
    dialog->rate()->SetValue(73);
    change(dialog->rate(), wxEVT_SLIDER, 73);
    EXPECT_EQ(ZConfig::instance().current().speech_alert_rate, 73);
    EXPECT_EQ(ZConfig::instance().current().speech_rate, general_rate);
    EXPECT_EQ(ZConfig::instance().current().speech_alert_pitch, character_config::speech_unset);
    ASSERT_TRUE(wait_spoken("Alerts: rate 73")) << last_received();

    mw()->core().output().show_notice("Notice 5521 in the general voice.");
    mw()->core().speech().policy().alert("Alert 5522 in its own voice.");
    mw()->core().output().show_notice("Notice 5523 in the general voice again.");
    ASSERT_TRUE(wait_spoken("Notice 5523 in the general voice again.")) << last_received();
    const std::string log = speech_log();
    const size_t alert = log.find("Alert 5522");
    const size_t after = log.find("Notice 5523");
    const size_t own_rate = log.rfind("SET SELF RATE 73", alert);
    const size_t back = log.find("SET SELF RATE " + std::to_string(general_rate), alert);
    EXPECT_NE(own_rate, std::string::npos) << "the alert's rate set before it";
    EXPECT_LT(back, after) << "the general rate set again before the next notice";

    dialog->use_general_voice();
    EXPECT_EQ(ZConfig::instance().current().speech_alert_rate, character_config::speech_unset);
    EXPECT_EQ(dialog->rate()->GetValue(), general_rate);

    wxSpinEvent fuel(wxEVT_SPINCTRL, dialog->fuel_alert_level()->GetId());
    fuel.SetEventObject(dialog->fuel_alert_level());
    dialog->fuel_alert_level()->SetValue(35);
    fuel.SetValue(35);
    dialog->fuel_alert_level()->GetEventHandler()->ProcessEvent(fuel);
    EXPECT_EQ(ZConfig::instance().current().fuel_alert_level, 35);
    EXPECT_EQ(mw()->core().thresholds().settings().fuel_below, 35);
    dialog->fuel_alert_level()->SetValue(5000);  // beyond the range: the control keeps it within
    EXPECT_EQ(dialog->fuel_alert_level()->GetValue(), 1000);

    EXPECT_TRUE(dialog->place_sounds()->GetValue());
    dialog->place_sounds()->SetValue(false);
    change(dialog->place_sounds(), wxEVT_CHECKBOX, 0);
    EXPECT_EQ(ZConfig::instance().current().place_sounds, 0);
    EXPECT_FALSE(mw()->core().sound_placement().enabled());

    // Back to the defaults for the tests after this one.
    dialog->place_sounds()->SetValue(true);
    change(dialog->place_sounds(), wxEVT_CHECKBOX, 1);
    dialog->fuel_alert_level()->SetValue(20);
    fuel.SetValue(20);
    dialog->fuel_alert_level()->GetEventHandler()->ProcessEvent(fuel);
    dialog->voice_kind()->SetSelection(0);
    change(dialog->voice_kind(), wxEVT_CHOICE, 0);
    dialog->Hide();
}

// Speech fails: the game goes on, and one press of the switch (its tick still on) brings speech back.
TEST(speech_client, with_no_speech_server_the_client_plays_on_and_one_press_reconnects) {
    SKIP_WITHOUT_SPEECH_SERVER();
    speech().speech->stop();
    mw()->run_menu_command(MENU_SPEAK_INCOMING_TEXT);  // off
    ASSERT_FALSE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));
    size_t mark = display().size();
    mw()->run_menu_command(MENU_SPEAK_INCOMING_TEXT);  // on: nobody answers
    // "no speech server answered", or "the speech server went away" when the worker finds the old
    // connection gone before it has let it go: either way one line tells the player.
    ASSERT_TRUE(wait_for("Speech is off: ", mark)) << display_since(mark);
    EXPECT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT)) << "the player's choice is kept";
    type("look");
    ASSERT_TRUE(wait_for("Starwind is", mark)) << "the game goes on";
    // The line may be the report of the old connection going away, while the new attempt still
    // waits for a server: a press now would turn off a speech that is trying. Its own failure first.
    ASSERT_TRUE(pump_until([] { return mw()->core().speech().failed(); }));

    speech().speech.emplace();
    ASSERT_EQ(speech().speech->start(), "");
    point_speech_at(speech().speech->socket_path());
    mw()->run_menu_command(MENU_SPEAK_INCOMING_TEXT);  // one press: on again, reconnecting
    EXPECT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));
    mark = display().size();
    type("look");
    ASSERT_TRUE(wait_for("Starwind is", mark));
    EXPECT_TRUE(wait_spoken("Starwind is docked")) << "speech came back with one press" << last_received();
}

// By keys and ear: the client's own answers are heard, F6 into the game text says its name with the
// newest line, and a part that goes away under the keyboard says that the keyboard is back.
TEST(speech_client, the_clients_answers_and_the_keyboards_moves_are_heard) {
    SKIP_WITHOUT_SPEECH_SERVER();
    ASSERT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));
    auto* editor = static_cast<zclient_command_line_editor*>(mw()->text().input_line());
    auto key = [editor](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        editor->handle_key_down(event);
        pump(2);
    };

    // Its number depends on what the tests before it made, in a run of the whole program.
    const size_t made_before = times_received(speech_log(), " made.");
    type("//trigger {hull breach} flee");
    EXPECT_TRUE(pump_until([&] { return times_received(speech_log(), " made.") > made_before; },
                           std::chrono::seconds(30)))
        << last_received();
    // A long screen keeps its newest lines when the flood rule cuts it: its last key is heard.
    mw()->run_menu_command(MENU_KEYBOARD_HELP);
    EXPECT_TRUE(wait_spoken("trigger aliases 'f01' through 'f12'")) << last_received();

    type("//echo The newest line here");
    key(WXK_F6);
    EXPECT_TRUE(wait_spoken("Game text: The newest line here")) << last_received();
    key(WXK_ESCAPE);

    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    ASSERT_TRUE(pump_until([] { return mw()->text().channel_window_shown(); }));
    for (int i = 0; i < 8 && mw()->keys().reach().region() != focus_region::channel_tabs; ++i) key(WXK_F6);
    ASSERT_EQ(mw()->keys().reach().region(), focus_region::channel_tabs);
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    EXPECT_TRUE(wait_spoken("Channel tabs gone. Input line")) << last_received();
    EXPECT_EQ(mw()->keys().reach().region(), focus_region::input_line);
}

// The spoken scanner by keys and ear: Ctrl+Shift+R takes the keyboard to the list, the arrows walk
// it nearest first, Right reads the details, Ctrl+Shift+N names the nearest planet and star, and
// Enter on a planet sets the course the close-orbit display's right click would, which the server
// carries out.
TEST(speech_client, the_spoken_scanner_is_walked_by_keys_and_sets_a_course) {
    SKIP_WITHOUT_SPEECH_SERVER();
    ASSERT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));
    game_model& model = mw()->core().game().model();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship() != nullptr; }));
    if (model.ships.controlled_ship()->location_type == SHIP_DOCKED)
        type("undock");
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    const std::string orbited = model.ships.controlled_ship()->system_center_locator;
    auto* editor = static_cast<zclient_command_line_editor*>(mw()->text().input_line());
    auto key = [editor](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        editor->handle_key_down(event);
        pump(2);
    };
    keyboard_reach& reach = mw()->keys().reach();
    spoken_scanner& scanner = mw()->core().scanner();

    press_key('N', true, true);
    EXPECT_TRUE(wait_spoken("Nearest planet: Planet ")) << "Ctrl+Shift+N" << last_received();
    press_key('R', true, true);
    ASSERT_EQ(reach.region(), focus_region::scanner_list);
    EXPECT_TRUE(wait_spoken("Scanner: ")) << "Ctrl+Shift+R" << last_received();

    // Down the list to the first planet that is not the one orbited, each step heard.
    body_location here;
    ASSERT_TRUE(here.parse(orbited.c_str()));
    std::string planet;
    for (size_t i = 0; i < scanner.entries().size() && planet.empty(); ++i) {
        key(WXK_DOWN);
        const scanner_entry& entry = scanner.entries()[scanner.place()];
        if (entry.kind == scanner_kind::planet && !(entry.place == here))
            planet = entry.place.text();
    }
    ASSERT_FALSE(planet.empty()) << "a system of several planets";
    const std::string words = scanner.current();
    EXPECT_TRUE(wait_spoken(words.substr(0, words.find(',')))) << words << last_received();
    key(WXK_RIGHT);
    EXPECT_TRUE(wait_spoken(", radius ")) << "the details" << last_received();

    key(WXK_RETURN);
    const std::string number = planet.substr(planet.rfind(' ') + 1);
    EXPECT_TRUE(wait_spoken("Course set to planet " + number)) << last_received();
    EXPECT_TRUE(pump_until([&] {
        const DisplayShip* ship = model.ships.controlled_ship();
        return ship && ship->location_type == SHIP_CLOSE_ORBIT && ship->system_center_locator == planet;
    })) << "the ship arrives in the planet's orbit";
    key(WXK_ESCAPE);
    EXPECT_EQ(reach.region(), focus_region::input_line);
}

// Search by ear: the find field's match is read and the review cursor moves to it; Enter reads the
// older matches (the echo of the typed command among them); a search that finds nothing says so.
TEST(speech_client, a_find_match_is_read_and_the_review_cursor_moves_there) {
    SKIP_WITHOUT_SPEECH_SERVER();
    ASSERT_TRUE(mw()->menu_checked(MENU_SPEAK_INCOMING_TEXT));
    type("//echo the quartz needle glints once");
    type("//echo filler between");
    type("//echo the quartz needle glints twice");
    ASSERT_TRUE(wait_for("glints twice"));
    // Heard once already as game text: each match read counts once more.
    auto heard = [](const std::string& text) { return times_received(speech_log(), text); };
    const size_t twice_before = heard("the quartz needle glints twice");
    const size_t once_before = heard("the quartz needle glints once");
    mw()->run_menu_command(MENU_FIND);
    ASSERT_TRUE(
        pump_until([] { return mw()->find().field() != nullptr && mw()->find().field()->is_open(); }));
    find_field* field = mw()->find().field();
    keyboard_reach& reach = mw()->keys().reach();
    field->set_query("quartz needle");
    EXPECT_TRUE(pump_until([&] { return heard("the quartz needle glints twice") > twice_before; },
                           std::chrono::seconds(30)))
        << last_received();
    EXPECT_EQ(reach.review().current_line(), "the quartz needle glints twice");
    EXPECT_TRUE(mw()->text().main_display_control()->model().review_outline_active());
    for (int i = 0; i < 4 && reach.review().current_line() != "the quartz needle glints once"; ++i)
        field->step(true);
    EXPECT_EQ(reach.review().current_line(), "the quartz needle glints once");
    EXPECT_TRUE(pump_until([&] { return heard("the quartz needle glints once") > once_before; },
                           std::chrono::seconds(30)))
        << last_received();
    field->set_query("no such words anywhere");
    EXPECT_TRUE(wait_spoken("Not found")) << last_received();
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(field->entry());
    field->entry()->GetEventHandler()->ProcessEvent(escape);
    EXPECT_TRUE(pump_until([&] { return !field->is_open(); }));
    reach.back_to_input_line();
}
