#pragma once
// speech_engine over SSIP, speech-dispatcher's line protocol, spoken on a Unix socket by our own
// small client: every reply is checked by ssip_reply_parser, so a server that sends nonsense, too
// much or nothing gives a failure (one line to the player) and never ends or stalls the program.
//
// A reader thread of the connection reads the socket with plain socket calls (no C stream, whose
// lock another thread could wait on), hands replies to the command waiting for them and turns the
// server's end and cancel events into the finished signal. Every wait for a reply has a time limit.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "speech/speech_engine.h"

// Where the speech server listens. `explicit_path` (a socket the caller started) wins; else
// SPEECHD_ADDRESS ("unix_socket:PATH", or "unix_socket" for the usual place); else the usual place,
// $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock (~/.cache/... without XDG_RUNTIME_DIR). Empty with
// the reason in `why` for an address this client cannot use (a TCP address).
std::string ssip_socket_path(const std::string& explicit_path, std::string* why);

class ssip_engine : public speech_engine {
  public:
    struct timing {
        // Longest wait for the reply to one command.
        std::chrono::milliseconds reply_timeout{30000};
        // The same for the voice list, which espeak-ng takes seconds to make.
        std::chrono::milliseconds voice_list_timeout{180000};
    };

    // `socket_path` empty: the user's own server (see ssip_socket_path), started on demand as the
    // desktop's speech clients do. Otherwise the server listening on that socket, never started by us.
    explicit ssip_engine(std::string socket_path = {});
    ssip_engine(std::string socket_path, timing limits);
    ~ssip_engine() override;

    bool connect(std::string* why) override;
    void disconnect() override;
    bool speak(const std::string& text, speech_priority priority) override;
    bool cancel() override;
    bool set_voice(const speech_voice& voice) override;
    // On a connection of its own, so that it may run beside speech on another thread.
    std::vector<std::string> list_voices() override;

    class connection;

  private:
    std::string socket_path_;
    timing limits_;
    std::unique_ptr<connection> connection_;
    std::optional<speech_priority> priority_sent_;
    std::optional<speech_voice> voice_sent_;
};
