// The main window's keyboard reach without the toolkit: F6 round the regions, arrows and Enter inside
// them, Escape and typing back to the input line, the review keys while text keeps arriving, and
// what is spoken.
#include "app/keyboard_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/answer_text.h"
#include "app/speech_wiring.h"
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/spoken_scanner.h"
#include "fake_ports.h"
#include "foundation/event_queue.h"
#include "game/game_model.h"
#include "tests/speech/fake_speech.h"
#include "widgets/core/velk_tab_list.h"

namespace {

struct lines_source : review_text_source {
    std::vector<std::string> lines;
    uint64_t dropped = 0;
    size_t line_count() const override { return lines.size(); }
    uint64_t first_line_number() const override { return dropped; }
    std::string line_text(size_t index) const override { return index < lines.size() ? lines[index] : ""; }
};

struct recording_port : keyboard_reach_port {
    std::map<focus_region, std::vector<std::string>> items;
    std::map<focus_region, bool> shown;
    std::vector<std::string> spoken, pressed;
    focus_region marked_region = focus_region::input_line;
    size_t marked_item = 0;
    bool outlined = false;
    size_t outlined_line = 0;
    std::string input;
    int map_x = 0, map_y = 0, zoom = 0, courses = 0;

    bool region_available(focus_region region) override { return shown[region]; }
    size_t item_count(focus_region region) override { return items[region].size(); }
    std::string item_label(focus_region region, size_t item) override { return items[region].at(item); }
    void show_focus(focus_region region, size_t item) override {
        marked_region = region;
        marked_item = item;
    }
    // What an item's words become when it is pressed (a tab selected), by its words before.
    std::map<std::string, std::string> after_press;
    void press(focus_region region, size_t item) override {
        std::string& words = items[region].at(item);
        pressed.push_back(words);
        if (auto found = after_press.find(words); found != after_press.end())
            words = found->second;
    }
    std::string star_map_move(int dx, int dy) override {
        map_x += dx;
        map_y += dy;
        return "Cell " + std::to_string(map_x) + ", " + std::to_string(map_y);
    }
    std::string star_map_course() override {
        ++courses;
        return "Course set";
    }
    std::string star_map_zoom(int step) override {
        zoom += step;
        return "zoom";
    }
    std::vector<int> divider_steps;
    std::string step_divider(int direction) override {
        divider_steps.push_back(direction);
        return "divider " + std::to_string(direction);
    }
    review_text outlined_text = review_text::game;
    void outline_line(review_text text, bool on, size_t index) override {
        outlined = on;
        outlined_line = index;
        outlined_text = text;
    }
    void put_in_input_line(const std::string& text) override { input = text; }
    void speak(const std::string& text) override { spoken.push_back(text); }
};

reach_keypress key(reach_key k, bool alt = false, bool shift = false) {
    reach_keypress press;
    press.key = k;
    press.alt = alt;
    press.shift = shift;
    return press;
}

// + and - as the keyboard gives them: characters that would be typed elsewhere.
reach_keypress typed_key(reach_key k) {
    reach_keypress press = key(k);
    press.printable = true;
    return press;
}

reach_keypress typed() {
    reach_keypress press;
    press.printable = true;
    return press;
}

class keyboard_reach_test : public ::testing::Test {
  protected:
    void SetUp() override {
        text.lines = {"Welcome to the game", "You are docked at Base", "Fuel 40 of 50"};
        port.shown = {{focus_region::scrollback, true},     {focus_region::game_tabs, true},
                      {focus_region::action_buttons, true}, {focus_region::control_change, true},
                      {focus_region::channel_tabs, false},  {focus_region::star_map, false}};
        port.items[focus_region::game_tabs] = {"Main Window", "Starmap"};
        port.items[focus_region::action_buttons] = {"undock", "general scan", "refuel"};
        port.items[focus_region::control_change] = {"Starwind", "Ada"};
    }
    lines_source text;
    recording_port port;
    keyboard_reach reach{port, text};
};

TEST_F(keyboard_reach_test, f6_walks_the_shown_regions_and_announces_the_focused_item) {
    std::vector<focus_region> walked;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(reach.key(key(reach_key::f6)));
        walked.push_back(reach.region());
    }
    EXPECT_EQ(walked, (std::vector<focus_region>{focus_region::scrollback, focus_region::game_tabs,
                                                 focus_region::action_buttons, focus_region::control_change,
                                                 focus_region::input_line}));
    // Shift+F6 goes back; a region whose buttons are all gone is skipped.
    port.items[focus_region::control_change].clear();
    EXPECT_TRUE(reach.key(key(reach_key::f6, false, true)));
    EXPECT_EQ(reach.region(), focus_region::action_buttons);
    EXPECT_EQ(port.spoken.back(), "Action buttons: undock, 1 of 3");
    EXPECT_EQ(port.marked_region, focus_region::action_buttons);
}

