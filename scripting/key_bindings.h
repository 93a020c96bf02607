#pragma once
// Key bindings: a key name ("F5", "Ctrl+K", "Alt+1", "KP_5", "Ctrl+Shift+F1") bound to commands or a
// Lua function. Names are normalised (modifiers in the order Ctrl, Alt, Shift; case of the key as
// written here), so "ctrl+k" and "Ctrl+K" are the same binding.

#include <map>
#include <string>
#include <vector>

struct key_binding {
    std::string key;
    std::string send;
    int lua_ref = 0;
    bool from_script = false;
    bool enabled = true;  // switched off by the player: kept, the key does its usual work
};

// The normalised name, or "" when it names no key.
std::string normalise_key_name(const std::string& name);
// The one way a key with its modifiers is named, in bindings, help and speech: the modifiers in the
// order Ctrl, Alt, Shift, each followed by "+", then the key ("Ctrl+Shift+S", "Alt+Up", "F6").
std::string key_chord_name(bool ctrl, bool alt, bool shift, const std::string& key);

class key_bindings {
  public:
    // False with `error` for a name that is no key, or for a script's binding of a key the player
    // bound (a script never replaces the player's saved items). The Lua reference of a replaced
    // binding goes to `released`.
    bool bind(const std::string& key, const std::string& send, int lua_ref, bool from_script,
              std::string* error = nullptr, std::vector<int>* released = nullptr);
    bool unbind(const std::string& key);
    void remove_script_owned(std::vector<int>* released);
    // The enabled binding of the key, or null.
    const key_binding* find(const std::string& key) const;
    key_binding* find_any(const std::string& key);
    const std::map<std::string, key_binding>& all() const { return bindings_; }
    void clear() { bindings_.clear(); }

  private:
    std::map<std::string, key_binding> bindings_;
};
