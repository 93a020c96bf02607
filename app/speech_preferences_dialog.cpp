/*
 * A modeless dialog that edits the current character's speech record. Each control writes the
 * whole record back through set_speech_details as soon as it changes, then speaks a sample line
 * built from the settings before and after. The "Voice used for" choice picks all speech (0) or a
 * kind whose own rate, pitch and voice live in kind_voice_fields; where a kind has no value of its
 * own, the value for all speech is shown. loading_ is raised while the code itself sets controls,
 * so that store and on_voice_chosen do nothing meanwhile. Voices arrive from the speech output
 * after a fetch request, are polled on a 250 ms timer and are filtered into the list.
 */
#include "app/speech_preferences_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/client_settings.h"
#include "app/speech_wiring.h"
#include "app/velk_mw.h"
#include "config/zconfig.h"
#include "foundation/log.h"
#include "speech/speech_output.h"
#include "speech/speech_settings.h"
#include "widgets/wx/velk_accessible.h"

namespace {

// Entries shown at once; the filter narrows the rest.
constexpr size_t shown_voice_limit = 1000;
// Ties the wxEVT_TIMER binding to voices_timer_, which polls for fetched voices.
constexpr int voices_timer_id = 1;

// Pairs a checkbox label with the character_config field that stores it as 1 or 0.
struct kind_field {
    const char* label;
    int character_config::*field;
};
// One entry per checkbox in kinds_, in the order they appear in the right column.
const kind_field kind_fields[speech_preferences_dialog::kind_count] = {
    {"Speak &game text", &character_config::speak_game_text},
    {"Speak &channel lines", &character_config::speak_channels},
    {"Speak the client's &notices", &character_config::speak_notices},
    {"Speak the &echo of your commands", &character_config::speak_own_commands},
    {"&Enter silences speech", &character_config::speech_interrupt_on_enter},
    {"Announce fuel low, &arrival and ships in range", &character_config::speak_alerts},
};

// A slider from -100 to 100 that starts at 0 and shows its value; the record's number replaces the
// 0 when the dialog loads.
wxSlider* labelled_slider(wxWindow* parent, wxSizer* sizer, const char* label, const char* name) {
    sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* slider = new wxSlider(parent, wxID_ANY, 0, -100, 100, wxDefaultPosition, wxSize(260, -1),
                                wxSL_HORIZONTAL | wxSL_LABELS);
    slider->SetName(name);
    // The static text above is no label of the slider's for a screen reader: the slider names itself.
    velk_name_accessible(*slider, name);
    sizer->Add(slider, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    return slider;
}

// Label and spin control share one row; the spin control ranges from low to high and starts at low
// until the record is loaded.
wxSpinCtrl* labelled_count(wxWindow* parent, wxSizer* sizer, const char* label, const char* name, int low,
                           int high) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, low, high, low);
    spin->SetName(name);
    velk_name_accessible(*spin, name);
    row->Add(spin, 0);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    return spin;
}

}  // namespace

