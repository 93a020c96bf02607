/*
 * Carries out the character configuration's changes outside itself. Fonts, themes, tooltips,
 * compact spacing and the non-ASCII setting go through process-wide setters and apply at any time.
 * Changes that need the main window go through window_ and are dropped while no window is attached
 * (null). Theme changes recompute the High Contrast menu tick, and relayout requests end in
 * velk_mw::request_relayout.
 */
#include "app/mw_settings_view.h"

#include "app/audio_switch.h"
#include "app/main_menu.h"
#include "app/scripting_wiring.h"
#include "app/velk_mw.h"
#include "config/zconfig.h"
#include "displays/wx/main_scanner_window.h"
#include "scripting/scripting_core.h"
#include "widgets/core/velk_theme.h"
#include "widgets/core/velk_widget_registry.h"
#include "widgets/wx/velk_font.h"

namespace {
// Stores the native font description and point size, which is the form apply_font reads back.
character_font font_of(const wxFont& font) {
    character_font result;
    result.description = font.GetNativeFontInfoDesc().ToStdString();
    result.size = font.GetPointSize();
    return result;
}

// A non-empty description that parses into a valid font replaces the whole font at the given size.
// An empty or unparsable description changes only the current font's size.
void apply_font(bool text_font, const std::string& description, int size) {
    wxFont font;
    if (!description.empty() && font.SetNativeFontInfo(wxString::FromUTF8(description)) && font.IsOk()) {
        font.SetPointSize(size);
        if (text_font) {
            set_text_font(font);
        } else {
            set_button_font(font);
        }
    } else if (text_font) {
        set_text_font_size(size);
    } else {
        set_button_font_size(size);
    }
}

}  // namespace

character_font mw_settings_view::current_text_font() {
    return font_of(*get_text_font());
}
character_font mw_settings_view::current_button_font() {
    // As the player chose it: the display text scale is not kept.
    return font_of(button_font_as_chosen());
}
// Only a text font change asks for a relayout here.
void mw_settings_view::apply_text_font(const std::string& description, int size) {
    apply_font(true, description, size);
    relayout();
}
void mw_settings_view::apply_button_font(const std::string& description, int size) {
    apply_font(false, description, size);
}
void mw_settings_view::set_menu_check(int menu_id, bool checked) {
    if (window_ != nullptr) {
        window_->set_menu_check(menu_id, checked);
    }
}
void mw_settings_view::set_button_tooltips(bool enabled) {
    broadcast_tooltips(enabled);
}
void mw_settings_view::set_compact_spacing(bool compact) {
    set_compact(compact ? 1 : 0);
}
void mw_settings_view::set_ansi_palette(int setting) {
    if (window_ != nullptr) {
        window_->text().set_ansi_palette(setting);
    }
}
void mw_settings_view::set_keypad_walking(bool enabled) {
    if (window_ != nullptr) {
        window_->text().set_keypad_walking(enabled);
    }
}
// The selection stays off while no game session is playing, even when enabled is true.
void mw_settings_view::set_last_command_selection(bool enabled) {
    if (window_ != nullptr) {
        window_->text().set_last_command_selection(enabled && window_->core().session().playing());
    }
}
void mw_settings_view::set_url_hotlinking(bool enabled) {
    if (window_ != nullptr) {
        window_->text().set_url_hotlinking(enabled);
    }
}
// The ear settings are read from the current character in the ZConfig singleton, with on
// overriding whether speech is enabled.
void mw_settings_view::set_speech_enabled(bool on) {
    if (window_ != nullptr) {
        window_->core().apply_ear_settings(ZConfig::instance().current(), on);
    }
}
void mw_settings_view::set_script_time_limit(int ms) {
    if (window_ != nullptr) {
        window_->core().scripting().core().lua().set_time_limit_ms(ms);
    }
}
void mw_settings_view::set_main_scrollbar(bool shown) {
    if (window_ != nullptr) {
        window_->text().set_scrollbar_shown(shown);
    }
}
void mw_settings_view::set_channel_window(bool shown) {
    relayout();
}
void mw_settings_view::set_scanner_scale(int pixels_per_ly) {
    if (window_ != nullptr && window_->scanner_area() != nullptr)
        window_->scanner_area()->set_pixels_per_ly(pixels_per_ly);
}
void mw_settings_view::request_relayout() {
    relayout();
}
// The High Contrast item is ticked while both its colours are current, however they were chosen.
void mw_settings_view::tick_high_contrast() {
    const character_config& current = ZConfig::instance().current();
    set_menu_check(MENU_HIGH_CONTRAST_THEME,
                   current.current_theme == velk_high_contrast_theme &&
                       current.current_background_theme == velk_high_contrast_theme);
}

// Any button or background theme change recomputes the High Contrast tick, since it depends on
// both colours together.
void mw_settings_view::redraw_buttons(int button_theme) {
    set_button_theme_color(button_theme);
    tick_high_contrast();
}
void mw_settings_view::redraw_background(int background_theme, int background_style) {
    set_background_theme_color(background_theme);
    set_background_style(background_style);
    tick_high_contrast();
    // The window redraws its background, then Refresh(true) erases and repaints the whole window
    // with it.
    if (window_ != nullptr) {
        window_->redraw_background();
        window_->Refresh(true);
    }
}
// The audio output's own start result is passed back to the caller.
bool mw_settings_view::start_audio_output() {
    return audio_output().start();
}
void mw_settings_view::stop_audio_output() {
    audio_output().stop();
}
void mw_settings_view::relayout() {
    if (window_ != nullptr) {
        window_->request_relayout();
    }
}
