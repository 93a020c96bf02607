// Speech in the shell: what the router, the command processor and the shell's notices show reaches a
// stand-in speech engine through the core's speech wiring, and a missing speech server leaves the
// client playing with one notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "fake_ports.h"
#include "foundation/event_queue.h"
#include "tests/speech/fake_speech.h"

namespace {

struct speaking_shell {
    std::shared_ptr<scripted_engine::script> script = std::make_shared<scripted_engine::script>();
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    velk_mw_core core;

    speaking_shell()
        : core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
               std::make_unique<scripted_engine>(script), quick_limits()) {}
    ~speaking_shell() { velk_event_queue::reset_for_tests(); }

    static threaded_speech_output::timing quick_limits() {
        threaded_speech_output::timing limits;
        limits.answer_timeout = std::chrono::milliseconds(2000);
        return limits;
    }
    void receive(const std::string& bytes) {
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    std::vector<std::string> spoken() {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    }
    bool was_spoken(const std::string& line) {
        auto lines = spoken();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int cancels() {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->cancels;
    }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(speech_wiring, a_server_line_is_spoken_without_its_colours_or_telnet_bytes) {
    speaking_shell shell;
    shell.core.speech().set_enabled(true);
    shell.receive("\x1b[1;31mThe hull\xff\xfb\x01 holds.\x1b[0m\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("The hull holds."); }))
        << "spoken: " << (shell.spoken().empty() ? "" : shell.spoken().back());
    shell.receive("\xff\xfe\x01");  // the server turns the echo off for a password
    EXPECT_TRUE(shell.input.masked_flag);
    shell.core.commands().process_input_line("s3cret", true);
    shell.receive("Welcome aboard.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Welcome aboard."); }));
    for (const std::string& line : shell.spoken()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(speech_wiring, a_channel_line_is_spoken_without_its_colour_codes_or_time_stamp) {
    speaking_shell shell;
    shell.settings.timestamps = true;
    shell.core.speech().set_enabled(true);
    shell.core.router().channel_send("chat", "~RVela: ~Wready to jump");
    ASSERT_TRUE(eventually([&] { return !shell.spoken().empty(); }));
    EXPECT_EQ(shell.spoken().front(), "Vela: ready to jump");
}

TEST(speech_wiring, enter_silences_what_is_being_spoken) {
    speaking_shell shell;
    shell.script->finish_lines = false;  // the line goes on being spoken
    shell.core.speech().set_enabled(true);
    shell.receive("A long description of the bridge.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("A long description of the bridge."); }));
    int before = shell.cancels();
    shell.core.commands().process_input_line("look", true);
    EXPECT_TRUE(eventually([&] { return shell.cancels() > before; }));
}

TEST(speech_wiring, switched_off_it_speaks_nothing) {
    speaking_shell shell;
    shell.receive("Not for the ears.\r\n");
    shell.core.router().channel_send("chat", "~RNor this.");
    shell.core.output().show_notice("Nor the client's own words.");
    shell.core.speech().set_enabled(true);
    shell.receive("Marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Marker."); }));
    EXPECT_EQ(shell.spoken(), std::vector<std::string>{"Marker."});
    shell.core.speech().set_enabled(false);
    shell.receive("Off again.\r\n");
    shell.core.speech().set_enabled(true);
    shell.receive("Second marker.\r\n");
    ASSERT_TRUE(eventually([&] { return shell.was_spoken("Second marker."); }));
    EXPECT_FALSE(shell.was_spoken("Off again."));
}

TEST(speech_wiring, no_speech_server_leaves_one_notice_and_the_game_going_on) {
    speaking_shell shell;
    shell.script->connect_ok = false;
    shell.core.speech().set_enabled(true);
    shell.receive("First line.\r\n");
    const std::string notice = "Speech is off: no speech server answered";
    ASSERT_TRUE(eventually([&] {
        velk_event_queue::instance().run_due();
        return shell.display.plain().find(notice) != std::string::npos;
    })) << "the failure reached the player on this thread";
    shell.receive("Second line.\r\n");
    shell.core.output().show_notice("Connected.");
    velk_event_queue::instance().run_due();
    std::string shown = shell.display.plain();
    EXPECT_EQ(occurrences(shown, notice), 1u) << shown;
    EXPECT_NE(shown.find("Second line."), std::string::npos) << "the game text still shows";
    EXPECT_TRUE(shell.spoken().empty());
}
