/*
 * Keeps one process-wide ZConfig holding a default record, at most one record loaded from a
 * character file, and a current_ pointer to one of the two; all settings are read and changed
 * through current_. The attached view sits in a file-level pointer apart from the instance, so it
 * can be set before the manager exists and is cleared only by set_view(nullptr) or
 * reset_for_tests. get_or_load saves the outgoing loaded record before replacing it and moves
 * current_ along with it. The apply methods push the current record's values to menus and windows,
 * and each skips the view work when no view is attached.
 */
#include "config/zconfig.h"

#include <string>

#include "config/system_config.h"
#include "config/zconfig_menu.h"
#include "foundation/log.h"
#include "foundation/test_resets.h"

namespace {

// Created by instance() and deleted only by reset_for_tests().
ZConfig* zconfig_instance = nullptr;
// Not owned here: set_view stores the caller's pointer as given.
character_config_view* attached_view = nullptr;

// The global fonts' size before anything changes them, used while no view tells the real ones.
constexpr int initial_font_size = 9;

// With no view an empty font name and size 9 are used, so a record made before set_view starts
// from these rather than the fonts on screen.
character_font text_font_in_use() {
    return attached_view != nullptr ? attached_view->current_text_font()
                                    : character_font{"", initial_font_size};
}

character_font button_font_in_use() {
    return attached_view != nullptr ? attached_view->current_button_font()
                                    : character_font{"", initial_font_size};
}

}  // namespace

ZConfig& ZConfig::instance() {
    if (zconfig_instance == nullptr) {
        zconfig_instance = new ZConfig();
    }
    return *zconfig_instance;
}

void ZConfig::reset_for_tests() {
    delete zconfig_instance;
    zconfig_instance = nullptr;
    attached_view = nullptr;
}

void ZConfig::set_view(character_config_view* view) {
    attached_view = view;
}

character_config_view* ZConfig::view() {
    return attached_view;
}

// new_record reads attached_view now, so a view attached after construction does not change the
// default record's fonts.
ZConfig::ZConfig() : default_config_(new_record("")) {
    current_ = default_config_.get();
}

std::unique_ptr<character_config> ZConfig::new_record(const char* name) const {
    return std::make_unique<character_config>(name, text_font_in_use(), button_font_in_use());
}

character_config* ZConfig::get_or_load(const char* name) {
    // Null and empty names share the default record, which this method never loads, saves or
    // replaces.
    if (name == nullptr || name[0] == '\0') {
        return default_config_.get();
    }
    // An exact, case-sensitive std::string match returns the same record with no save or reload.
    if (loaded_ != nullptr && loaded_->name == name) {
        if (log_level > 1) {
            log_printf("ZConfig::get_or_load() - got already loaded config '%s'.\n", name);
        }
        return loaded_.get();
    }
    // The outgoing record is saved first, since assigning loaded_ below destroys it.
    save_character_config_file();
    std::unique_ptr<character_config> record = new_record("");
    if (record->load(name)) {
        if (log_level > 1) {
            log_printf("ZConfig::get_or_load() - load of config '%s' success.\n", name);
        }
    } else {
        // The fallback copies the previous character's settings when one was loaded, else the
        // defaults; e.g. moving from "A" to a new "B" gives B all of A's values under the name B.
        const character_config& base = loaded_ != nullptr ? *loaded_ : *default_config_;
        if (log_level > 1) {
            log_printf("ZConfig::get_or_load() - creating new config '%s' based on '%s'\n", name,
                       base.name.c_str());
        }
        record->copyfrom(base);
        record->name = name;
    }
    // The old record goes away; whoever read settings through it now reads the new one.
    if (current_ == loaded_.get()) {
        // current_ is redirected only when it pointed at the old loaded record; if it pointed at
        // the default record it stays there.
        current_ = record.get();
    }
    // Assigning destroys the previous loaded record, so pointers from an earlier get_or_load must
    // not be used after this.
    loaded_ = std::move(record);
    return loaded_.get();
}

void ZConfig::setup_default_config(const char* name) {
    if (name != nullptr && name[0] != '\0') {
        if (log_level > 2) {
            log_printf("ZConfig::setup_default_config() - trying to use previous config '%s'.\n", name);
        }
        current_ = get_or_load(name);
    } else {
        if (log_level > 2) {
            log_printf("ZConfig::setup_default_config() - no previous config specified, using default.\n");
        }
        current_ = default_config_.get();
    }
    // Only fonts and spacing are applied here; ticks, themes and windows are left as they are.
    apply_fonts();
}

void ZConfig::save_character_config_file() {
    // The default record and a loaded record with an empty name are both skipped.
    if (loaded_ != nullptr && !loaded_->name.empty()) {
        if (log_level > 2) {
            log_printf("ZConfig::save_character_config_file() - config name '%s'\n", loaded_->name.c_str());
        }
        loaded_->save();
    }
    if (log_level > 2) {
        log_printf("ZConfig::save_character_config_file() - no config loaded, doing nothing.\n");
    }
}

