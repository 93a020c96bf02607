// What each menu item of the main window does.
#include <cstdio>

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>

#include "app/audio_switch.h"
#include "app/automation_dialog.h"
#include "app/client_settings.h"
#include "app/logfile_choice.h"
#include "app/main_menu.h"
#include "app/preference_changes.h"
#include "app/velk_mw.h"
#include "displays/wx/main_scanner_window.h"
#include "foundation/log.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_font.h"

namespace {
// Turns any nonzero value into 0 and zero into 1, so a stored 2 toggles to 0 and 0 toggles to 1.
int flip(int value) {
    return value != 0 ? 0 : 1;
}

// Indexed by menu_id minus MENU_FONT_COLORS_FIRST, so the order of these four names must match the
// four font-colour radio items.
const char* const FONT_COLOR_NOTICE_NAMES[4] = {"default", "ZMud-style", "GMud-style", "bright"};

// Held at file scope and shared by every velk_mw; while set, confirm calls it instead of opening a
// modal dialog.
std::function<bool(const std::string&)> confirm_handler;
}  // namespace

// An empty function brings back the modal dialog, because confirm tests the handler before using
// it.
void velk_mw::set_confirm_handler(std::function<bool(const std::string& question)> handler) {
    confirm_handler = std::move(handler);
}

