// Session plumbing: line splitting, reply routing (text window or a scanner tab), time and events.
#include "server/game_session.h"

#include "foundation/worker_pool.h"
#include "server/game_hub.h"
#include "server/server_log.h"
#include "server/session_output.h"
#include "server/sound_names.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Lines longer than this many bytes are cut, in both text blocks and commands.
constexpr size_t longest_line = 2000;
}

// The login time limit is measured from the hub's clock at creation.
game_session::game_session(game_hub& hub, session_output& output, std::string peer)
    : hub_(hub), output_(output), peer_(std::move(peer)), started_ms_(hub.now_ms()) {
    hub_.add_session(this);
}

game_session::~game_session() {
    hub_.remove_session(this);
    // Keys changed while the last save was being written are still to be stored.
    if (account_changed_ && hub_.workers())
        submit_account_save(nullptr);
}

void game_session::say(const std::string& text) {
    reply_ += text;
}

// Text longer than 2047 characters is cut by vsnprintf.
void game_session::sayf(const char* fmt, ...) {
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    reply_ += text;
}

// Tab replies go out as command output tagged with reply_tab_; all others go to the main text
// window.
void game_session::flush_reply() {
    if (reply_.empty())
        return;
    if (reply_to_tab_) {
        output_.send_command_output(reply_, reply_tab_);
    } else {
        // The client's echo of the typed line (or its dashed separator) ends without a line end: the
        // answer starts on a line of its own, as game servers do.
        if (reply_[0] != '\n')
            reply_.insert(0, 1, '\n');
        output_.send_text(reply_);
    }
    reply_.clear();
}

// Without a worker pool, work and then run at once on this thread and nothing is held. With one,
// waiting_ holds later input until then has run. The weak token expires when the session is
// destroyed, so a late completion touches nothing. A session closed meanwhile skips then and the
// held input.
void game_session::run_slow(std::function<void()> work, std::function<void()> then) {
    worker_pool* workers = hub_.workers();
    if (!workers) {
        work();
        then();
        return;
    }
    waiting_ = true;
    std::weak_ptr<int> token = work_token_;
    workers->submit(std::move(work), [this, token, then = std::move(then)] {
        if (token.expired())
            return;
        waiting_ = false;
        if (stage_ == stage::closed)
            return;
        then();
        flush_reply();
        release_held_input();
    });
}

// Queues the input to be replayed in arrival order once the slow work finishes; returns false when
// it should run now.
bool game_session::hold_while_waiting(std::function<void()> input) {
    if (!waiting_)
        return false;
    held_input_.push_back(std::move(input));
    return true;
}

// Stops as soon as a replayed input starts slow work of its own, leaving the rest queued for the
// next completion.
void game_session::release_held_input() {
    while (!waiting_ && !held_input_.empty() && stage_ != stage::closed) {
        std::function<void()> next = std::move(held_input_.front());
        held_input_.pop_front();
        next();
    }
}

// Splits on newlines, strips one trailing carriage return and answers each line on its own. If
// "a", the first line of "a\nb\nc", starts slow work, "b\nc" goes to the front of the held input
// and stays ahead of anything that arrived later.
void game_session::on_text_block(const std::string& text) {
    if (stage_ == stage::closed)
        return;
    if (hold_while_waiting([this, text] { on_text_block(text); }))
        return;
    if (stage_ == stage::awaiting_version) {
        server_log_event("%s sent text before versioninfo; ignored", peer_.c_str());
        return;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > longest_line)
            line.resize(longest_line);
        reply_to_tab_ = false;
        handle_line(line);
        flush_reply();
        if (stage_ == stage::closed)
            return;
        start = end + 1;
        if (waiting_ && start < text.size()) {
            // The lines after one that started slow work are answered once it is done.
            held_input_.push_front([this, rest = text.substr(start)] { on_text_block(rest); });
            return;
        }
    }
}

