// The client's own answers, heard as well as seen: the shell's text display, passed through to the
// real one, keeps a copy of the local text written while the command processor runs one of the
// client's own commands ("//alias", "//trigger", "//help", the Help menu's screens), so that the
// answer can be spoken as a notice, line by line. Game text (written as received bytes) is not kept:
// the speech policy hears it on its own path.
#pragma once

#include <string>
#include <vector>

#include "app/shell_ports.h"

class answer_recording_display : public mw_display_port {
  public:
    explicit answer_recording_display(mw_display_port& display) : display_(display) {}

    // From here the local text written is kept, until take_lines.
    void begin_recording();
    // The lines written since begin_recording that have something to say (not the blank lines nor
    // the framing rulers made of punctuation alone); recording stops.
    std::vector<std::string> take_lines();
    bool recording() const { return recording_; }

    void jump_to_bottom() override { display_.jump_to_bottom(); }
    void reset_colors() override { display_.reset_colors(); }
    void set_ansi_codes(int attribute, int color) override { display_.set_ansi_codes(attribute, color); }
    void append_text(const char* text) override;
    void append_game_bytes(const char* bytes, size_t length) override {
        display_.append_game_bytes(bytes, length);
    }
    void append_channel_bytes(const char* bytes, size_t length) override {
        display_.append_channel_bytes(bytes, length);
    }
    void refresh() override { display_.refresh(); }
    void refresh_for_new_text() override { display_.refresh_for_new_text(); }
    void clear() override { display_.clear(); }
    void fill_test_pattern() override { display_.fill_test_pattern(); }
    void parse_colorflash(const char* arguments) override { display_.parse_colorflash(arguments); }
    void flash() override { display_.flash(); }
    bool following() const override { return display_.following(); }
    void clear_new_text_mark() override { display_.clear_new_text_mark(); }
    bool received_new_text() const override { return display_.received_new_text(); }

  private:
    // An answer longer than this is cut (the review cursor reads the rest).
    static constexpr size_t recorded_limit = 16 * 1024;

    mw_display_port& display_;
    bool recording_ = false;
    std::string recorded_;
};
