// The setters of the current character configuration and what each one applies. They change
// memory only; the file follows at the next save.
#include "config/zconfig.h"
#include "config/zconfig_menu.h"

namespace {

// Stores `value` in `field`; true when it changed.
bool store(int* field, int value) {
    // The comparison happens before the assignment; the field is written either way.
    bool changed = *field != value;
    *field = value;
    return changed;
}

}  // namespace

void ZConfig::set_button_tooltips(int value) {
    // No change check here, so setting the same value again re-sends it to the tick and the view.
    current_->button_tooltips = value;
    set_check(menu_id_tooltips, value);
    if (view() != nullptr) {
        view()->set_button_tooltips(value != 0);
    }
}

void ZConfig::set_channel_window_dupe(int value) {
    current_->channel_window_dupe = value;
    // Only the tick changes; no window call is made for this setting.
    set_check(menu_id_channel_dupe, value);
}

void ZConfig::set_channel_window_height(int value) {
    // There is no tick for the height; a relayout lets the new height take effect.
    current_->channel_window_height = value;
    if (view() != nullptr) {
        view()->request_relayout();
    }
}

void ZConfig::set_channel_window_enable(int value) {
    // The tick is set even when unchanged, but the window is switched and laid out only on a real
    // change.
    bool changed = store(&current_->channel_window_enable, value);
    set_check(menu_id_channel_window, value);
    if (changed && view() != nullptr) {
        view()->set_channel_window(value != 0);
        view()->request_relayout();
    }
}

void ZConfig::set_colorflash_enable(int value) {
    current_->colorflash_enable = value;
    set_check(menu_id_colorflash, value);
}

void ZConfig::set_cmd_pushthrough(int value) {
    current_->cmd_pushthrough = value;
    set_check(menu_id_cmd_pushthrough, value);
    if (view() != nullptr) {
        view()->set_last_command_selection(value != 0);
    }
}

void ZConfig::set_cmd_separator(int value) {
    current_->cmd_separator = value;
    set_check(menu_id_cmd_separator, value);
}

void ZConfig::set_compact_mode(int value) {
    current_->compact_mode = value;
    set_check(menu_id_compact_font, value);
    if (view() != nullptr) {
        view()->set_compact_spacing(value != 0);
    }
}

void ZConfig::set_font_colors_setting(int value) {
    // No tick is set here; the palette is sent only when the value changed and a view is attached.
    if (store(&current_->font_colors_setting, value) && view() != nullptr) {
        view()->set_ansi_palette(value);
    }
}

void ZConfig::set_input_height(int value) {
    current_->input_height = value;
    if (view() != nullptr) {
        view()->request_relayout();
    }
}

void ZConfig::set_keypad_walking(int value) {
    current_->keypad_walking = value;
    set_check(menu_id_keypad_walking, value);
    if (view() != nullptr) {
        view()->set_keypad_walking(value != 0);
    }
}

void ZConfig::set_local_echo(int value) {
    current_->local_echo = value;
    set_check(menu_id_local_echo, value);
}

void ZConfig::set_locking_scrollback_enable(int value) {
    current_->locking_scrollback_enable = value;
    set_check(menu_id_locking_scrollback, value);
}

void ZConfig::set_mw_scrollbar_enable(int value) {
    // An unchanged value returns before the tick, so the tick is not refreshed either.
    if (!store(&current_->mw_scrollbar_enable, value)) {
        return;
    }
    set_check(menu_id_main_scrollbar, value);
    if (view() != nullptr) {
        view()->set_main_scrollbar(value != 0);
        view()->request_relayout();
    }
}

void ZConfig::set_main_scanner_window_pixels_per_ly(int value) {
    // Memory only; the scale reaches the view through set_scanner_scale in apply_all_settings.
    current_->main_scanner_window_pixels_per_ly = value;
}

void ZConfig::set_url_hotlinking(int value) {
    current_->url_hotlinking = value;
    set_check(menu_id_url_hotlinking, value);
    if (view() != nullptr) {
        view()->set_url_hotlinking(value != 0);
    }
}