// Only trailing line ends are stripped; a command with inner newlines is still handled as one
// line.
void game_session::on_command(const std::string& text, const std::string& tab_id) {
    if (stage_ == stage::closed)
        return;
    if (hold_while_waiting([this, text, tab_id] { on_command(text, tab_id); }))
        return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > longest_line)
        line.resize(longest_line);
    // Buttons without a tab (undock, stop, launch...) send no tab id: the client has no tab '' to show
    // their answer in, so it goes to the main text as a typed command's does.
    reply_to_tab_ = !tab_id.empty();
    reply_tab_ = tab_id;
    if (stage_ != stage::playing)
        say("You are not in the game yet.\n");
    else
        handle_line(line);
    flush_reply();
    reply_to_tab_ = false;
}

void game_session::handle_line(const std::string& line) {
    // A ^C byte anywhere in the line cancels through cmd_break instead of being handled as text.
    if (line.find('\x03') != std::string::npos) {
        cmd_break();
        return;
    }
    if (stage_ == stage::playing)
        game_command(line);
    else
        login_line(line);
}

// Held input is discarded, and run_slow completions see the closed stage and go no further.
void game_session::on_disconnect() {
    if (stage_ == stage::playing)
        server_log_event("%s ('%s') left the game", peer_.c_str(), name_.c_str());
    stage_ = stage::closed;
    held_input_.clear();
}

void game_session::deliver_channel(const std::string& channel, const std::string& line) {
    if (stage_ == stage::playing)
        output_.send_channel(channel, line);
}

void game_session::tick(uint64_t now_ms) {
    if (stage_ == stage::closed)
        return;
    if (stage_ != stage::playing) {
        // Keepalive answers would hold a connection that never logs in open for ever.
        if (now_ms > started_ms_ + login_time_limit_ms) {
            server_log_event("%s did not log in in time", peer_.c_str());
            // A peer that never sent versioninfo gets no text, only the close.
            if (stage_ != stage::awaiting_version)
                output_.send_text("\nLogin timed out.\n");
            stage_ = stage::closed;
            output_.close_after_send("login timed out");
        }
        return;
    }
    for (ship_state& ship : company_.ships)
        if (ship.travelling())
            advance_travel(ship, now_ms);
    reply_to_tab_ = false;
    flush_reply();
    timed_events(now_ms);
}

void game_session::timed_events(uint64_t now_ms) {
    if (now_ms < next_event_ms_)
        return;
    // The delay uses the counter before it is incremented: the next event follows 45 s after event
    // 0, 55 s after event 1, 65 s after event 2 and 75 s after event 3, and the cycle then
    // repeats.
    next_event_ms_ = now_ms + 45000 + static_cast<uint64_t>(event_counter_ % 4) * 10000;
    switch (event_counter_++ % 4) {
        case 0:
            output_.send_sound(server_sounds::hum);
            break;
        case 1:
            output_.send_kv("event", "colorflash 000000 203060 8 000000 6", 0);
            output_.send_text("\n\x1b[1m\x1b[35mA gravity ripple passes through the hull.\x1b[0m\n");
            break;
        case 2:
            output_.send_kv("config", "main_window flash", 0);
            output_.send_sound(server_sounds::beep);
            output_.send_text(
                "\n\x1b[1m\x1b[33mIncoming message: your accountant wants to talk about fuel bills.\x1b[0m\n");
            break;
        default:
            output_.send_sound(server_sounds::station);
            break;
    }
}

// Sends ships before crew, each list as one game packet.
void game_session::send_roster() {
    qvclient_rpc::ship_data_list ships;
    company_.fill_ship_list(&ships);
    output_.send_game_packet(server_packet::ship_list, ships);
    qvclient_rpc::crewmember_data_list crew;
    company_.fill_crew_list(&crew);
    output_.send_game_packet(server_packet::crew_list, crew);
}

void game_session::send_control() {
    qvclient_rpc::control_context_data control;
    company_.fill_control(&control);
    output_.send_game_packet(server_packet::control_change, control);
}

void game_session::send_ship_position(const ship_state& ship) {
    qvclient_rpc::ship_data message;
    company_.fill_ship(ship, &message);
    output_.send_game_packet(server_packet::ship_pos, message);
}
