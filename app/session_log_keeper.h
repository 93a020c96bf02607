// The session log's life beside the main text: started, fed and ended once a second as the settings
// and the session say, and the writers of ended sessions kept until they have written their last
// text. While not playing it remembers where the text ends, so that a session's log starts with its
// first lines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/session_log.h"

class client_settings;
class velk_textctrl_model;

class session_log_keeper {
  public:
    // `notice` shows the player one line (a write failure).
    session_log_keeper(client_settings& settings, std::function<void(const std::string&)> notice);
    // Ends every log (each writes what it collected); the main text's store must still exist.
    ~session_log_keeper();

    // Every window tick. `playing`: logged in and connected. `directory`: the configuration folder,
    // or null.
    void tick(velk_textctrl_model& main_text, bool playing, const char* directory);

  private:
    void once_a_second(velk_textctrl_model& main_text, bool playing, const char* directory);

    client_settings& settings_;
    std::function<void(const std::string&)> notice_;
    std::unique_ptr<session_log> log_;
    std::vector<std::unique_ptr<session_log>> retiring_;  // writing their last text
    int ticks_ = 0;
    bool failed_ = false;  // logging stopped for this session after a write failure
    session_log::origin origin_;
    bool origin_valid_ = false;
};
