// The state of the player's session that lives as long as the main window's core, before its windows
// exist and after they are gone: the link to the game server and the login state. The shell's parts
// change it; windows read it when they draw or lay out (the game state joins it here).
#pragma once

#include "client_rpc/game_events.h"

constexpr int LOGIN_STATE_NONE = 0;
constexpr int LOGIN_STATE_CREATING = 1;
constexpr int LOGIN_STATE_PLAYING = 2;
constexpr int LOGIN_STATE_LOGGED_OFF = 3;

class client_session {
  public:
    void set_link(game_link* link) { link_ = link; }
    game_link* link() const { return link_; }
    bool connected() const { return link_ != nullptr && link_->is_connected(); }

    int login_state() const { return login_state_; }
    void set_login_state(int state) { login_state_ = state; }
    bool playing() const { return login_state_ == LOGIN_STATE_PLAYING; }

  private:
    game_link* link_ = nullptr;
    int login_state_ = LOGIN_STATE_NONE;
};
