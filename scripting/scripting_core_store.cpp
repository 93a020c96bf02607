// qv.store: the scripts' data kept in the character's ".store" file (script_store.h).
#include <filesystem>

#include "config/safe_file_save.h"
#include "foundation/log.h"
#include "platform/fs.h"
#include "scripting/lua_store.h"
#include "scripting/scripting_core.h"

// store_ is emptied first, so a missing, refused or unreadable file leaves an empty store. The
// read allows 4096 bytes more than the cap that save_store puts on the text it writes.
void scripting_core::load_store() {
    store_ = store_value{};
    if (store_path_.empty() || !platform_stat(store_path_.c_str(), nullptr))
        return;
    std::string text, why;
    if (!platform_read_regular_file(store_path_, max_store_bytes + 4096, &text, &why)) {
        report("The script store " + store_path_ + " was not read: it " + why + ".");
        return;
    }
    store_read_result read = read_store(text);
    if (!read.problem.empty()) {
        // Set aside rather than saved over at the log-off: what it holds stays for the player.
        const std::string aside = store_path_ + ".unreadable";
        std::error_code error;
        // If the rename fails, the file stays where it is and the message just ends with ".".
        std::filesystem::rename(store_path_, aside, error);
        report("The script store " + store_path_ + " was not read (" + read.problem + ")" +
               (error ? std::string(".") : "; it is kept as " + aside + "."));
        return;
    }
    store_ = std::move(read.table);
}

// Takes the table from the running Lua state, checks its written size and saves it safely. store_
// is replaced only after the write succeeds, so it matches the file. Every failure sets `why` when
// it is given.
bool scripting_core::save_store(std::string* why) {
    if (store_path_.empty() || !lua_.is_open()) {
        if (why != nullptr)
            *why = "this character has no store file";
        return false;
    }
    store_value live;
    std::string refused;
    if (!read_installed_store(lua_.state(), &live, &refused)) {
        report("The script store was not saved: " + refused + ".");
        if (why != nullptr)
            *why = refused;
        return false;
    }
    // A character that never stored anything gets no empty file. An existing file is still
    // written, even with an empty table, so that it matches the cleared data.
    if (live.entries.empty() && !platform_stat(store_path_.c_str(), nullptr))
        return true;
    const std::string text = write_store(live);
    if (text.size() > max_store_bytes) {
        // Shifting by 20 gives the cap in whole MiB, rounded down.
        refused = "it is larger than " + std::to_string(max_store_bytes >> 20) + " MiB";
        report("The script store was not saved: " + refused + ".");
        if (why != nullptr)
            *why = refused;
        return false;
    }
    if (!velk_safe_file_save::save_text(store_path_, text)) {
        refused = "could not write " + store_path_ + " (the old file is kept)";
        report("The script store was not saved: " + refused + ".");
        if (why != nullptr)
            *why = refused;
        return false;
    }
    store_ = std::move(live);
    return true;
}