TEST_F(keyboard_reach_test, arrows_move_enter_and_space_press_escape_and_typing_return_to_the_input_line) {
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));  // action buttons
    ASSERT_EQ(reach.region(), focus_region::action_buttons);
    reach.key(key(reach_key::right));
    EXPECT_EQ(port.marked_item, 1u);
    EXPECT_EQ(port.spoken.back(), "general scan, 2 of 3");
    reach.key(key(reach_key::left));
    reach.key(key(reach_key::left));  // round the front to the last
    EXPECT_EQ(port.marked_item, 2u);
    reach.key(key(reach_key::enter));
    reach.key(key(reach_key::home));
    reach.key(key(reach_key::space));
    EXPECT_EQ(port.pressed, (std::vector<std::string>{"refuel", "undock"}));
    // Buttons that went away under the mark: the last one left is pressed, never one past the end.
    reach.key(key(reach_key::end));
    port.items[focus_region::action_buttons] = {"launch"};
    reach.key(key(reach_key::enter));
    EXPECT_EQ(port.pressed.back(), "launch");

    // The number pad and Page Up keep their meaning; a typed character goes on to the input line.
    EXPECT_FALSE(reach.key(key(reach_key::other)));
    EXPECT_EQ(reach.region(), focus_region::action_buttons);
    EXPECT_FALSE(reach.key(typed()));
    EXPECT_EQ(reach.region(), focus_region::input_line);
    EXPECT_EQ(port.marked_region, focus_region::input_line);

    // The buttons went away under the keyboard: the key is the input line's again.
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::action_buttons);
    port.shown[focus_region::action_buttons] = false;
    EXPECT_FALSE(reach.key(key(reach_key::enter)));
    EXPECT_EQ(reach.region(), focus_region::input_line);
    port.shown[focus_region::action_buttons] = true;

    reach.key(key(reach_key::f6));
    EXPECT_TRUE(reach.key(key(reach_key::escape)));
    EXPECT_EQ(reach.region(), focus_region::input_line);
    // Escape on the input line itself is the line's own (erase, back to the newest text).
    EXPECT_FALSE(reach.key(key(reach_key::escape)));
}

TEST_F(keyboard_reach_test, review_keys_read_and_outline_the_line_while_text_keeps_arriving) {
    EXPECT_TRUE(reach.key(key(reach_key::end, true)));
    EXPECT_EQ(port.spoken.back(), "Fuel 40 of 50");
    EXPECT_TRUE(port.outlined);
    EXPECT_EQ(port.outlined_line, 2u);
    reach.key(key(reach_key::up, true));
    EXPECT_EQ(port.spoken.back(), "You are docked at Base");
    // New lines arrive and the oldest is dropped: the cursor stays on its line.
    text.lines = {"You are docked at Base", "Fuel 40 of 50", "A ship arrives", "Another"};
    text.dropped = 1;
    reach.key(key(reach_key::del, true, true));
    EXPECT_EQ(port.spoken.back(), "Line 1 of 4");
    EXPECT_EQ(port.outlined_line, 0u);
    reach.key(key(reach_key::right, true));
    EXPECT_EQ(port.spoken.back(), "are");
    reach.key(key(reach_key::right, true, true));
    EXPECT_EQ(port.spoken.back(), "r");
    reach.key(key(reach_key::down, true));
    EXPECT_EQ(port.spoken.back(), "Fuel 40 of 50");
    // The reviewed line into the input line; the outline goes, the keyboard is on the input line.
    EXPECT_TRUE(reach.key(key(reach_key::insert, true)));
    EXPECT_EQ(port.input, "Fuel 40 of 50");
    EXPECT_FALSE(port.outlined);
    // The keys the client gives other meanings stay with it.
    EXPECT_FALSE(reach.key(key(reach_key::other, true)));
    EXPECT_FALSE(reach.key(key(reach_key::up, true, true)));
}

