#include "speech/ssip_engine.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>

#include "foundation/log.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "speech/ssip_reply.h"

using std::chrono::milliseconds;

std::string ssip_socket_path(const std::string& explicit_path, std::string* why) {
    if (!explicit_path.empty())
        return explicit_path;
    std::string address;
    if (platform_getenv("SPEECHD_ADDRESS", &address) && !address.empty()) {
        const std::string unix_method = "unix_socket";
        if (address.compare(0, unix_method.size(), unix_method) != 0) {
            *why = "SPEECHD_ADDRESS names \"" + address + "\"; this client talks to a unix_socket only";
            return {};
        }
        if (address.size() > unix_method.size() + 1 && address[unix_method.size()] == ':')
            return address.substr(unix_method.size() + 1);
    }
    std::string runtime;
    if (platform_getenv("XDG_RUNTIME_DIR", &runtime) && !runtime.empty())
        return runtime + "/speech-dispatcher/speechd.sock";
    std::string home;
    if (platform_getenv("HOME", &home) && !home.empty())
        return home + "/.cache/speech-dispatcher/speechd.sock";
    *why = "neither XDG_RUNTIME_DIR nor HOME tells where the speech server listens";
    return {};
}

// One socket to the server and the thread that reads it.
class ssip_engine::connection {
  public:
    using event_function = std::function<void()>;

    connection(platform_socket socket, event_function finished) : socket_(socket), finished_(std::move(finished)) {
        if (platform_socket_pair_open(&wake_) != 0) {
            broken_ = "no wake-up socket pair";
            return;
        }
        reader_ = std::thread([this] { read_loop(); });
    }

    ~connection() {
        stopping_ = true;
        if (wake_.signal_end != platform_socket_invalid) {
            char byte = 1;
            platform_socket_send(wake_.signal_end, &byte, 1);
        }
        if (reader_.joinable())
            reader_.join();
        platform_socket_pair_close(&wake_);
        platform_socket_close(socket_);
    }

    // Sends `bytes` and waits for the next reply. False with the reason in `why` when the connection
    // broke, the reply is malformed or none came in time.
    bool exchange(const std::string& bytes, ssip_reply* reply, milliseconds timeout, std::string* why) {
        if (!send_all(bytes, why))
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        bool came = arrived_.wait_for(lock, timeout, [&] { return !replies_.empty() || !broken_.empty(); });
        if (!replies_.empty()) {
            *reply = std::move(replies_.front());
            replies_.pop_front();
            return true;
        }
        if (!came)
            broken_ = "the speech server gave no reply within " + std::to_string(timeout.count() / 1000) + " s";
        *why = broken_;
        return false;
    }

    // Sends "`command` CR LF" and takes its reply; false unless the reply is a success.
    bool command(const std::string& command, milliseconds timeout, std::string* why, ssip_reply* reply_out = nullptr) {
        ssip_reply reply;
        if (!exchange(command + "\r\n", &reply, timeout, why))
            return false;
        bool ok = reply.ok();
        if (!ok)
            *why = "the speech server refused \"" + command + "\": " + reply.summary();
        if (reply_out)
            *reply_out = std::move(reply);
        return ok;
    }

    bool broken() {
        std::lock_guard<std::mutex> guard(mutex_);
        return !broken_.empty();
    }

