// What the character configuration changes outside itself, applied to the main window and the
// process-wide fonts and themes. Exists from boot on; before the main window does, window changes
// have nowhere to go and only the fonts and themes are applied.
#include "app/audio_switch.h"
#include "app/velk_mw.h"
#include "config/character_config_view.h"
#include "config/zconfig.h"
#include "widgets/core/velk_theme.h"
#include "widgets/core/velk_widget_registry.h"
#include "widgets/wx/velk_font.h"

namespace {
character_font font_of(velk_font* font) {
    character_font result;
    result.description = font->GetNativeFontInfoDesc().ToStdString();
    result.size = font->GetPointSize();
    return result;
}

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

class mw_settings_view : public character_config_view {
  public:
    character_font current_text_font() override { return font_of(get_text_font()); }
    character_font current_button_font() override { return font_of(get_button_font()); }
    void apply_text_font(const std::string& description, int size) override {
        apply_font(true, description, size);
        relayout();
    }
    void apply_button_font(const std::string& description, int size) override {
        apply_font(false, description, size);
    }
    void set_menu_check(int menu_id, bool checked) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->set_menu_check(menu_id, checked);
        }
    }
    void set_button_tooltips(bool enabled) override { broadcast_tooltips(enabled); }
    void set_compact_spacing(bool compact) override { set_compact(compact ? 1 : 0); }
    void set_ansi_palette(int setting) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->text().set_ansi_palette(setting);
        }
    }
    void set_keypad_walking(bool enabled) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->text().set_keypad_walking(enabled);
        }
    }
    void set_last_command_selection(bool enabled) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->text().set_last_command_selection(enabled && mw->core().login_state() == LOGIN_STATE_PLAYING);
        }
    }
    void set_url_hotlinking(bool enabled) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->text().set_url_hotlinking(enabled);
        }
    }
    void set_main_scrollbar(bool shown) override {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->text().set_scrollbar_shown(shown);
        }
    }
    void set_channel_window(bool shown) override { relayout(); }
    void set_scanner_scale(int pixels_per_ly) override {}  // the scanner arrives with the game displays
    void request_relayout() override { relayout(); }
    void redraw_buttons(int button_theme) override { set_button_theme_color(button_theme); }
    void redraw_background(int background_theme, int background_style) override {
        set_background_theme_color(background_theme);
        set_background_style(background_style);
        if (velk_mw* mw = velk_mw::instance()) {
            mw->redraw_background();
            mw->Refresh(true);
        }
    }
    bool start_audio_output() override { return audio_output().start(); }
    void stop_audio_output() override { audio_output().stop(); }

  private:
    static void relayout() {
        if (velk_mw* mw = velk_mw::instance()) {
            mw->request_relayout();
        }
    }
};
}  // namespace

void velk_mw::attach_settings_view() {
    static mw_settings_view view;
    ZConfig::set_view(&view);
}