// The handler receives only the question and never the title. The dialog's default is No, so
// pressing Enter declines.
bool velk_mw::confirm(const std::string& question, const std::string& title) {
    if (confirm_handler) {
        return confirm_handler(question);
    }
    wxMessageDialog dialog(this, wxString::FromUTF8(question), wxString::FromUTF8(title),
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return dialog.ShowModal() == wxID_YES;
}

void velk_mw::on_menu(wxCommandEvent& event) {
    run_menu_command(event.GetId());
}

// Named cases run their action and return. Any other id falls through to the range checks at the
// end, which dispatch by id range, and an id outside every range is ignored.
void velk_mw::run_menu_command(int menu_id) {
    switch (menu_id) {
        case MENU_CONNECT:
            core_->commands().menu_connect();
            return;
        case MENU_DISCONNECT:
            core_->exits().verify_disconnect();
            return;
        case MENU_SAVE_LOGFILE:
            save_logfile();
            return;
        case MENU_SAVE_AND_QUIT:
            core_->exits().menu_file_save_and_quit();
            return;
        case MENU_VERIFY_EXIT:
            core_->exits().verify_program_exit();
            return;
        case MENU_CLEAR_SCROLLBACK:
            core_->commands().clear_scrollback();
            return;
        // The client's own screens are heard as well as seen.
        case MENU_KEYBOARD_HELP:
            core_->commands().speak_answer([this] {
                core_->screens().show_keyboard_help();
                return true;
            });
            return;
        case MENU_BASIC_COMMANDS:
        case MENU_MORE_COMMANDS:
            core_->commands().speak_answer([this, menu_id] {
                // The two help items share one screen; the flag tells the extra-commands item
                // apart from the basic one.
                core_->screens().show_ingame_help(menu_id == MENU_MORE_COMMANDS);
                return true;
            });
            return;
        case MENU_ABOUT:
            core_->commands().speak_answer([this] {
                core_->screens().show_version();
                return true;
            });
            return;
        case MENU_MAP_BIGGER:
            // scanner_area can return null, in which case the zoom is skipped.
            if (main_scanner_window* scanner = scanner_area())
                scanner->zoom_in();
            return;
        case MENU_MAP_SMALLER:
            if (main_scanner_window* scanner = scanner_area())
                scanner->zoom_out();
            return;
        case MENU_FIND:
            find_->open();
            return;
        case MENU_SPLIT_VIEW: {
            // toggle_split_view returns the new state, and the tick is set from that value rather
            // than from the toolkit's own toggle.
            set_menu_check(MENU_SPLIT_VIEW, settings_.toggle_split_view());
            return;
        }
        case MENU_SESSION_LOG:
            // Each toggle reads the value from current() and writes its flip through character().
            settings_.character().set_session_log(flip(settings_.current().session_log));
            return;
        case MENU_SESSION_LOG_HTML:
            settings_.character().set_session_log_html(flip(settings_.current().session_log_html));
            return;
        case MENU_NON_ASCII_AS_DOTS:
            settings_.character().set_non_ascii_as_dots(flip(settings_.current().non_ascii_as_dots));
            return;
        case MENU_AUTOMATION: {
            automation_dialog dialog(this, core_->scripting().core());
            dialog.ShowModal();
            return;
        }
        case MENU_SPEAK_INCOMING_TEXT:
            core_->speech().press_switch();
            // The switch is pressed first and enabled() is read afterwards, so the stored value
            // follows the state speech actually ended in.
            settings_.character().set_speak_incoming_text(core_->speech().enabled() ? 1 : 0);
            return;
        case MENU_SPEECH_SETTINGS:
            open_speech_settings();
            return;
        case MENU_CHANNEL_TIMESTAMPS:
            settings_.character().set_channel_timestamps(flip(settings_.current().channel_timestamps));
            return;
        case MENU_HIGH_CONTRAST_THEME: {
            ZConfig& config = settings_.character();
            config.set_current_theme(velk_high_contrast_theme);
            config.set_current_background_theme(velk_high_contrast_theme);
            config.set_theme_bg_setting(background_solid);
            // A click on the ticked item would untick it; the colours stay, so does the tick.
            set_menu_check(MENU_HIGH_CONTRAST_THEME, true);
            return;
        }
        case MENU_AUTO_RECONNECT: {
            set_menu_check(MENU_AUTO_RECONNECT, settings_.toggle_auto_reconnect());
            return;
        }
        default:
            break;
    }
    // The ranges are tested in this order, so each one relies on the ordering of the MENU_
    // constants.
    if (menu_id >= MENU_WEB_FIRST && menu_id <= MENU_WEB_LAST) {
        core_->output().open_web_page(menu_id, endpoints_);
    } else if (menu_id >= MENU_CHANNEL_WINDOW && menu_id <= MENU_DEFAULT_PREFERENCES) {
        run_preferences_command(menu_id);
    } else if (menu_id >= MENU_BACKGROUND_COLOR_FIRST && menu_id <= MENU_CHANGE_BUTTON_FONT) {
        run_themes_command(menu_id);
    }
}

// Toggles one character setting by flipping its current value. Whatever the command, the Sounds
// tick is set again from the audio setting at the end.
void velk_mw::run_preferences_command(int menu_id) {
    ZConfig& config = settings_.character();
    // current is a reference into config, so it shows new values as soon as a setter runs.
    const character_config& current = config.current();
    switch (menu_id) {
        case MENU_COLORFLASH:
            config.set_colorflash_enable(flip(current.colorflash_enable));
            break;
        case MENU_CHANNEL_WINDOW:
            config.set_channel_window_enable(flip(current.channel_window_enable));
            break;
        case MENU_CHANNEL_DUPE:
            config.set_channel_window_dupe(flip(current.channel_window_dupe));
            break;
        case MENU_TOOLTIPS:
            config.set_button_tooltips(flip(current.button_tooltips));
            break;
        case MENU_PUSHTHROUGH:
            config.set_cmd_pushthrough(flip(current.cmd_pushthrough));
            break;
        case MENU_LOCAL_ECHO:
            config.set_local_echo(flip(current.local_echo));
            break;
        case MENU_SEPARATOR:
            config.set_cmd_separator(flip(current.cmd_separator));
            break;
        case MENU_KEYPAD:
            config.set_keypad_walking(flip(current.keypad_walking));
            break;
        case MENU_SCROLLBAR:
            config.set_mw_scrollbar_enable(flip(current.mw_scrollbar_enable));
            break;
        case MENU_LOCKING_SCROLLBACK:
            config.set_locking_scrollback_enable(flip(current.locking_scrollback_enable));
            break;
        case MENU_URL_LINKING:
            config.set_url_hotlinking(flip(current.url_hotlinking));
            break;
        case MENU_COMPACT_FONT:
            config.set_compact_mode(flip(current.compact_mode));
            break;
        case MENU_SOUNDS: {
            // An empty notice means there is nothing to tell the player.
            std::string notice = toggle_system_audio();
            if (!notice.empty()) {
                core_->output().show_notice(notice.c_str());
            }
            break;
        }
        case MENU_DEFAULT_PREFERENCES: {
            if (!confirm("Set this character's preferences, themes and font colours back to the defaults?",
                         "Use Default Preferences")) {
                break;
            }
            // The copy is taken before the reset because current changes in place; comparing
            // before with current then lists what the reset changed.
            const character_config before = current;
            config.use_default_preferences();
            core_->output().show_notice(
                preference_changes_notice(preference_changes(before, current)).c_str());
            break;
        }
        default:
            break;
    }
    // A click toggles the toolkit's own tick too; the setting is the truth.
    set_menu_check(MENU_SOUNDS, settings_.system_audio_enable());
}

// Tries each radio group in turn: button theme (9 items), background theme (9), background style
// (6) and font colours (4). A negative result from radio_menu_value moves on to the next group,
// and a value of zero or more becomes the setting.
void velk_mw::run_themes_command(int menu_id) {
    ZConfig& config = settings_.character();
    if (int value = radio_menu_value(MENU_BUTTON_COLOR_FIRST, THEME_MENU_VALUES, 9, menu_id); value >= 0) {
        config.set_current_theme(value);
    } else if (int bg = radio_menu_value(MENU_BACKGROUND_COLOR_FIRST, THEME_MENU_VALUES, 9, menu_id);
               bg >= 0) {
        config.set_current_background_theme(bg);
    } else if (int style =
                   radio_menu_value(MENU_BACKGROUND_STYLE_FIRST, BACKGROUND_STYLE_MENU_VALUES, 6, menu_id);
               style >= 0) {
        config.set_theme_bg_setting(style);
    } else if (int colors = radio_menu_value(MENU_FONT_COLORS_FIRST, FONT_COLORS_MENU_VALUES, 4, menu_id);
               colors >= 0) {
        config.set_font_colors_setting(colors);
        std::string notice = std::string("Future text will now use ") +
                             FONT_COLOR_NOTICE_NAMES[menu_id - MENU_FONT_COLORS_FIRST] + " ansi colors.";
        core_->output().show_notice(notice.c_str());
    } else if (menu_id == MENU_DEFAULT_THEME) {
        config.set_current_theme(1);
        config.set_current_background_theme(2);
        config.set_theme_bg_setting(3);
    } else if (menu_id == MENU_BIGGER_FONT) {
        change_font_size(1);
    } else if (menu_id == MENU_SMALLER_FONT) {
        change_font_size(-1);
    } else if (menu_id == MENU_CHANGE_FONT || menu_id == MENU_CHANGE_BUTTON_FONT) {
        choose_font(menu_id == MENU_CHANGE_BUTTON_FONT);
    }
}

// A size below 3 is refused, so at size 3 a step of -1 gives 2 and nothing changes. Otherwise the
// new size is applied, the view jumps to the bottom, the font's description and point size are
// stored, and a relayout is marked as pending.
void velk_mw::change_font_size(int delta) {
    int size = get_text_font_size() + delta;
    if (size < 3) {
        return;
    }
    set_text_font_size(size);
    text_->display().jump_to_bottom();
    velk_font* font = get_text_font();
    settings_.character().store_main_font({font->GetNativeFontInfoDesc().ToStdString(), font->GetPointSize()});
    relayout_pending_ = true;
}

// Starts the chooser from the current button or text font. Cancelling changes nothing. A button
// font is stored separately and needs no relayout, while a text font sets relayout_pending_.
void velk_mw::choose_font(bool button_font) {
    wxFontData data;
    data.SetInitialFont(button_font ? button_font_as_chosen() : wxFont(*get_text_font()));
    wxFontDialog chooser(this, data);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    wxFont chosen = chooser.GetFontData().GetChosenFont();
    character_font stored{chosen.GetNativeFontInfoDesc().ToStdString(), chosen.GetPointSize()};
    if (button_font) {
        set_button_font(chosen);
        settings_.character().store_button_font(stored);
    } else {
        set_text_font(chosen);
        settings_.character().store_main_font(stored);
        relayout_pending_ = true;
    }
}

void velk_mw::save_logfile() {
    wxFileDialog chooser(this, "Save Logfile", wxEmptyString, wxEmptyString,
                         "Save as HTML|*.html|Save as Plain Text|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() == wxID_OK) {
        // choose_logfile_format can return a path that differs from the one typed, together with
        // the plain-text choice.
        logfile_choice choice =
            choose_logfile_format(std::string(chooser.GetPath().fn_str()), chooser.GetFilterIndex());
        const std::string& path = choice.path;
        const bool plain = choice.plain;
        // The dialog asked about the name as typed; an ending added here names another file.
        const wxString shown(path.c_str(), *wxConvFileName);
        // The second prompt appears only when the path was changed and a file already exists under
        // the new name. Declining it refreshes the display and saves nothing.
        if (path != std::string(chooser.GetPath().fn_str()) && wxFileExists(shown) &&
            wxMessageBox(wxString::Format("The file '%s' already exists.\nDo you want to replace it?", shown),
                         "Save Logfile", wxYES_NO | wxICON_QUESTION, this) != wxYES) {
            text_->display().refresh();
            return;
        }
        // main_display_text receives true for HTML and false for plain text, and the text
        // write_logfile returns is shown in the output.
        core_->output().append_output(write_logfile(choice, text_->main_display_text(!plain)).c_str());
    }
    text_->display().refresh();
}