  private:
    bool send_all(const std::string& bytes, std::string* why) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            int result = platform_socket_send(socket_, bytes.data() + sent, bytes.size() - sent);
            if (result == NET_ERR_INTERRUPTED)
                continue;
            if (result <= 0) {
                *why = "the speech server closed the connection";
                std::lock_guard<std::mutex> guard(mutex_);
                if (broken_.empty())
                    broken_ = *why;
                return false;
            }
            sent += size_t(result);
        }
        return true;
    }

    void read_loop() {
        char buffer[16384];
        ssip_reply_parser parser;
        std::string why;
        while (!stopping_) {
            platform_socket handles[2] = {socket_, wake_.wait_end};
            int ready = platform_socket_wait_readable(handles, 2, -1);
            if (stopping_)
                return;
            if (ready == NET_ERR_INTERRUPTED || ready == 0)
                continue;
            int got = ready < 0 ? ready : platform_socket_recv(socket_, buffer, sizeof buffer);
            if (got == NET_ERR_INTERRUPTED)
                continue;
            if (got <= 0) {
                why = "the speech server closed the connection";
                break;
            }
            if (!parser.feed(std::string_view(buffer, size_t(got)))) {
                why = parser.error();
                break;
            }
            ssip_reply reply;
            while (parser.next(&reply)) take(std::move(reply));
        }
        std::lock_guard<std::mutex> guard(mutex_);
        if (broken_.empty())
            broken_ = why;
        arrived_.notify_all();
    }

    // A reply goes to the command waiting for it; an event that ends our last message gives the
    // finished signal. Events about other messages (one cancelled long ago) are of no interest.
    void take(ssip_reply reply) {
        if (reply.event()) {
            bool ends = reply.code == 702 || reply.code == 703;
            bool ours = false;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                ours = !reply.data.empty() && !last_message_.empty() && reply.data[0] == last_message_;
            }
            if (ends && ours && finished_)
                finished_();
            return;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        // The message's number comes before any event about it: noted here, in the stream's order.
        if (reply.code == 225 && !reply.data.empty())
            last_message_ = reply.data[0];
        if (replies_.size() < 64)
            replies_.push_back(std::move(reply));
        else
            broken_ = "the speech server sent replies nobody asked for";
        arrived_.notify_all();
    }

    platform_socket socket_;
    event_function finished_;
    platform_socket_pair wake_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<ssip_reply> replies_;
    std::string broken_;
    std::string last_message_;
};

namespace {

// The user part of the client's name: letters, digits, '-' and '_' only, as the protocol's names are.
std::string client_name() {
    std::string user;
    platform_getenv("USER", &user);
    std::string clean;
    for (char c : user) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            clean += c;
    }
    return (clean.empty() ? std::string("user") : clean) + ":quorvane:main";
}

std::string connect_error_text(int error, const std::string& path) {
    switch (error) {
        case NET_ERR_CONNECTION_REFUSED:
            return "nothing listens on " + path;
        case NET_ERR_BAD_ARGUMENT:
            return "the socket path is too long: " + path;
        default:
            return "no speech server listens on " + path;
    }
}

// A voice name from the settings file goes on a command line: no line ends in it.
bool usable_on_command_line(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// The user's own server is started on demand, as the desktop's speech clients do: SPEECHD_CMD (or
// speech-dispatcher) with --spawn, which returns once the server runs; then its socket is tried for a
// short while. The socket handle, or the last connect error.
int start_server_and_connect(const std::string& path) {
    std::string command;
    if (!platform_getenv("SPEECHD_CMD", &command) || command.empty())
        command = "speech-dispatcher";
    int socket = NET_ERR_CONNECTION_REFUSED;
    if (platform_run_program({command, "--spawn"}, 10000) < 0)
        return socket;
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket = platform_socket_connect_local(path.c_str());
        if (socket >= 0)
            break;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return socket;
}

}  // namespace

ssip_engine::ssip_engine(std::string socket_path) : ssip_engine(std::move(socket_path), timing{}) {}

ssip_engine::ssip_engine(std::string socket_path, timing limits)
    : socket_path_(std::move(socket_path)), limits_(limits) {}

ssip_engine::~ssip_engine() {
    disconnect();
}

bool ssip_engine::connect(std::string* why) {
    disconnect();
    std::string path = ssip_socket_path(socket_path_, why);
    if (path.empty())
        return false;
    // A write to a server that went away must give an error, not end us with SIGPIPE.
    platform_socket_startup();
    int socket = platform_socket_connect_local(path.c_str());
    if (socket < 0 && socket_path_.empty())
        socket = start_server_and_connect(path);
    if (socket < 0) {
        *why = connect_error_text(socket, path);
        return false;
    }
    connection_ = std::make_unique<connection>(socket, [this] { signal_finished(); });
    if (!connection_->command("SET SELF CLIENT_NAME " + client_name(), limits_.reply_timeout, why) ||
        !connection_->command("SET SELF NOTIFICATION END on", limits_.reply_timeout, why) ||
        !connection_->command("SET SELF NOTIFICATION CANCEL on", limits_.reply_timeout, why)) {
        disconnect();
        return false;
    }
    return true;
}