// A search's match: the review cursor goes to its line and word, the line is outlined and read, and
// the review keys go on from there.
TEST_F(keyboard_reach_test, a_search_match_moves_the_review_cursor_and_is_read) {
    reach.review_match(review_text::game, 1, 8, "");
    EXPECT_EQ(port.spoken.back(), "You are docked at Base");
    EXPECT_TRUE(port.outlined);
    EXPECT_EQ(port.outlined_line, 1u);
    reach.key(key(reach_key::right, true));
    EXPECT_EQ(port.spoken.back(), "at") << "the word after the match's";
    reach.review_match(review_text::game, 0, 0, "Wrapped");
    EXPECT_EQ(port.spoken.back(), "Wrapped. Welcome to the game");
    EXPECT_EQ(port.outlined_line, 0u);
    reach.key(key(reach_key::down, true));
    EXPECT_EQ(port.spoken.back(), "You are docked at Base");
}

TEST_F(keyboard_reach_test, the_game_text_region_reads_with_plain_arrows_and_the_star_map_moves_its_cell) {
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::scrollback);
    EXPECT_TRUE(port.outlined);
    EXPECT_EQ(port.outlined_line, 2u);
    reach.key(key(reach_key::home));
    EXPECT_EQ(port.spoken.back(), "Welcome to the game");
    EXPECT_EQ(port.outlined_line, 0u);
    reach.key(key(reach_key::escape));
    EXPECT_FALSE(port.outlined);
    // F6 on to another region takes the outline away; round to the input line the review ends.
    reach.key(key(reach_key::f6));
    EXPECT_TRUE(port.outlined);
    reach.key(key(reach_key::f6));
    EXPECT_FALSE(port.outlined);
    reach.key(key(reach_key::up, true));
    EXPECT_TRUE(port.outlined);
    EXPECT_EQ(port.outlined_line, 1u);  // on from where it was
    for (int i = 0; i < 3; ++i) reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::input_line);
    EXPECT_FALSE(port.outlined);

    port.shown[focus_region::star_map] = true;
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::star_map);
    EXPECT_EQ(port.spoken.back(), "Star map: Cell 0, 0. Arrows move, Enter sets a course, plus and minus zoom");
    reach.key(key(reach_key::up));
    reach.key(key(reach_key::right));
    reach.key(key(reach_key::right));
    EXPECT_EQ(port.spoken.back(), "Cell 2, 1");
    reach.key(key(reach_key::enter));
    EXPECT_EQ(port.courses, 1);
    reach.key(typed_key(reach_key::plus));
    reach.key(typed_key(reach_key::plus));
    reach.key(typed_key(reach_key::minus));
    EXPECT_EQ(port.zoom, 1);
    EXPECT_EQ(reach.region(), focus_region::star_map);  // + and - are not typing here
}

// Ctrl+Alt+Up/Down move the divider from the input line and from inside a region alike, and the
// region keeps the keyboard.
TEST_F(keyboard_reach_test, ctrl_alt_arrows_move_the_divider_from_anywhere_and_say_the_shares) {
    reach_keypress up = key(reach_key::up, true);
    up.ctrl = true;
    reach_keypress down = key(reach_key::down, true);
    down.ctrl = true;
    EXPECT_TRUE(reach.key(up));
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::game_tabs);
    EXPECT_TRUE(reach.key(down));
    EXPECT_EQ(port.divider_steps, (std::vector<int>{-1, 1}));
    EXPECT_EQ(port.spoken.back(), "divider 1");
    EXPECT_EQ(reach.region(), focus_region::game_tabs);
}

