// Preferences / Speech Settings: rate, pitch, volume and voice, and which kinds of text are spoken.
// Every change is stored in the character's record and applied to speech at once. The speech
// server's voices are fetched only when the player asks (espeak-ng offers thousands and takes
// seconds to list them). Modeless; Escape or Close hides it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

class ZConfig;
class speech_output;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class speech_preferences_dialog : public wxDialog {
  public:
    speech_preferences_dialog(wxWindow* parent, ZConfig& config, speech_output& output);

    // Shows the current record's values, centred over the main window.
    void show_over(wxWindow* main_window);
    // For tests: what the controls hold.
    wxSlider* rate() const { return rate_; }
    wxListBox* voice_list() const { return voice_list_; }
    wxTextCtrl* voice_filter() const { return voice_filter_; }
    wxCheckBox* kind_switch(int index) const { return kinds_[index]; }
    // Asks the server for its voices, as the Fetch Voices button does.
    void fetch_voices();

    static constexpr int kind_count = 5;

  private:
    void load_from_record();
    void store();
    void fill_voice_list();
    void on_voices_timer(wxTimerEvent& event);
    void on_voice_chosen();

    ZConfig& config_;
    speech_output& output_;
    wxSlider* rate_ = nullptr;
    wxSlider* pitch_ = nullptr;
    wxSlider* volume_ = nullptr;
    wxTextCtrl* voice_filter_ = nullptr;
    wxListBox* voice_list_ = nullptr;
    wxButton* fetch_ = nullptr;
    wxStaticText* voice_status_ = nullptr;
    wxCheckBox* kinds_[kind_count] = {};
    wxTimer voices_timer_;
    std::vector<std::string> voices_;
    std::vector<std::string> shown_voices_;  // the list's entries after "Server default"
    bool loading_ = false;
};
