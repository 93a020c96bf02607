// The sound wiring of the shell: "sound" packets through the soundpack player into the mixer, the
// "Enable Sounds" toggle and the start-up check against the audio output, the updater's status lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/audio_switch.h"
#include "app/soundpack_player.h"
#include "audio/velk_audio_mixer.h"
#include "audio/velk_soundpack.h"
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "config/config_directory.h"
#include "config/system_config.h"
#include "config/zconfig.h"
#include "fake_ports.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/test_resets.h"
#include "tests/support/temporary_appdata.h"

namespace fs = std::filesystem;

namespace {
// Records each start and stop in calls, in order; start succeeds and leaves the output running
// only when device is true, and stop always clears it.
struct fake_audio_output : audio_output_port {
    bool device = true;
    bool on = false;
    std::vector<std::string> calls;
    bool start() override {
        calls.push_back("start");
        on = device;
        return device;
    }
    void stop() override {
        calls.push_back("stop");
        on = false;
    }
    bool running() const override { return on; }
};

// The configuration's view of the windows, as the main window's own: audio goes to the audio output.
struct audio_view : character_config_view {
    // Only changes to menu id 19 are recorded, as "19 on" or "19 off"; the other view calls do
    // nothing except the audio start and stop.
    std::vector<std::string> checks;
    character_font current_text_font() override { return {"Monospace 10", 10}; }
    character_font current_button_font() override { return {"Sans 10", 10}; }
    void apply_text_font(const std::string&, int) override {}
    void apply_button_font(const std::string&, int) override {}
    void set_menu_check(int menu_id, bool checked) override {
        if (menu_id == 19)
            checks.push_back(checked ? "19 on" : "19 off");
    }
    void set_button_tooltips(bool) override {}
    void set_compact_spacing(bool) override {}
    void set_ansi_palette(int) override {}
    void set_keypad_walking(bool) override {}
    void set_last_command_selection(bool) override {}
    void set_url_hotlinking(bool) override {}
    void set_main_scrollbar(bool) override {}
    void set_channel_window(bool) override {}
    void set_scanner_scale(int) override {}
    void request_relayout() override {}
    void redraw_buttons(int) override {}
    void redraw_background(int, int) override {}
    // These reach whatever audio_output() returns, which SetUp replaces with output_, so the fake
    // sees every start and stop the configuration asks for.
    bool start_audio_output() override { return audio_output().start(); }
    void stop_audio_output() override { audio_output().stop(); }
};

// The whole file is read as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class audio_switch_test : public ::testing::Test {
  protected:
    // The temporary appdata comes first, then the process state is reset and the config directory
    // and file are set up under it; only then are the view and fake output installed.
    void SetUp() override {
        saved_level_ = log_level;
        appdata_.emplace();
        root_ = appdata_->root();
        ASSERT_FALSE(root_.empty());
        reset_process_state_for_tests();
        log_level = 2;
        ASSERT_TRUE(velk_client_set_up_config_directory("Quorvane"));
        velk_client_system_config::instance().load_system_config_file("quorvane.cfg");
        ZConfig::set_view(&view_);
        replace_audio_output(&output_);
    }
    // Undoes SetUp in reverse: the fake output is taken out before state is reset and the appdata
    // dropped, and the saved log level is put back.
    void TearDown() override {
        replace_audio_output(nullptr);
        reset_process_state_for_tests();
        appdata_.reset();
        log_level = saved_level_;
    }
    int audio_setting() const { return velk_client_system_config::instance().get_system_audio_enable(); }
    std::string saved_file() const { return read_file(root_ / "Quorvane" / "quorvane.cfg"); }

    fs::path root_;
    fake_audio_output output_;
    audio_view view_;

  private:
    int saved_level_ = 1;
    std::optional<temporary_appdata> appdata_;
};
}  // namespace

// With no device, boot start fails: the callback runs exactly once, the setting is switched off in
// memory and in the saved file, and the tick goes off.
TEST_F(audio_switch_test, a_failed_start_at_boot_switches_audio_off_for_good) {
    output_.device = false;
    int ticks_cleared = 0;
    log_capture log;
    EXPECT_FALSE(start_audio_at_boot([&] { ++ticks_cleared; }));
    EXPECT_TRUE(
        log.contains("Warning in velk_mw::delayed_initialization() - unable to open audio path.  "
                     "Disabling in config.\n"));
    EXPECT_EQ(audio_setting(), 0);
    EXPECT_EQ(ticks_cleared, 1);
    EXPECT_EQ(view_.checks.back(), "19 off");
    EXPECT_NE(saved_file().find("<system_audio_enable>0</system_audio_enable>"), std::string::npos);
    EXPECT_EQ(output_.calls.front(), "start");
}