TEST_F(keyboard_reach_test, a_region_that_goes_away_gives_the_keyboard_back_without_a_key) {
    // Each case: the region the keyboard is in, and how it goes away.
    struct gone_case {
        int f6_presses;
        focus_region region;
        std::function<void(recording_port&)> go;
        const char* spoken;
    };
    const gone_case cases[] = {
        {3, focus_region::action_buttons,
         [](recording_port& p) { p.shown[focus_region::action_buttons] = false; },
         "Action buttons gone. Input line"},
        {3, focus_region::action_buttons,
         [](recording_port& p) { p.items[focus_region::action_buttons].clear(); },
         "Action buttons gone. Input line"},
        {2, focus_region::game_tabs, [](recording_port& p) { p.shown[focus_region::game_tabs] = false; },
         "Game tabs gone. Input line"},
    };
    for (const gone_case& c : cases) {
        SetUp();
        for (int i = 0; i < c.f6_presses; ++i) reach.key(key(reach_key::f6));
        ASSERT_EQ(reach.region(), c.region);
        reach.tick();
        EXPECT_EQ(reach.region(), c.region) << "still there: the keyboard stays";
        c.go(port);
        reach.tick();
        EXPECT_EQ(reach.region(), focus_region::input_line) << c.spoken;
        EXPECT_EQ(port.marked_region, focus_region::input_line);
        EXPECT_EQ(port.spoken.back(), c.spoken);
        // Said once; the next F6 goes round what is shown now.
        const size_t said = port.spoken.size();
        reach.tick();
        EXPECT_EQ(port.spoken.size(), said);
        reach.key(key(reach_key::f6));
        EXPECT_EQ(reach.region(), focus_region::scrollback);
        reach.key(key(reach_key::escape));
    }
}

TEST_F(keyboard_reach_test, entering_the_game_text_reads_its_newest_line_and_follows_new_lines_until_moved) {
    reach.key(key(reach_key::end, true));
    reach.key(key(reach_key::up, true));  // an older review place
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::scrollback);
    // One answer: the name is not cut off by a line read after it.
    EXPECT_EQ(port.spoken.back(), "Game text: Fuel 40 of 50");
    EXPECT_EQ(port.outlined_line, 2u);
    text.lines.push_back("A ship arrives");
    reach.tick();
    EXPECT_EQ(port.outlined_line, 3u);
    EXPECT_EQ(reach.review().current_line(), "A ship arrives");
    reach.key(key(reach_key::up));
    EXPECT_EQ(port.spoken.back(), "Fuel 40 of 50");
    text.lines.push_back("It hails you");
    reach.tick();
    EXPECT_EQ(port.outlined_line, 2u);
    EXPECT_EQ(reach.review().current_line(), "Fuel 40 of 50");
}

