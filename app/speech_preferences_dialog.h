// Preferences / Speech Settings: rate, pitch, volume and voice, and which kinds of text are spoken.
// "Voice used for" chooses whose rate, pitch and voice the controls set: all speech, or game text,
// channel lines, notices or alerts, each of which follows all speech's voice until given its own
// (and again after "Same as all speech"). Beside the alerts' switch the fuel level they watch, and
// the switch that places soundpack sounds where their cause is.
// Every change is stored in the character's record and applied to speech at once; a change of the
// sound is heard at once in a short sample ("Rate 40"). The speech server's voices are fetched only
// when the player asks (espeak-ng offers thousands and takes seconds to list them); speech goes on
// meanwhile and the keyboard stays where it was. Every control has a name a screen reader reads.
// Modeless; Escape or Close hides it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "speech/speech_settings.h"

class ZConfig;
class speech_wiring;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class speech_preferences_dialog : public wxDialog {
  public:
    speech_preferences_dialog(wxWindow* parent, ZConfig& config, speech_wiring& speech);

    // Shows the current record's values, centred over the main window.
    void show_over(wxWindow* main_window);
    // For tests: what the controls hold.
    wxSlider* rate() const { return rate_; }
    wxButton* fetch_button() const { return fetch_; }
    wxListBox* voice_list() const { return voice_list_; }
    wxTextCtrl* voice_filter() const { return voice_filter_; }
    wxCheckBox* kind_switch(int index) const { return kinds_[index]; }
    wxSpinCtrl* backlog_limit() const { return backlog_limit_; }
    wxSpinCtrl* answer_lines() const { return answer_lines_; }
    wxChoice* voice_kind() const { return voice_kind_; }
    wxButton* same_as_all_button() const { return same_as_all_; }
    wxSpinCtrl* fuel_alert_level() const { return fuel_alert_level_; }
    wxCheckBox* place_sounds() const { return place_sounds_; }
    // Gives the kind chosen in "Voice used for" the general voice again.
    void use_general_voice();
    // Asks the server for its voices, as the Fetch Voices button does.
    void fetch_voices();

    static constexpr int kind_count = 6;

  private:
    void load_from_record();
    // The rate, pitch and voice controls show the kind chosen in "Voice used for".
    void show_voice_of_kind();
    // The kind chosen in "Voice used for": 0 all speech, else its index in the record's kinds + 1.
    int chosen_kind() const;
    void store();
    void fill_voice_list();
    void on_voices_timer(wxTimerEvent& event);
    void on_voice_chosen();
    void speak_sample(const speech_settings& before);

    ZConfig& config_;
    speech_wiring& speech_;
    wxSlider* rate_ = nullptr;
    wxSlider* pitch_ = nullptr;
    wxSlider* volume_ = nullptr;
    wxTextCtrl* voice_filter_ = nullptr;
    wxListBox* voice_list_ = nullptr;
    wxButton* fetch_ = nullptr;
    wxStaticText* voice_status_ = nullptr;
    wxCheckBox* kinds_[kind_count] = {};
    wxSpinCtrl* backlog_limit_ = nullptr;
    wxSpinCtrl* answer_lines_ = nullptr;
    wxChoice* voice_kind_ = nullptr;
    wxButton* same_as_all_ = nullptr;
    wxSpinCtrl* fuel_alert_level_ = nullptr;
    wxCheckBox* place_sounds_ = nullptr;
    wxTimer voices_timer_;
    std::vector<std::string> voices_;
    std::vector<std::string> shown_voices_;  // the list's entries after "Server default"
    bool loading_ = false;
    bool fetching_ = false;
};