void ssip_engine::disconnect() {
    connection_.reset();
    priority_sent_.reset();
    voice_sent_.reset();
}

bool ssip_engine::speak(const std::string& text, speech_priority priority) {
    if (!connection_)
        return false;
    std::string why;
    if (priority_sent_ != priority) {
        const char* level = priority == speech_priority::normal ? "message" : "important";
        if (!connection_->command(std::string("SET SELF PRIORITY ") + level, limits_.reply_timeout, &why)) {
            log_printf("Warning in ssip_engine::speak(), %s\n", why.c_str());
            return false;
        }
        priority_sent_ = priority;
    }
    ssip_reply reply;
    if (!connection_->exchange("SPEAK\r\n", &reply, limits_.reply_timeout, &why) || reply.code != 230 ||
        !connection_->exchange(ssip_message_body(text), &reply, limits_.reply_timeout, &why) || reply.code != 225) {
        log_printf("Warning in ssip_engine::speak(), %s\n", why.empty() ? reply.summary().c_str() : why.c_str());
        return false;
    }
    return true;
}

bool ssip_engine::cancel() {
    std::string why;
    if (!connection_)
        return false;
    if (!connection_->command("CANCEL SELF", limits_.reply_timeout, &why)) {
        log_printf("Warning in ssip_engine::cancel(), %s\n", why.c_str());
        return !connection_->broken();
    }
    return true;
}

bool ssip_engine::set_voice(const speech_voice& voice) {
    if (!connection_)
        return false;
    // Only what differs from the voice last set on this connection is sent: a line of another kind
    // often changes one number.
    const std::optional<speech_voice> before = voice_sent_;
    voice_sent_ = voice;
    std::string why;
    auto send = [&](const std::string& command) {
        if (!connection_->command(command, limits_.reply_timeout, &why))
            log_printf("Warning in ssip_engine::set_voice(), %s\n", why.c_str());
    };
    const std::tuple<const char*, int, int> values[] = {
        {"RATE", voice.rate, before ? before->rate : INT_MIN},
        {"PITCH", voice.pitch, before ? before->pitch : INT_MIN},
        {"VOLUME", voice.volume, before ? before->volume : INT_MIN}};
    for (const auto& [name, value, old] : values) {
        if (value != old)
            send(std::string("SET SELF ") + name + " " + std::to_string(value));
    }
    if (!before || voice.name != before->name) {
        // A voice the server does not know is refused; the default voice goes on speaking. Back to the
        // server's default after a named voice: its default voice type chooses it again.
        if (!voice.name.empty() && usable_on_command_line(voice.name))
            send("SET SELF SYNTHESIS_VOICE " + voice.name);
        else if (voice.name.empty() && before && !before->name.empty())
            send("SET SELF VOICE_TYPE MALE1");
    }
    return !connection_->broken();
}

std::vector<std::string> ssip_engine::list_voices() {
    std::string why;
    std::string path = ssip_socket_path(socket_path_, &why);
    int socket = path.empty() ? NET_ERR_BAD_ARGUMENT : platform_socket_connect_local(path.c_str());
    if (socket < 0) {
        log_printf("Warning in ssip_engine::list_voices(), %s\n",
                   why.empty() ? connect_error_text(socket, path).c_str() : why.c_str());
        return {};
    }
    connection listing(socket, nullptr);
    ssip_reply reply;
    if (!listing.command("SET SELF CLIENT_NAME " + client_name(), limits_.reply_timeout, &why) ||
        !listing.command("LIST SYNTHESIS_VOICES", limits_.voice_list_timeout, &why, &reply)) {
        log_printf("Warning in ssip_engine::list_voices(), %s\n", why.c_str());
        return {};
    }
    return ssip_voice_names(reply);
}