TEST(keyboard_reach_channels, the_review_keys_read_the_channel_tab_in_view_and_tabs_say_their_new_text) {
    lines_source game, channel;
    game.lines = {"Docked at Base"};
    channel.lines = {"Vela: ready", "Orrin: jumping now"};
    recording_port port;
    port.shown = {{focus_region::scrollback, true}, {focus_region::channel_tabs, true}};
    port.items[focus_region::channel_tabs] = {tab_spoken_words("chat", true, false),
                                              tab_spoken_words("trade", false, true)};
    keyboard_reach reach(port, game, &channel);
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::f6));
    ASSERT_EQ(reach.region(), focus_region::channel_tabs);
    EXPECT_EQ(port.spoken.back(), "Channel tabs: chat (selected), 1 of 2");
    reach.key(key(reach_key::right));
    EXPECT_EQ(port.spoken.back(), "trade, new text, 2 of 2");
    // Enter selects the tab, which says so: its new-text mark is gone.
    port.after_press[tab_spoken_words("trade", false, true)] = tab_spoken_words("trade", true, false);
    reach.key(key(reach_key::enter));
    EXPECT_EQ(port.spoken.back(), "trade (selected)");
    // Alt and the arrows read the channel's text, outlined there; plain arrows still move the tabs.
    reach.key(key(reach_key::up, true));
    EXPECT_EQ(port.spoken.back(), "Orrin: jumping now");
    EXPECT_EQ(port.outlined_text, review_text::channel);
    reach.key(key(reach_key::up, true));
    EXPECT_EQ(port.spoken.back(), "Vela: ready");
    EXPECT_EQ(port.outlined_line, 0u);
    // Another tab in view: its review starts at its newest line again.
    reach.channel_changed();
    EXPECT_FALSE(port.outlined);
    reach.key(key(reach_key::up, true));
    EXPECT_EQ(port.spoken.back(), "Orrin: jumping now");
    // Out of the channel tabs the review keys read the game text, and one outline is shown.
    reach.key(key(reach_key::f6));
    reach.key(key(reach_key::up, true));
    EXPECT_EQ(port.spoken.back(), "Docked at Base");
    EXPECT_EQ(port.outlined_text, review_text::game);
    reach.key(key(reach_key::escape));
    EXPECT_FALSE(port.outlined);
}

// The review keys through the core's speech wiring to a stand-in speech engine.
struct speaking_port : recording_port {
    speech_wiring* speech = nullptr;
    void speak(const std::string& text) override { speech->policy().on_request(text); }
};

// The answer of an action button or a scan is a region of its own once one came: F6 reaches it after
// the buttons, it is read from its beginning, and arrows read it as they read the game text.
TEST_F(keyboard_reach_test, the_answer_panel_is_a_region_read_like_the_game_text) {
    answer_text answer;
    keyboard_reach with_answer{port, text, nullptr, &answer};
    auto walk = [&] {
        std::vector<focus_region> walked;
        do {
            with_answer.key(key(reach_key::f6));
            walked.push_back(with_answer.region());
        } while (with_answer.region() != focus_region::input_line && walked.size() < 10);
        return walked;
    };
    const std::vector<focus_region> before = walk();
    EXPECT_EQ(std::count(before.begin(), before.end(), focus_region::answer_panel), 0) << "no answer yet";
    answer.replace("~GMining claim~O of Ada\r\nOre: 40 tons\r\n");
    std::vector<focus_region> walked = walk();
    EXPECT_EQ(walked, (std::vector<focus_region>{focus_region::scrollback, focus_region::game_tabs,
                                                 focus_region::action_buttons, focus_region::answer_panel,
                                                 focus_region::control_change, focus_region::input_line}));
    for (int i = 0; i < 4; ++i) with_answer.key(key(reach_key::f6));
    ASSERT_EQ(with_answer.region(), focus_region::answer_panel);
    EXPECT_EQ(port.spoken.back(), "Answer: Mining claim of Ada");
    with_answer.key(key(reach_key::down));
    EXPECT_EQ(port.spoken.back(), "Ore: 40 tons");
    with_answer.key(key(reach_key::home, true));
    EXPECT_EQ(port.spoken.back(), "Mining claim of Ada") << "the review keys read the answer while the keyboard is there";
    EXPECT_FALSE(port.outlined) << "the game text's outline is not moved";
    with_answer.key(key(reach_key::escape));
    with_answer.key(key(reach_key::end, true));
    EXPECT_EQ(port.spoken.back(), "Fuel 40 of 50") << "back at the input line the review keys read the game text";
}

