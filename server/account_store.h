#pragma once
// Player accounts kept as one small text file per character in "<data>/accounts". Every write goes to a
// temporary file that is flushed to disk and then renamed over the old one, so a crash never leaves a
// half-written account behind.
#include "server/password_hash.h"

#include <array>
#include <string>

struct account_record {
    std::string name;  // lower case; also the file name
    password_record password;
    std::string ship_name;              // chosen at character creation
    std::string first_name, last_name;  // the captain
    long long created = 0;
    // The commands the player's F1 to F12 run ("f01" to "f12"); empty for a key not set.
    std::array<std::string, 12> function_keys;
};

class account_store {
  public:
    explicit account_store(std::string data_folder);

    // Creates the data folder and its accounts folder; false with a logged reason when it cannot.
    bool open();
    // Character names: 3 to 16 letters. Returns the lower-case form, or empty when the name is not allowed.
    static std::string normalise_name(const std::string& name);
    bool exists(const std::string& name) const;
    bool load(const std::string& name, account_record* record) const;
    bool save(const account_record& record) const;
    const std::string& folder() const { return data_folder; }

  private:
    std::string path_of(const std::string& name) const;

    std::string data_folder;
};
