#include "app/velk_mw_core.h"

#include <algorithm>
#include <string>

#include "foundation/log.h"

const char* const CLIENT_VERSION_TEXT = "1.100-w32-rc4";

namespace {
constexpr size_t LOCAL_OUTPUT_CAPACITY = 5999;
constexpr const char* FRAMING = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
}  // namespace

velk_mw_core::velk_mw_core(const velk_mw_ports& ports) : ports_(ports) {}

void velk_mw_core::begin_output() {
    ports_.display->jump_to_bottom();
    ports_.display->reset_colors();
    ports_.display->append_text("\n");
}

void velk_mw_core::append_output(const char* text) {
    ports_.display->append_text(text ? text : "(null)");
}

void velk_mw_core::show_notice(const char* text) {
    ports_.display->jump_to_bottom();
    ports_.display->reset_colors();
    ports_.display->append_text("\n");
    ports_.display->append_text("\n");
    append_output(text);
    ports_.display->append_text("\n");
    ports_.display->refresh();
}

void velk_mw_core::bright(const char* text) {
    ports_.display->set_ansi_codes(ANSI_ATTR_BRIGHT, ANSI_COLOR_YELLOW);
    ports_.display->append_text(text);
}

void velk_mw_core::white(const char* text) {
    ports_.display->set_ansi_codes(ANSI_ATTR_NORMAL, ANSI_COLOR_WHITE);
    ports_.display->append_text(text);
}

void velk_mw_core::framing_line() {
    bright(FRAMING);
    ports_.display->set_ansi_codes(ANSI_ATTR_NORMAL, ANSI_COLOR_WHITE);
}

void velk_mw_core::queue_local_text(const char* text) {
    if (text == nullptr) {
        text = "(null)";
    }
    size_t room =
        LOCAL_OUTPUT_CAPACITY > local_output_.size() ? LOCAL_OUTPUT_CAPACITY - local_output_.size() : 0;
    local_output_.append(text, std::min(room, std::char_traits<char>::length(text)));
    local_output_pending_ = true;
}

void velk_mw_core::open_url(const char* url) {
    url_text_.assign(url ? url : "");
    if (url_text_.size() > URL_MAX) {
        library_code_notify("Warning in open_url(), url cut to 1023 characters.", NOTIFY_PWARN, MODULE_CORE);
        url_text_.resize(URL_MAX);
    }
    if (log_level > 1) {
        log_printf("open_url() - '%s'.\n", url_text_.c_str());
    }
    url_request_ = true;
    url_notice_.clear();
}

void velk_mw_core::open_web_page(int menu_id, const client_endpoints& endpoints) {
    const web_page* page = find_web_page(menu_id);
    if (page == nullptr) {
        return;
    }
    open_url(web_page_url(*page, endpoints).c_str());
    url_notice_ = page->notice;
}

void velk_mw_core::tick_chores() {
    if (local_output_pending_) {
        ports_.display->jump_to_bottom();
        ports_.display->reset_colors();
        ports_.display->append_text("\n");
        ports_.display->append_text(local_output_.c_str());
        ports_.display->refresh();
        local_output_pending_ = false;
        local_output_.clear();
    }
    if (url_request_) {
        url_request_ = false;
        if (ports_.window->open_browser(url_text_.c_str())) {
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

void velk_mw_core::shutdown_tick() {
    switch (shutdown_.tick()) {
        case shutdown_countdown::step::forced_exit:
            ports_.window->forced_exit();
            break;
        case shutdown_countdown::step::orderly_exit:
            ports_.window->orderly_exit();
            break;
        default:
            break;
    }
}

void velk_mw_core::system_shutdown_handler() {
    shutdown_.request();
}

// ---- the game connection's reports

void velk_mw_core::connection_starting() {
    begin_output();
    ports_.display->append_text("\n");
    ports_.display->append_text("Connecting to server...\n");
    ports_.display->refresh();
}

void velk_mw_core::connection_status(int code) {
    scanner_.reset();
    const char* what = code == CONNECT_STATUS_FAILED          ? "connect status failed\n"
                       : code == CONNECT_STATUS_TRANSPORT_UP  ? "connect status success\n"
                       : code == CONNECT_STATUS_AUTHENTICATED ? "connect status auth success\n"
                                                              : "unknown status\n";
    if (log_level >= 2) {
        log_printf("velk_mw::socket_update_start_connection_status() got status %d - %s", code, what);
    }
    if (code == CONNECT_STATUS_FAILED) {
        begin_output();
        ports_.display->append_text("Unable to connect to remote server.\n");
        ports_.display->append_text("Please check your network connection.\n");
        ports_.display->refresh();
    } else if (code == CONNECT_STATUS_AUTHENTICATED) {
        ports_.input->select_history("connected");
        ports_.display->refresh();
        ports_.window->set_status_text("connected");
    }
}

void velk_mw_core::connection_closed(const char* message) {
    if (connected()) {
        link_->close_connection();
        return;
    }
    disconnected_report(message ? message : "Connection to server closed.\n");
}

void velk_mw_core::connection_start_failed(const char* message) {
    disconnected_report(message);
}

void velk_mw_core::disconnected_report(const char* message) {
    ports_.window->set_status_text("disconnected");
    login_state_ = LOGIN_STATE_NONE;
    ports_.window->set_title("Quorvane");
    // Logged out: the history that starts with "connect", no push-through, no password mode.
    ports_.input->select_history("disconnected");
    ports_.input->set_pushthrough(false);
    ports_.input->clear_masked();
    white("\n");
    white("\n");
    white(message);
    white("\n");
    white("\n");
    white("To log in again, type '");
    bright("connect");
    white("' or use the ");
    bright("File / Connect");
    white(" menu option.\n");
    white("\n");
    ports_.display->refresh();
    // The game model caches and displays join with the game packets; nothing to clear yet.
}

void velk_mw_core::keepalive_warning(const char* text) {
    begin_output();
    ports_.display->append_text("\n");
    ports_.display->append_text(text);
    ports_.display->append_text("\n");
    ports_.display->refresh();
}

const char* velk_mw_core::client_uuid() {
    return ports_.settings->uuid();
}