TEST(keyboard_speech, review_moves_are_spoken_when_speech_is_on_and_cut_into_what_is_read) {
    auto script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                      std::make_unique<scripted_engine>(script));
    lines_source text;
    text.lines = {"Welcome aboard", "Fuel 40 of 50"};
    speaking_port port;
    port.speech = &core.speech();
    keyboard_reach reach(port, text);
    auto spoken = [&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    };

    reach.key(key(reach_key::end, true));  // speech off: nothing
    core.speech().set_enabled(true);
    reach.key(key(reach_key::up, true));
    // Spoken once the worker has reached the engine: only then is there anything to cut into.
    ASSERT_TRUE(eventually([&] {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), "Welcome aboard") != lines.end();
    }));
    reach.key(key(reach_key::right, true));
    ASSERT_TRUE(eventually([&] {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), "aboard") != lines.end();
    }));
    for (const std::string& line : spoken())
        EXPECT_NE(line, "Fuel 40 of 50") << "spoken while speech was off";
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        EXPECT_GE(script->cancels, 1);
    }
    core.speech().set_enabled(false);
    velk_event_queue::reset_for_tests();
}

}  // namespace

// The spoken scanner's list as a region: the jump key, the arrows, the details and Enter, and the
// region gone once nothing is under the player's control.
TEST(keyboard_reach_scanner, jump_walk_details_and_enter) {
    game_model model(nullptr);
    qvclient_rpc::system_scanner_body_data system;
    for (const char* locator : {"u1 3 4", "u1 3 4 1"}) {
        auto* body = system.add_bodies();
        body->set_body_locator_string(locator);
        const bool star = std::string(locator) == "u1 3 4";
        body->set_body_kind(star ? 1 : 2);
        body->set_star_type(5);
        body->set_pos_x(star ? 0 : 1.5e11);
        body->set_temperature(star ? 5800 : 288);
    }
    model.bodies.apply_star_system_data(system);
    qvclient_rpc::ship_data_list ships;
    auto* ship = ships.add_ships();
    ship->set_ship_id(7);
    ship->set_ship_insult("Wren");
    ship->set_location_type(2);
    ship->set_system_center_locator("u1 3 4");
    ship->set_insystem_x(-1.5e11);
    model.ships.apply_ship_list(ships);
    qvclient_rpc::control_context_data control;
    control.set_ship_index(7);
    model.crew.apply_control_change(control, model.ships);
    spoken_scanner scanner(model, nullptr);

    recording_port port;
    lines_source text;
    keyboard_reach reach(port, text, nullptr, nullptr, &scanner);
    reach.jump_to(focus_region::scanner_list);
    ASSERT_EQ(reach.region(), focus_region::scanner_list);
    const struct {
        reach_key key;
        const char* spoken;
    } steps[] = {
        {reach_key::down, "Planet 1"},
        {reach_key::down, "Bottom. Planet 1"},
        {reach_key::right, "Planet 1, small rocky world, radius here"},
        {reach_key::home, "Star, class G"},
        {reach_key::enter, "Not connected: no course set"},
    };
    EXPECT_EQ(port.spoken.back(), "Scanner: Star, class G, 5800 K, 1 AU, 12 o'clock, 1 of 2");
    for (const auto& step : steps) {
        EXPECT_TRUE(reach.key(key(step.key))) << step.spoken;
        EXPECT_EQ(port.spoken.back().rfind(step.spoken, 0), 0u) << port.spoken.back();
    }
    EXPECT_TRUE(reach.key(key(reach_key::f6)));
    EXPECT_EQ(reach.region(), focus_region::input_line) << "no other region shown";
    EXPECT_TRUE(reach.key(key(reach_key::f6)));
    EXPECT_EQ(reach.region(), focus_region::scanner_list) << "F6 comes round to it";

    reach.jump_to(focus_region::scanner_list);
    control.set_ship_index(0);
    model.crew.apply_control_change(control, model.ships);
    scanner.refresh();
    reach.tick();
    EXPECT_EQ(port.spoken.back(), "Scanner gone. Input line");
    reach.jump_to(focus_region::scanner_list);
    EXPECT_EQ(port.spoken.back(), "Scanner not available");
    EXPECT_EQ(reach.region(), focus_region::input_line);
}
