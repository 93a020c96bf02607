/*
 * Writes the client's own text into the main display: coloured notices and framing, text queued
 * for the next tick, and browser requests. queue_local_text and open_url only record their input;
 * tick_chores later shows the queued text as one block and opens the browser, queueing an apology
 * when it cannot. Notices also go to speech when a policy is set.
 */
#include "app/shell_output.h"

#include <algorithm>
#include <string>

#include "foundation/log.h"
#include "speech/speech_policy.h"

namespace {
// Cap on text queued between ticks; text past it is dropped.
constexpr size_t LOCAL_OUTPUT_CAPACITY = 5999;
constexpr const char* FRAMING = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
}  // namespace

// Client text starts at the bottom of the display, in reset colours, on a new line.
void shell_output::begin_output() {
    display_.jump_to_bottom();
    display_.reset_colors();
    display_.append_text("\n");
}

void shell_output::append_output(const char* text) {
    display_.append_text(text ? text : "(null)");
}

void shell_output::show_notice(const char* text) {
    display_.jump_to_bottom();
    display_.reset_colors();
    display_.append_text("\n");
    display_.append_text("\n");
    append_output(text);
    display_.append_text("\n");
    display_.refresh();
    if (speech_ != nullptr && text != nullptr) {
        speech_->client_notice(text);
    }
}

void shell_output::bright(const char* text) {
    display_.set_ansi_codes(ANSI_ATTR_BRIGHT, ANSI_COLOR_YELLOW);
    display_.append_text(text);
}

void shell_output::white(const char* text) {
    display_.set_ansi_codes(ANSI_ATTR_NORMAL, ANSI_COLOR_WHITE);
    display_.append_text(text);
}

void shell_output::framing_line() {
    bright(FRAMING);
    // Back to normal white after the bright framing, so what follows is plain.
    display_.set_ansi_codes(ANSI_ATTR_NORMAL, ANSI_COLOR_WHITE);
}

void shell_output::queue_local_text(const char* text) {
    if (text == nullptr) {
        text = "(null)";
    }
    // The room left under the cap; text is cut to it, so once the cap is reached more text is
    // dropped but still marks output pending.
    size_t room =
        LOCAL_OUTPUT_CAPACITY > local_output_.size() ? LOCAL_OUTPUT_CAPACITY - local_output_.size() : 0;
    local_output_.append(text, std::min(room, std::char_traits<char>::length(text)));
    local_output_pending_ = true;
}

void shell_output::open_url(const char* url) {
    url_text_.assign(url ? url : "");
    // An over-long URL is cut, with a warning raised.
    if (url_text_.size() > URL_MAX) {
        library_code_notify("Warning in open_url(), url cut to 1023 characters.", NOTIFY_PWARN, MODULE_CORE);
        url_text_.resize(URL_MAX);
    }
    if (log_level > 1) {
        log_printf("open_url() - '%s'.\n", url_text_.c_str());
    }
    url_request_ = true;
    // A plain URL has no notice; open_web_page sets its page's notice after this clears it.
    url_notice_.clear();
}

void shell_output::open_web_page(int menu_id, const client_endpoints& endpoints) {
    // An unknown menu id does nothing.
    const web_page* page = find_web_page(menu_id);
    if (page == nullptr) {
        return;
    }
    open_url(web_page_url(*page, endpoints).c_str());
    url_notice_ = page->notice;
}

void shell_output::tick_chores() {
    if (local_output_pending_) {
        display_.jump_to_bottom();
        display_.reset_colors();
        display_.append_text("\n");
        display_.append_text(local_output_.c_str());
        display_.refresh();
        local_output_pending_ = false;
        local_output_.clear();
    }
    // Cleared before opening, so a failed open is not tried again each tick; the apology goes
    // through the queue and shows on the next tick.
    if (url_request_) {
        url_request_ = false;
        if (window_.open_browser(url_text_.c_str())) {
            if (!url_notice_.empty()) {
                show_notice(url_notice_.c_str());
            }
        } else {
            const char* lines[] = {
                "\n", "\n", "Sorry, but I can't seem open your browser.\n", "\n", url_text_.c_str(),
                "\n", "\n"};
            for (const char* line : lines) {
                queue_local_text(line);
            }
        }
    }
}
