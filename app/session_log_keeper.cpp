#include "app/session_log_keeper.h"

#include <mutex>

#include "app/client_settings.h"
#include "text/velk_textctrl_model.h"

session_log_keeper::session_log_keeper(client_settings& settings,
                                       std::function<void(const std::string&)> notice)
    : settings_(settings), notice_(std::move(notice)) {}

session_log_keeper::~session_log_keeper() {
    log_.reset();
    retiring_.clear();
}

void session_log_keeper::tick(velk_textctrl_model& main_text, bool playing, const char* directory) {
    // The writers of ended sessions go once they have written their last text.
    std::erase_if(retiring_, [](std::unique_ptr<session_log>& log) { return log->finished(); });
    if (!playing) {
        std::lock_guard<std::recursive_mutex> lock(main_text.mutex());
        origin_ = session_log::end_of(main_text.store());
        origin_valid_ = true;
    }
    if (++ticks_ < 50) {
        return;
    }
    ticks_ = 0;
    once_a_second(main_text, playing, directory);
}

void session_log_keeper::once_a_second(velk_textctrl_model& main_text, bool playing, const char* directory) {
    const character_config& settings = settings_.current();
    const std::string character = settings_.system().get_curr_config();
    std::lock_guard<std::recursive_mutex> lock(main_text.mutex());
    if (log_) {
        log_->collect(main_text.store());
        std::string failure = log_->take_failure();
        if (!failure.empty()) {
            // One line for the player; no more logging in this session.
            failed_ = true;
            notice_(failure);
        }
    }
    if (!playing || settings.session_log == 0) {
        failed_ = false;  // the next session, or the setting switched on again, tries anew
    }
    const bool wanted = playing && settings.session_log != 0 && !failed_ && directory != nullptr &&
                        character_config::usable_file_name(character);
    const std::string folder = wanted ? std::string(directory) + "/logs/" + character : std::string();
    const bool html = settings.session_log_html != 0;
    const bool same = log_ && log_->active() && log_->folder() == folder && log_->html() == html;
    if (log_ && (!wanted || !same)) {
        log_->finish();
        retiring_.push_back(std::move(log_));
    }
    if (wanted && !log_) {
        log_ = std::make_unique<session_log>();
        log_->start(folder, character, html, main_text.store(), origin_valid_ ? &origin_ : nullptr);
    }
    if (playing) {
        origin_valid_ = false;  // a log switched on later starts where it is switched on
    }
}
