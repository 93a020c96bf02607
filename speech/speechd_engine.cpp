#include "speech/speechd_engine.h"

#include <libspeechd.h>

#include <cstdlib>
#include <map>

#include "platform/socket.h"

namespace {

// libspeechd's callbacks name the connection by its client id only.
std::mutex registry_mutex;
std::map<size_t, speechd_engine*>& registry() {
    static std::map<size_t, speechd_engine*> engines;
    return engines;
}

void notification_entry(size_t message_id, size_t client_id, SPDNotificationType state) {
    speechd_engine::on_notification(message_id, client_id, int(state));
}

SPDConnection* as_connection(void* connection) {
    return static_cast<SPDConnection*>(connection);
}

}  // namespace

speechd_engine::speechd_engine(std::string socket_path) : socket_path_(std::move(socket_path)) {}

speechd_engine::~speechd_engine() {
    disconnect();
}

void speechd_engine::on_notification(size_t, size_t client_id, int state) {
    if (state != SPD_EVENT_END && state != SPD_EVENT_CANCEL)
        return;
    std::lock_guard<std::mutex> guard(registry_mutex);
    auto found = registry().find(client_id);
    if (found != registry().end())
        found->second->signal_finished();
}

bool speechd_engine::connect(std::string* why) {
    disconnect();
    // libspeechd writes with write(2): a server that went away must give an error, not end us.
    platform_socket_startup();
    char* error = nullptr;
    SPDConnectionAddress address{};
    address.method = SPD_METHOD_UNIX_SOCKET;
    address.unix_socket_name = socket_path_.data();
    bool own_server = !socket_path_.empty();
    SPDConnection* connection = spd_open2("quorvane", "main", nullptr, SPD_MODE_THREADED,
                                          own_server ? &address : nullptr, own_server ? 0 : 1, &error);
    if (!connection) {
        *why = error ? error : "speech-dispatcher could not be reached";
        std::free(error);
        return false;
    }
    std::free(error);
    connection_ = connection;
    // A server that closed the connection during the greeting leaves libspeechd a connection whose
    // replies are missing, and spd_get_client_id reads a missing reply as a string (a crash): a
    // command whose missing reply is an error goes first.
    connection->callback_end = notification_entry;
    connection->callback_cancel = notification_entry;
    if (spd_set_notification_on(connection, SPD_END) != 0 ||
        spd_set_notification_on(connection, SPD_CANCEL) != 0) {
        *why = "speech-dispatcher refused end notices or closed the connection";
        disconnect();
        return false;
    }
    client_id_ = spd_get_client_id(connection);
    if (client_id_ < 0) {
        *why = "speech-dispatcher gave no client id";
        disconnect();
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(registry_mutex);
        registry()[size_t(client_id_)] = this;
    }
    return true;
}

void speechd_engine::disconnect() {
    if (!connection_)
        return;
    {
        std::lock_guard<std::mutex> guard(registry_mutex);
        registry().erase(size_t(client_id_));
    }
    spd_close(as_connection(connection_));
    connection_ = nullptr;
    client_id_ = -1;
}

bool speechd_engine::speak(const std::string& text, speech_priority priority) {
    if (!connection_)
        return false;
    SPDPriority level = priority == speech_priority::important ? SPD_IMPORTANT : SPD_MESSAGE;
    return spd_say(as_connection(connection_), level, text.c_str()) >= 0;
}

bool speechd_engine::cancel() {
    return connection_ && spd_cancel(as_connection(connection_)) == 0;
}

bool speechd_engine::set_voice(const speech_voice& voice) {
    if (!connection_)
        return false;
    SPDConnection* connection = as_connection(connection_);
    bool ok = spd_set_voice_rate(connection, voice.rate) == 0 &&
              spd_set_voice_pitch(connection, voice.pitch) == 0 &&
              spd_set_volume(connection, voice.volume) == 0;
    // A voice the server does not know is refused; the default voice goes on speaking.
    if (ok && !voice.name.empty())
        spd_set_synthesis_voice(connection, voice.name.c_str());
    return ok;
}

std::vector<std::string> speechd_engine::list_voices() {
    std::vector<std::string> names;
    if (!connection_)
        return names;
    SPDVoice** voices = spd_list_synthesis_voices(as_connection(connection_));
    if (!voices)
        return names;
    for (SPDVoice** v = voices; *v; ++v) {
        if ((*v)->name)
            names.emplace_back((*v)->name);
    }
    free_spd_voices(voices);
    return names;
}