// A theme code outside its menu's list still becomes current and redraws, but marks no item.
void ZConfig::set_current_theme(int value) {
    // A changed value with no view attached is stored and nothing else happens.
    if (!store(&current_->current_theme, value) || view() == nullptr) {
        return;
    }
    // e.g. value 1 is the seventh code of the group, so menu 30 + 6 = 36 is checked.
    int menu_id = button_colour_radio.menu_id_of(value);
    if (menu_id >= 0) {
        view()->set_menu_check(menu_id, true);
    }
    view()->redraw_buttons(value);
}

void ZConfig::set_current_background_theme(int value) {
    if (!store(&current_->current_background_theme, value) || view() == nullptr) {
        return;
    }
    int menu_id = background_colour_radio.menu_id_of(value);
    if (menu_id >= 0) {
        view()->set_menu_check(menu_id, true);
    }
    // A background redraw takes both the colour theme and the style, so each of the two setters
    // passes the other's stored value.
    view()->redraw_background(value, current_->theme_bg_setting);
}

void ZConfig::set_theme_bg_setting(int value) {
    if (!store(&current_->theme_bg_setting, value) || view() == nullptr) {
        return;
    }
    int menu_id = background_style_radio.menu_id_of(value);
    if (menu_id >= 0) {
        view()->set_menu_check(menu_id, true);
    }
    view()->redraw_background(current_->current_background_theme, value);
}

void ZConfig::store_main_font(const character_font& font) {
    // Passed straight to the record; nothing is applied to the view.
    current_->store_main_font(font);
}

void ZConfig::store_button_font(const character_font& font) {
    current_->store_button_font(font);
}

void ZConfig::set_session_log(int value) {
    current_->session_log = value;
    set_check(menu_id_session_log, value);
}

void ZConfig::set_session_log_html(int value) {
    current_->session_log_html = value;
    set_check(menu_id_session_log_html, value);
}

void ZConfig::set_non_ascii_as_dots(int value) {
    current_->non_ascii_as_dots = value;
    set_check(menu_id_non_ascii_as_dots, value);
    if (view() != nullptr) {
        view()->set_non_ascii_as_dots(value != 0);
    }
}

void ZConfig::set_channel_timestamps(int value) {
    current_->channel_timestamps = value;
    set_check(menu_id_channel_timestamps, value);
}

void ZConfig::set_speech_details(const character_config& speech) {
    // speak_incoming_text is not among the copied fields, so the view update below uses the switch
    // the current record already has.
    current_->speech_rate = speech.speech_rate;
    current_->speech_pitch = speech.speech_pitch;
    current_->speech_volume = speech.speech_volume;
    current_->speech_voice = speech.speech_voice;
    current_->speak_game_text = speech.speak_game_text;
    current_->speak_channels = speech.speak_channels;
    current_->speak_notices = speech.speak_notices;
    current_->speak_own_commands = speech.speak_own_commands;
    current_->speech_interrupt_on_enter = speech.speech_interrupt_on_enter;
    current_->speech_backlog_limit = speech.speech_backlog_limit;
    current_->speech_answer_lines = speech.speech_answer_lines;
    current_->speak_alerts = speech.speak_alerts;
    current_->fuel_alert_level = speech.fuel_alert_level;
    current_->place_sounds = speech.place_sounds;
    // kind_voice_fields holds pointer-to-member triples; each triple copies one kind's rate, pitch
    // and voice.
    for (auto [rate, pitch, voice] : character_config::kind_voice_fields) {
        current_->*rate = speech.*rate;
        current_->*pitch = speech.*pitch;
        current_->*voice = speech.*voice;
    }
    // sanity_check runs after every copy, so it sees the complete new set of values.
    current_->sanity_check();
    if (view() != nullptr) {
        view()->set_speech_enabled(current_->speak_incoming_text != 0);
    }
}

void ZConfig::set_script_time_limit_ms(int ms) {
    // Bounds are inclusive: 100 and 10000 are taken, while 99 or 10001 leave both the record and
    // the view unchanged.
    if (ms < 100 || ms > 10000)
        return;
    current_->script_time_limit_ms = ms;
    if (view() != nullptr) {
        view()->set_script_time_limit(ms);
    }
}

void ZConfig::set_speak_incoming_text(int value) {
    // Unlike set_speech_details, this changes the switch itself and refreshes its tick.
    current_->speak_incoming_text = value;
    set_check(menu_id_speak_incoming_text, value);
    if (view() != nullptr) {
        view()->set_speech_enabled(value != 0);
    }
}