TEST_F(audio_switch_test, boot_starts_audio_only_when_enabled) {
    log_capture log;
    // The callback fails the test if it runs, so a working device must never have its tick
    // cleared.
    EXPECT_TRUE(start_audio_at_boot([] { FAIL() << "tick cleared with a working device"; }));
    EXPECT_EQ(output_.calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(audio_setting(), 1);
    stop_audio_before_exit();
    stop_audio_before_exit();  // already silent: the driver is not asked again
    EXPECT_EQ(output_.calls, (std::vector<std::string>{"start", "stop"}));

    // With the setting off, boot leaves the output alone entirely and logs no warning.
    velk_client_system_config::instance().set_system_audio_enable(0);
    output_.calls.clear();
    EXPECT_FALSE(start_audio_at_boot([] {}));
    EXPECT_TRUE(output_.calls.empty());
    EXPECT_FALSE(log.contains("unable to open audio path"));
}

// Each toggle flips the stored setting, starts or stops the output to match, and changes the tick
// once.
TEST_F(audio_switch_test, enable_sounds_toggles_the_setting_and_the_output) {
    ASSERT_TRUE(start_audio_at_boot([] {}));
    toggle_system_audio();
    EXPECT_EQ(audio_setting(), 0);
    EXPECT_FALSE(output_.running());
    toggle_system_audio();
    EXPECT_EQ(audio_setting(), 1);
    EXPECT_TRUE(output_.running());
    EXPECT_EQ(output_.calls, (std::vector<std::string>{"start", "stop", "start"}));
    EXPECT_EQ(view_.checks, (std::vector<std::string>{"19 off", "19 on"}));

    // Switching on without a device leaves it off, tick cleared, and says why.
    EXPECT_EQ(toggle_system_audio(), "");
    output_.device = false;
    log_capture log;
    EXPECT_EQ(toggle_system_audio(), SOUNDS_STAY_OFF_NOTICE);
    EXPECT_EQ(audio_setting(), 0);
    EXPECT_EQ(view_.checks.back(), "19 off");
    EXPECT_TRUE(log.contains("ZConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"));
    EXPECT_NE(saved_file().find("<system_audio_enable>0</system_audio_enable>"), std::string::npos);
}

TEST(soundpack_player, a_sound_packet_queues_a_playout_from_the_soundpack) {
    // The mixer is one shared instance, so it is reset before and after to keep queued playouts
    // from leaking between tests.
    velk_audio_mixer::instance().reset_for_tests();
    velk_soundpack pack;
    pack.set_paths(QV_APP_TEST_SOUNDS, nullptr);
    soundpack_player player(pack);
    shell_fixture shell(&player);
    {
        log_capture log;  // refused and missing names are only logged
        shell.core.router().sound("ui/beep");
        shell.core.router().sound("ui/beep extra words");
        shell.core.router().sound("../../etc/passwd");
        shell.core.router().sound("ui/no_such_sound");
        shell.settings.audio = false;
        shell.core.router().sound("ui/chat");
        EXPECT_TRUE(log.contains("refused sound name '../../etc/passwd'"));
    }
    // Only two of the five packets queue a playout; the last was sent with audio off in the
    // shell's settings.
    EXPECT_EQ(velk_audio_mixer::instance().incoming_count(), 2);
    velk_audio_mixer::instance().reset_for_tests();
}

namespace {

// The loudest sample on each side of what the mixer plays next.
std::pair<int, int> loudest_sides(int frames) {
    // Samples are interleaved stereo, two per frame, left at even indexes and right at odd: frame
    // 3 is out[6] and out[7].
    std::vector<int16_t> out(size_t(frames) * 2);
    velk_audio_mixer::instance().mix(out.data(), frames);
    int left = 0, right = 0;
    for (int i = 0; i < frames; ++i) {
        // abs is taken on int, so -32768 becomes 32768 without overflowing int16_t.
        left = std::max(left, std::abs(int(out[size_t(i) * 2])));
        right = std::max(right, std::abs(int(out[size_t(i) * 2 + 1])));
    }
    return {left, right};
}

}  // namespace

// A docking sound from the game: heard from the starport's side (to the right of a ship sailing
// east with the starport south of it), and centred once placement is off.
TEST(soundpack_player, a_placed_sound_is_heard_from_its_side_and_centred_with_placement_off) {
    // One astronomical unit in metres, used to set the bodies and the ship at planetary distances.
    constexpr double AU = 1.495978707e11;
    velk_audio_mixer::instance().reset_for_tests();
    velk_soundpack pack;
    pack.set_paths(QV_APP_TEST_SOUNDS, nullptr);
    soundpack_player player(pack);
    shell_fixture shell(&player);
    player.set_placement(&shell.core.sound_placement());
    packet_sink& game = shell.core.game().sink();
    qvclient_rpc::system_scanner_body_data system;
    // Two bodies: the centre "u1 3 4" at the origin and the starport's body "u1 3 4 1" one AU
    // along x and half an AU along negative y.
    for (const auto& [locator, kind, x, y] :
         {std::tuple{"u1 3 4", 1, 0.0, 0.0}, std::tuple{"u1 3 4 1", 2, 1.0 * AU, -0.5 * AU}}) {
        auto* body = system.add_bodies();
        body->set_body_locator_string(locator);
        body->set_body_kind(kind);
        body->set_pos_x(x);
        body->set_pos_y(y);
    }
    game.star_system(system);
    qvclient_rpc::starport_data port;
    port.set_starport_location("u1 3 4 1");
    port.set_printable_name("Vela Station");
    port.add_rooms()->set_short_desc("Hangar Bay");
    game.starport(port);
    qvclient_rpc::ship_data wren;
    wren.set_ship_id(7);
    wren.set_ship_insult("Wren");
    wren.set_location_type(2);
    wren.set_universe(1);
    wren.set_system_center_locator("u1 3 4");
    // The ship has the same x as the starport's body, so the port is offset from it only in y.
    wren.set_insystem_x(1.0 * AU);
    wren.set_heading(0);  // east
    qvclient_rpc::ship_data_list ships;
    *ships.add_ships() = wren;
    game.ship_list(ships);
    // Ship 7 is made the controlled ship and its position sent; the scanner must hold entries
    // before the sound plays.
    qvclient_rpc::control_context_data control;
    control.set_ship_index(7);
    game.control_change(control);
    game.ship_position(wren);
    ASSERT_FALSE(shell.core.scanner().entries().empty());

    shell.core.router().sound("ship/dock");
    ASSERT_EQ(velk_audio_mixer::instance().incoming_count(), 1);
    const auto [left, right] = loudest_sides(20000);
    EXPECT_GT(right, 0);
    // Left must be under a twentieth of right: with right at 10000, left may reach at most 499.
    EXPECT_LT(left * 20, right) << "from the right";

    // The reset empties the mixer, so only the unplaced playout is measured next.
    velk_audio_mixer::instance().reset_for_tests();
    shell.core.sound_placement().set_enabled(false);
    shell.core.router().sound("ship/dock");
    const auto [centred_left, centred_right] = loudest_sides(20000);
    EXPECT_GT(centred_left, right) << "centred at full loudness";
    EXPECT_EQ(centred_left, centred_right);
    velk_audio_mixer::instance().reset_for_tests();
}

// Each case feeds a fresh shell its statuses and runs the chores once; progress and up-to-date
// runs show nothing, and a failure is repeated only when the reason changes or a success came
// between.
TEST(soundpack_status, the_player_sees_each_run_once) {
    using status = soundpack_update_status;
    // Fields go by position: in started and partly, the second value gives the count in "fetching
    // 14", and the third the updated count in "12 of 14".
    status started{status::STARTED, 14, 0, 0, 90000, 0, false, ""};
    status progress{status::PROGRESS, 0, 0, 0, 0, 40, false, ""};
    status fetched{status::FINISHED, 14, 14, 0, 0, 100, true, ""};
    status partly{status::FINISHED, 14, 12, 2, 0, 100, true, ""};
    status up_to_date{status::FINISHED, 0, 0, 0, 0, 100, true, ""};
    status unreachable{status::FINISHED, 0, 0, 0, 0, 0, false, "cannot fetch the file list"};
    status unwritable{status::FINISHED, 0, 0, 0, 0, 0, false, "cannot write the soundpack folder"};
    struct case_t {
        const char* name;
        std::vector<status> statuses;
        const char* shown;
    } cases[] = {
        {"a run that fetches",
         {started, progress, progress, fetched},
         "\nSoundpack: fetching 14 new or changed sounds.\nSoundpack: 14 of 14 sounds updated.\n"},
        {"some files failed",
         {started, partly},
         "\nSoundpack: fetching 14 new or changed sounds.\nSoundpack: 12 of 14 sounds updated.\n"},
        {"up to date", {up_to_date, up_to_date}, ""},
        {"the same failure every ten minutes",
         {unreachable, unreachable, unreachable},
         "\nSoundpack update failed (cannot fetch the file list); trying again in ten minutes.\n"},
        {"a new failure, then a success, then the old failure again",
         {unreachable, unwritable, up_to_date, unreachable},
         "\nSoundpack update failed (cannot fetch the file list); trying again in ten minutes.\n"
         "Soundpack update failed (cannot write the soundpack folder); trying again in ten minutes.\n"
         "Soundpack update failed (cannot fetch the file list); trying again in ten minutes.\n"},
        {"a failure without a reason",
         {status{status::FINISHED, 0, 0, 0, 0, 0, false, ""}},
         "\nSoundpack update failed (unknown reason); trying again in ten minutes.\n"},
    };
    // A new shell for each case keeps a failure remembered in one case from hiding or repeating
    // lines in the next.
    for (const auto& c : cases) {
        shell_fixture shell;
        for (const status& each : c.statuses) shell.core.soundpack_status().show(each);
        // tick_chores runs once, after all the statuses, so the expected text covers the whole
        // run.
        shell.core.tick_chores();
        EXPECT_EQ(shell.display.plain(), c.shown) << c.name;
    }
}