void ZConfig::SetSystemAudio(int enabled) {
    velk_client_system_config& system = velk_client_system_config::instance();
    // An unchanged value returns at once without touching the audio output or the tick.
    if (enabled == system.get_system_audio_enable()) {
        return;
    }
    system.set_system_audio_enable(enabled);
    if (attached_view != nullptr) {
        if (enabled == 0) {
            attached_view->stop_audio_output();
        } else if (!attached_view->start_audio_output()) {
            if (log_level >= 1) {
                log_printf("ZConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
            }
            system.set_system_audio_enable(0);
        }
    }
    set_check(menu_id_sounds, system.get_system_audio_enable());
}

void ZConfig::switch_to_character(const char* name) {
    current_ = get_or_load(name);
    // Settings are applied before fonts, and the fonts the view then reports are stored, so the
    // record holds what the view actually uses.
    apply_all_settings();
    apply_fonts();
    store_fonts_in_use();
}

void ZConfig::use_default_preferences() {
    // Only the current record is reset, which is the default record itself when no character
    // record is current.
    current_->load_defaults();
    apply_all_settings();
}

void ZConfig::apply_fonts() {
    if (attached_view == nullptr) {
        return;
    }
    attached_view->apply_text_font(current_->font, current_->font_size);
    attached_view->apply_button_font(current_->button_font, current_->button_font_lsize);
    // compact_mode is an int; any non-zero value turns compact spacing on.
    attached_view->set_compact_spacing(current_->compact_mode != 0);
}

void ZConfig::store_fonts_in_use() {
    if (attached_view == nullptr) {
        return;
    }
    current_->store_main_font(attached_view->current_text_font());
    current_->store_button_font(attached_view->current_button_font());
}

void ZConfig::set_check(int menu_id, int value) {
    if (attached_view != nullptr) {
        attached_view->set_menu_check(menu_id, value != 0);
    }
}

// With first_item_when_unknown a code missing from its group marks the group's first item; e.g.
// background style 7 is not in {0, 1, 2, 3, 5, 4}, so menu 39 is checked.
void ZConfig::apply_radio_marks(bool first_item_when_unknown) {
    if (attached_view == nullptr) {
        return;
    }
    const struct {
        const zconfig_radio_group& group;
        int code;
    } marks[] = {{button_colour_radio, current_->current_theme},
                 {background_colour_radio, current_->current_background_theme},
                 {background_style_radio, current_->theme_bg_setting},
                 {font_colours_radio, current_->font_colors_setting}};
    for (const auto& mark : marks) {
        // e.g. current_theme 50 is the fourth code of its group, so menu 30 + 3 = 33 is checked.
        int menu_id = mark.group.menu_id_of(mark.code);
        if (menu_id < 0 && first_item_when_unknown) {
            menu_id = mark.group.first_menu_id;
        }
        if (menu_id >= 0) {
            attached_view->set_menu_check(menu_id, true);
        }
    }
}

void ZConfig::apply_all_settings() {
    const character_config& c = *current_;
    const struct {
        int menu_id;
        int value;
    } ticks[] = {{menu_id_channel_window, c.channel_window_enable},
                 {menu_id_channel_dupe, c.channel_window_dupe},
                 {menu_id_colorflash, c.colorflash_enable},
                 {menu_id_tooltips, c.button_tooltips},
                 {menu_id_cmd_pushthrough, c.cmd_pushthrough},
                 {menu_id_cmd_separator, c.cmd_separator},
                 {menu_id_local_echo, c.local_echo},
                 {menu_id_keypad_walking, c.keypad_walking},
                 {menu_id_main_scrollbar, c.mw_scrollbar_enable},
                 {menu_id_locking_scrollback, c.locking_scrollback_enable},
                 {menu_id_url_hotlinking, c.url_hotlinking},
                 {menu_id_compact_font, c.compact_mode},
                 {menu_id_session_log, c.session_log},
                 {menu_id_session_log_html, c.session_log_html},
                 {menu_id_channel_timestamps, c.channel_timestamps},
                 {menu_id_non_ascii_as_dots, c.non_ascii_as_dots},
                 {menu_id_speak_incoming_text, c.speak_incoming_text},
                 {menu_id_auto_reconnect, velk_client_system_config::instance().get_auto_reconnect() ? 1 : 0},
                 {menu_id_sounds, velk_client_system_config::instance().get_system_audio_enable()}};
    // set_check skips each tick when no view is attached, so without a view this loop has no
    // effect.
    for (const auto& tick : ticks) {
        set_check(tick.menu_id, tick.value);
    }
    apply_radio_marks(true);
    // Ticks and radio marks above already handled a missing view; the calls below need one.
    character_config_view* view = attached_view;
    if (view == nullptr) {
        return;
    }
    view->redraw_background(c.current_background_theme, c.theme_bg_setting);
    view->redraw_buttons(c.current_theme);
    view->set_keypad_walking(c.keypad_walking != 0);
    view->set_last_command_selection(c.cmd_pushthrough != 0);
    view->set_scanner_scale(c.main_scanner_window_pixels_per_ly);
    view->set_main_scrollbar(c.mw_scrollbar_enable != 0);
    view->set_channel_window(c.channel_window_enable != 0);
    view->set_button_tooltips(c.button_tooltips != 0);
    view->set_url_hotlinking(c.url_hotlinking != 0);
    view->set_non_ascii_as_dots(c.non_ascii_as_dots != 0);
    view->set_speech_enabled(c.speak_incoming_text != 0);
    view->set_script_time_limit(c.script_time_limit_ms);
    view->set_ansi_palette(c.font_colors_setting);
    view->set_compact_spacing(c.compact_mode != 0);
    // Relayout is requested last, after every setting that affects sizes has been passed on.
    view->request_relayout();
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// Registered during static initialisation so a test reset can destroy the manager and detach the
// view.
[[maybe_unused]] const bool zconfig_reset_registered =
    register_reset_for_tests(reset_layer::config, "ZConfig", &ZConfig::reset_for_tests);
}  // namespace
