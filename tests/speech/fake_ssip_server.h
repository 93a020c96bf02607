// A speech server that speaks SSIP as the test scripts it, on a Unix socket in a folder of its own:
// each command (or the body of a message after SPEAK, given as "<body>") is answered with what
// `answer` returns for it, sent as it is (nothing, nonsense or far too much, when the test wants).
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace speech_test {

class fake_ssip_server {
  public:
    using answer_function = std::function<std::string(const std::string& command)>;

    // What a healthy speech-dispatcher answers; a spoken message ends at once.
    static std::string healthy_answer(const std::string& command) {
        // SET SELF commands match by prefix and the others match exactly; anything unknown gets a
        // plain 200 OK.
        if (command.rfind("SET SELF CLIENT_NAME", 0) == 0)
            return "208 OK CLIENT NAME SET\r\n";
        if (command.rfind("SET SELF NOTIFICATION", 0) == 0)
            return "218 OK NOTIFICATION SET\r\n";
        if (command == "SPEAK")
            return "230 OK RECEIVING DATA\r\n";
        if (command == "<body>")
            return "225-17\r\n225 OK MESSAGE QUEUED\r\n701-17\r\n701-3\r\n701 BEGIN\r\n"
                   "702-17\r\n702-3\r\n702 END\r\n";
        if (command == "LIST SYNTHESIS_VOICES")
            return "249-alpha\ten\tnone\r\n249-beta\tde\tnone\r\n249 OK VOICE LIST SENT\r\n";
        return "200 OK\r\n";
    }

    explicit fake_ssip_server(answer_function answer) : answer_(std::move(answer)) {
        // mkdtemp fills in the XXXXXX in place to make a folder of its own; if that fails, the
        // constructor returns early with bound_ still false.
        char pattern[] = "/tmp/qv_fakessip_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder_ = pattern;
        path_ = folder_ + "/speechd.sock";
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts the path to fit sun_path and always ends it with a terminator.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 4) == 0;
        // The acceptor starts even if bind or listen failed; accept then fails, and accept_loop
        // returns at once.
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~fake_ssip_server() {
        // Shutting down the listener makes a blocked accept fail, so accept_loop returns and the
        // join below can finish.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            for (int peer : peers_) shutdown(peer, SHUT_RDWR);  // a client still waiting reads the end
        }
        // Each session ends when its read returns 0 or an error after the shutdown above.
        for (std::thread& t : sessions_) t.join();
        for (int peer : peers_) close(peer);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }
    // Every command received so far, in order.
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

  private:
    void accept_loop() {
        for (;;) {
            int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            // peers_ and sessions_ are changed under the mutex because the destructor walks them.
            std::lock_guard<std::mutex> guard(mutex_);
            peers_.push_back(peer);
            sessions_.emplace_back([this, peer] { serve(peer); });
        }
    }

    void serve(int peer) {
        std::string pending;
        bool in_body = false;
        char buffer[4096];
        for (;;) {
            ssize_t got = read(peer, buffer, sizeof buffer);
            // A read of 0 or less means the peer closed or was shut down, which ends the session.
            if (got <= 0)
                return;
            pending.append(buffer, size_t(got));
            for (;;) {
                std::string command;
                if (in_body) {
                    // A message body ends at CRLF, dot, CRLF; all 5 of those characters are
                    // dropped with it, and only "<body>" is recorded, not the text.
                    size_t end = pending.find("\r\n.\r\n");
                    if (end == std::string::npos)
                        break;
                    pending.erase(0, end + 5);
                    command = "<body>";
                    in_body = false;
                } else {
                    size_t end = pending.find("\r\n");
                    if (end == std::string::npos)
                        break;
                    // Commands end at CRLF, and SPEAK switches to body mode:
                    // "SPEAK\r\nhi\r\n.\r\n" yields "SPEAK" and then "<body>".
                    command = pending.substr(0, end);
                    pending.erase(0, end + 2);
                    in_body = command == "SPEAK";
                }
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    received_.push_back(command);
                }
                // answer_ runs outside the mutex, so a slow answer does not block received().
                std::string reply = answer_(command);
                for (size_t sent = 0; sent < reply.size();) {
                    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE,
                    // and the loop resends after a partial send.
                    ssize_t wrote = send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0)
                        return;
                    sent += size_t(wrote);
                }
            }
        }
    }

    answer_function answer_;
    std::string folder_;
    std::string path_;
    int listener_ = -1;
    bool bound_ = false;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> peers_;
    std::vector<std::thread> sessions_;
    std::vector<std::string> received_;
};

}  // namespace speech_test
