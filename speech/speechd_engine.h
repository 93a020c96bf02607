#pragma once
// speech_engine over speech-dispatcher's client library (libspeechd).

#include <mutex>
#include <string>
#include <vector>

#include "speech/speech_engine.h"

class speechd_engine : public speech_engine {
  public:
    // `socket_path` empty: the user's own server, started on demand as the desktop does. Otherwise the
    // server listening on that Unix socket, never started by us.
    explicit speechd_engine(std::string socket_path = {});
    ~speechd_engine() override;

    bool connect(std::string* why) override;
    void disconnect() override;
    bool speak(const std::string& text, speech_priority priority) override;
    bool cancel() override;
    bool set_voice(const speech_voice& voice) override;
    std::vector<std::string> list_voices() override;

    // libspeechd's notification entry (it passes no user data, only the client id).
    static void on_notification(size_t message_id, size_t client_id, int state);

  private:
    std::string socket_path_;
    // libspeechd's SPDConnection, an unnamed struct that cannot be declared ahead.
    void* connection_ = nullptr;
    int client_id_ = -1;
};
