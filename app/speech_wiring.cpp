#include "app/speech_wiring.h"

#include <string>

#include "app/shell_output.h"
#include "foundation/event_queue.h"
#include "speech/speechd_engine.h"

namespace {

std::unique_ptr<speech_engine> engine_or_default(std::unique_ptr<speech_engine> engine) {
    if (engine) {
        return engine;
    }
    return std::make_unique<speechd_engine>();
}

// Runs on the output's worker or watchdog thread: only the event queue is touched here.
threaded_speech_output::report_function notice_poster(const std::shared_ptr<shell_output*>& target) {
    std::weak_ptr<shell_output*> weak = target;
    return [weak](const std::string& line) {
        velk_post_event([weak, line] {
            if (auto output = weak.lock()) {
                (*output)->show_notice(line.c_str());
            }
        });
    };
}

}  // namespace

speech_wiring::speech_wiring(shell_output& output, std::unique_ptr<speech_engine> engine,
                             threaded_speech_output::timing limits)
    : notice_target_(std::make_shared<shell_output*>(&output)),
      output_(engine_or_default(std::move(engine)), notice_poster(notice_target_), limits),
      policy_(output_) {}

speech_wiring::~speech_wiring() {
    notice_target_.reset();
}

void speech_wiring::set_enabled(bool on) {
    speech_settings settings = policy_.settings();
    settings.enabled = on;
    policy_.set_settings(settings);
}
