#pragma once
// The shared state of a running server: the world, the accounts and every session. It knows the time, so
// sessions can be driven with a test clock, and it carries what sessions do to each other (who, say).
#include "server/account_store.h"
#include "server/game_world.h"

#include <cstdint>
#include <string>
#include <vector>

class game_session;
class worker_pool;

class game_hub {
  public:
    game_hub(uint64_t seed, const std::string& data_folder);

    game_world& world() { return world_; }
    account_store& accounts() { return accounts_; }
    uint64_t now_ms() const { return now_ms_; }
    int password_iterations() const { return password_iterations_; }
    void set_password_iterations(int count) { password_iterations_ = count; }
    // Where sessions hash passwords, away from the loop that serves every connection (null: at once).
    // The pool's completions must run on the thread that drives the sessions.
    worker_pool* workers() const { return workers_; }
    void set_workers(worker_pool* pool) { workers_ = pool; }
    // How often a moving ship's position goes out; once a second unless a load test asks for more.
    int position_report_ms() const { return position_report_ms_; }
    void set_position_report_ms(int ms) { position_report_ms_ = ms; }

    void add_session(game_session* session);
    void remove_session(game_session* session);
    // Another session already playing this character, or null.
    game_session* playing_session(const std::string& name) const;
    std::vector<std::string> playing_names() const;
    // Sends a chat line to every playing session.
    void broadcast_chat(const std::string& channel, const std::string& line);
    // Moves time on and lets every session and the non-player characters act.
    void advance_to(uint64_t now_ms);
    size_t session_count() const { return sessions.size(); }

  private:
    void npc_chatter();

    game_world world_;
    account_store accounts_;
    std::vector<game_session*> sessions;
    uint64_t now_ms_ = 0;
    uint64_t next_npc_ms = 0;
    int npc_line = 0;
    int password_iterations_ = default_password_iterations;
    worker_pool* workers_ = nullptr;
    int position_report_ms_ = 1000;
};