speech_preferences_dialog::speech_preferences_dialog(wxWindow* parent, ZConfig& config, speech_wiring& speech)
    : wxDialog(parent, wxID_ANY, "Speech Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      config_(config),
      speech_(speech),
      voices_timer_(this, voices_timer_id) {
    // Two columns, the voice on the left and what is spoken on the right, so that the dialog fits a
    // low screen; the keyboard goes down the left column, then the right.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* switches = new wxBoxSizer(wxVERTICAL);
    auto* kind_row = new wxBoxSizer(wxHORIZONTAL);
    kind_row->Add(new wxStaticText(this, wxID_ANY, "Voice &used for:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                  8);
    voice_kind_ = new wxChoice(this, wxID_ANY);
    for (const char* kind : {"All speech", "Game text", "Channel lines", "Notices", "Alerts"})
        voice_kind_->Append(kind);
    voice_kind_->SetSelection(0);
    voice_kind_->SetName("Voice used for");
    velk_name_accessible(*voice_kind_, "Voice used for");
    kind_row->Add(voice_kind_, 1, wxRIGHT, 8);
    same_as_all_ = new wxButton(this, wxID_ANY, "Same as all speec&h");
    same_as_all_->SetName("Same as all speech");
    kind_row->Add(same_as_all_, 0);
    sizer->Add(kind_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    rate_ = labelled_slider(this, sizer, "&Rate:", "Rate");
    pitch_ = labelled_slider(this, sizer, "&Pitch:", "Pitch");
    volume_ = labelled_slider(this, sizer, "V&olume:", "Volume");

    sizer->Add(new wxStaticText(this, wxID_ANY, "&Voice (type to narrow the list):"), 0,
               wxLEFT | wxRIGHT | wxTOP, 8);
    voice_filter_ = new wxTextCtrl(this, wxID_ANY);
    voice_filter_->SetName("Voice filter");
    velk_name_accessible(*voice_filter_, "Voice filter: type to narrow the list");
    sizer->Add(voice_filter_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    voice_list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(260, 140));
    voice_list_->SetName("Voices");
    velk_name_accessible(*voice_list_, "Voices");
    sizer->Add(voice_list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    auto* voice_row = new wxBoxSizer(wxHORIZONTAL);
    fetch_ = new wxButton(this, wxID_ANY, "&Fetch Voices");
    voice_row->Add(fetch_, 0, wxRIGHT, 8);
    sizer->Add(voice_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    // Its own line: "Voices come once speech is on (Ctrl+Shift+S)." is wider than a button's row.
    voice_status_ = new wxStaticText(this, wxID_ANY, "Voices come once speech is on (Ctrl+Shift+S).");
    voice_status_->SetName("Voice list status");
    sizer->Add(voice_status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    // Each checkbox stores the whole record when toggled; kind_fields[i] says which field checkbox
    // i writes.
    for (int i = 0; i < kind_count; ++i) {
        kinds_[i] = new wxCheckBox(this, wxID_ANY, kind_fields[i].label);
        switches->Add(kinds_[i], 0, wxLEFT | wxRIGHT | wxTOP, 8);
        kinds_[i]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { store(); });
    }
    fuel_alert_level_ = labelled_count(
        this, switches, "Fuel level for the alert (&below it):", "Fuel level for the alert", 1, 1000);
    fuel_alert_level_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { store(); });
    place_sounds_ = new wxCheckBox(this, wxID_ANY, "Place &sounds where their cause is");
    switches->Add(place_sounds_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    place_sounds_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { store(); });
    backlog_limit_ = labelled_count(this, switches, "Lines that may wa&it to be spoken:",
                                    "Lines that may wait to be spoken", 1, 1000);
    answer_lines_ = labelled_count(this, switches, "First &lines of an answer always spoken:",
                                   "First lines of an answer always spoken", 0, 1000);
    for (wxSpinCtrl* count : {backlog_limit_, answer_lines_})
        count->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { store(); });
    // With SetEscapeId(wxID_CANCEL), Escape presses this button, so Escape too only hides the
    // dialog.
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(sizer, 1, wxEXPAND);
    columns->Add(switches, 0, wxEXPAND);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(columns, 1, wxEXPAND);
    whole->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
    SetEscapeId(wxID_CANCEL);
    SetSizerAndFit(whole);
    // The long status text gave the fit its width; the line stays empty until a fetch or the voice
    // list fills it.
    voice_status_->SetLabel("");

    for (wxSlider* slider : {rate_, pitch_, volume_})
        slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { store(); });
    voice_filter_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { fill_voice_list(); });
    voice_list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { on_voice_chosen(); });
    fetch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { fetch_voices(); });
    voice_kind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { show_voice_of_kind(); });
    same_as_all_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { use_general_voice(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    // Closing only hides the dialog, so the one instance kept in velk_mw's speech_dialog_ stays
    // valid between openings.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Bind(wxEVT_TIMER, &speech_preferences_dialog::on_voices_timer, this, voices_timer_id);
}

// Reloads every control from the current record each time, so changes made while the dialog was
// hidden show up.
void speech_preferences_dialog::show_over(wxWindow* main_window) {
    load_from_record();
    if (main_window != nullptr) {
        CentreOnParent();
    }
    Show();
    Raise();
    rate_->SetFocus();
}

// Volume, switches and counts are shared by all kinds; rate, pitch and voice depend on the chosen
// kind, so show_voice_of_kind sets them after loading_ drops.
void speech_preferences_dialog::load_from_record() {
    loading_ = true;
    const character_config& record = config_.current();
    volume_->SetValue(record.speech_volume);
    for (int i = 0; i < kind_count; ++i) kinds_[i]->SetValue(record.*kind_fields[i].field != 0);
    backlog_limit_->SetValue(record.speech_backlog_limit);
    answer_lines_->SetValue(record.speech_answer_lines);
    fuel_alert_level_->SetValue(record.fuel_alert_level);
    place_sounds_->SetValue(record.place_sounds != 0);
    loading_ = false;
    show_voice_of_kind();
}

// A missing selection (-1), or one beyond kind_voice_fields' count, falls back to all speech, so
// kind - 1 always indexes kind_voice_fields.
int speech_preferences_dialog::chosen_kind() const {
    int kind = voice_kind_->GetSelection();
    return kind < 0 || kind > int(std::size(character_config::kind_voice_fields)) ? 0 : kind;
}

namespace {
// A kind's number as the controls show it: its own, else all speech's.
int own_or(int own, int general) {
    // E.g. a kind's rate left at speech_unset shows all speech's rate, say 20; once the kind's
    // rate is set to 35, it shows 35.
    return own == character_config::speech_unset ? general : own;
}
}  // namespace

void speech_preferences_dialog::show_voice_of_kind() {
    // This runs nested in load_from_record and calls fill_voice_list, so the flag is put back as
    // it was found instead of being cleared.
    bool was_loading = loading_;
    loading_ = true;
    const character_config& record = config_.current();
    const int kind = chosen_kind();
    if (kind == 0) {
        rate_->SetValue(record.speech_rate);
        pitch_->SetValue(record.speech_pitch);
    } else {
        const auto& fields = character_config::kind_voice_fields[kind - 1];
        rate_->SetValue(own_or(record.*fields.rate, record.speech_rate));
        pitch_->SetValue(own_or(record.*fields.pitch, record.speech_pitch));
    }
    // All speech has nothing to fall back on, so the button acts only for a kind.
    same_as_all_->Enable(kind != 0);
    fill_voice_list();
    loading_ = was_loading;
}

// Clears the kind's own rate, pitch and voice so that they follow all speech again, then reloads
// the controls and announces the change with that kind as its speech_kind.
void speech_preferences_dialog::use_general_voice() {
    const int kind = chosen_kind();
    if (kind == 0)
        return;
    character_config record = config_.current();
    const auto& fields = character_config::kind_voice_fields[kind - 1];
    record.*fields.rate = character_config::speech_unset;
    record.*fields.pitch = character_config::speech_unset;
    (record.*fields.voice).clear();
    config_.set_speech_details(record);
    show_voice_of_kind();
    // The announcement reads, e.g., "Game text: same as all speech".
    speech_.policy().on_request(voice_kind_->GetString(unsigned(kind)).ToStdString() + ": same as all speech",
                                speech_kind(kind));
}

// Any control's change rewrites every shared field from the controls, so a single toggle also
// saves the volume and counts as they are shown.
void speech_preferences_dialog::store() {
    if (loading_) {
        return;
    }
    // Taken before the record changes, so that speak_sample can compare it with what was stored.
    speech_settings before = speech_settings_of(config_.current());
    character_config record = config_.current();
    const int kind = chosen_kind();
    if (kind == 0) {
        record.speech_rate = rate_->GetValue();
        record.speech_pitch = pitch_->GetValue();
    } else {
        // Only what was moved becomes the kind's own: the other number keeps following all speech.
        const auto& fields = character_config::kind_voice_fields[kind - 1];
        // E.g. for Game text with no rate of its own and all speech at 10, a slider still at 10
        // leaves the rate unset; moving it to 15 stores 15 as the kind's own.
        if (rate_->GetValue() != own_or(record.*fields.rate, record.speech_rate))
            record.*fields.rate = rate_->GetValue();
        if (pitch_->GetValue() != own_or(record.*fields.pitch, record.speech_pitch))
            record.*fields.pitch = pitch_->GetValue();
    }
    // Volume has no per-kind field and is stored as all speech's, whichever kind is chosen.
    record.speech_volume = volume_->GetValue();
    for (int i = 0; i < kind_count; ++i) record.*kind_fields[i].field = kinds_[i]->GetValue() ? 1 : 0;
    record.speech_backlog_limit = backlog_limit_->GetValue();
    record.speech_answer_lines = answer_lines_->GetValue();
    record.fuel_alert_level = fuel_alert_level_->GetValue();
    record.place_sounds = place_sounds_->GetValue() ? 1 : 0;
    config_.set_speech_details(record);
    speak_sample(before);
}

// After the new settings reached speech, so that the sample sounds as they say.
void speech_preferences_dialog::speak_sample(const speech_settings& before) {
    // The sample is requested as the chosen kind, so it speaks with that kind's settings; an empty
    // sample line says nothing.
    const speech_kind kind = speech_kind(chosen_kind());
    std::string sample = speech_sample_line(before, speech_settings_of(config_.current()), kind);
    if (!sample.empty()) {
        speech_.policy().on_request(sample, kind);
    }
}

// List index 0 is the default entry and clears the voice; index n names shown_voices_[n - 1].
void speech_preferences_dialog::on_voice_chosen() {
    if (loading_) {
        return;
    }
    int index = voice_list_->GetSelection();
    if (index == wxNOT_FOUND) {
        return;
    }
    speech_settings before = speech_settings_of(config_.current());
    character_config record = config_.current();
    const int kind = chosen_kind();
    // A reference into the copy, so the assignment below writes either all speech's voice or the
    // kind's own voice.
    std::string& voice =
        kind == 0 ? record.speech_voice : record.*character_config::kind_voice_fields[kind - 1].voice;
    voice = index == 0 ? std::string() : shown_voices_[size_t(index - 1)];
    config_.set_speech_details(record);
    speak_sample(before);
}

// Rebuilds the list whenever the filter text or the kind changes, asking voices_matching for at
// most shown_voice_limit entries and selecting the chosen voice.
void speech_preferences_dialog::fill_voice_list() {
    bool was_loading = loading_;
    loading_ = true;
    const int kind = chosen_kind();
    const std::string& chosen = kind == 0
                                    ? config_.current().speech_voice
                                    : config_.current().*character_config::kind_voice_fields[kind - 1].voice;
    std::string filter = voice_filter_->GetValue().ToStdString(wxConvUTF8);
    shown_voices_ = voices_matching(voices_, filter, shown_voice_limit);
    // The chosen voice stays in the list even before the voices are fetched.
    if (!chosen.empty() &&
        std::find(shown_voices_.begin(), shown_voices_.end(), chosen) == shown_voices_.end())
        shown_voices_.insert(shown_voices_.begin(), chosen);
    wxArrayString entries;
    // For a kind, the first entry follows all speech's voice; for all speech it is the server's.
    entries.Add(kind == 0 ? "Server default" : "Same as all speech");
    // Stays 0, the default entry, when no voice is chosen; otherwise it is i + 1 because that
    // entry comes first.
    int selected = 0;
    for (size_t i = 0; i < shown_voices_.size(); ++i) {
        entries.Add(wxString::FromUTF8(shown_voices_[i]));
        if (shown_voices_[i] == chosen)
            selected = int(i + 1);
    }
    voice_list_->Set(entries);
    voice_list_->SetSelection(selected);
    // The count line waits for fetched voices, and a second unlimited voices_matching gives the
    // true number of matches: e.g. 1500 voices with 1200 matching show "1500 voices; 1000 shown".
    if (!voices_.empty()) {
        size_t matching = voices_matching(voices_, filter, voices_.size()).size();
        voice_status_->SetLabel(
            wxString::Format("%zu voices; %zu shown", voices_.size(), std::min(matching, shown_voice_limit)));
    }
    loading_ = was_loading;
}

// fetching_ is set only while speech is on, so with speech off each press sends a new request.
void speech_preferences_dialog::fetch_voices() {
    // The button stays enabled: disabling the window that has the keyboard would leave the dialog
    // without one. A press while a fetch runs only says so.
    bool speech_on = config_.current().speak_incoming_text != 0;
    if (!fetching_) {
        speech_.output().request_voices();
        fetching_ = speech_on;
    }
    voice_status_->SetLabel(speech_on ? "Fetching voices..." : "Voices come once speech is on (Ctrl+Shift+S).");
    // Polls every 250 ms until on_voices_timer sees voices, or sees a fetch end with none.
    voices_timer_.Start(250);
}

// An empty answer while a request is still pending keeps polling; an empty answer with nothing
// pending ends a fetch that was started with speech on.
void speech_preferences_dialog::on_voices_timer(wxTimerEvent&) {
    std::vector<std::string> voices = speech_.output().voices();
    if (voices.empty()) {
        if (fetching_ && !speech_.output().voices_pending()) {
            voices_timer_.Stop();
            fetching_ = false;
            voice_status_->SetLabel("The speech server gave no voices; the log says why.");
        }
        return;
    }
    voices_timer_.Stop();
    fetching_ = false;
    voices_ = std::move(voices);
    log_printf("speech_preferences_dialog: the speech server offers %zu voices.\n", voices_.size());
    fill_voice_list();
}

// Created once with this window as parent and then reused; show_over reloads it from the current
// record at each opening.
void velk_mw::open_speech_settings() {
    if (speech_dialog_ == nullptr) {
        speech_dialog_ = new speech_preferences_dialog(this, settings_.character(), core_->speech());
    }
    speech_dialog_->show_over(this);
}
