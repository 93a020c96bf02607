/*
 * Keeps the process-wide system configuration and moves it between memory and its XML file in the
 * configuration directory. instance() builds the single object on first use.
 * load_system_config_file remembers the file name and passes the open file to
 * load_system_config_stream, which checks the header line, hands each "system_config_list" to
 * load_xml_system_config and makes sure a uuid exists. save_system_config_file writes the header
 * and list through velk_safe_file_save, so a failed save keeps the old file. set_uuid,
 * set_session_name and set_system_audio_enable save at once, which reaches the disk only after the
 * directory is set up and a load has set the file name.
 */
#include "config/system_config.h"

#include <cstring>
#include <string>

#include "config/config_directory.h"
#include "config/safe_file_save.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"
#include "foundation/text_util.h"

namespace {

// Sizes of the local buffers for tags, leaf values and the first (header) line.
constexpr int tag_buffer_size = 1000;
constexpr int header_line_size = 1000;

void notify(const std::string& text, int flags) {
    library_code_notify(text.c_str(), flags, MODULE_CLIENT_CONFIGDIR);
}

// Owned here; only reset_for_tests deletes it, after which references taken from instance() must
// not be used.
velk_client_system_config* system_config_instance = nullptr;

}  // namespace

velk_client_system_config& velk_client_system_config::instance() {
    // Created on first use with the in-class defaults: audio and music on, no uuid and no file
    // name.
    if (system_config_instance == nullptr) {
        system_config_instance = new velk_client_system_config();
    }
    return *system_config_instance;
}

void velk_client_system_config::reset_for_tests() {
    delete system_config_instance;
    system_config_instance = nullptr;
}

// Both callers refuse to go on while no directory is set, so the empty fallback is not reached
// through them.
std::string velk_client_system_config::full_path() const {
    const char* directory = velk_client_config_directory_path();
    return std::string(directory != nullptr ? directory : "") + "/" + file_name_;
}

bool velk_client_system_config::load_system_config_file(const char* name) {
    if (velk_client_config_directory_path() == nullptr) {
        notify("Error in velk_client_system_config::load_system_config_file(), no config file directory set.",
               NOTIFY_SANITY);
        return false;
    }
    if (name == nullptr || name[0] == '\0') {
        notify("Error in velk_client_system_config::load_system_config_file(), no config filename specified.",
               NOTIFY_SANITY);
        return false;
    }
    // Remembered before the open, so even a missing file fixes the name that a later save writes
    // to.
    file_name_ = name;
    std::string path = full_path();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        notify(
            "Warning in velk_client_system_config::load_system_config_file() - unable to open config file '" +
                path + "'",
            NOTIFY_FWARN);
        return false;
    }
    // The stream's result is returned after the file is closed; the handle never leaves this
    // method.
    bool loaded = load_system_config_stream(file, path.c_str());
    fclose(file);
    return loaded;
}

bool velk_client_system_config::load_system_config_stream(FILE* file, const char* path) {
    notify(
        std::string("velk_client_system_config::load_system_config_file() - got config file '") + path + "'",
        NOTIFY_INFO);
    char line[header_line_size];
    // A zero from fget_line clears the buffer, so the header check judges an empty string rather
    // than leftover stack bytes.
    if (fget_line(file, line, sizeof line) == 0) {
        line[0] = '\0';
    }
    velk_xml_file_reader reader(file);
    if (!reader.check_xml_header_string(line)) {
        notify(
            std::string("Error in velk_client_system_config::load_system_config_file() - bad XML header for "
                        "config file '") +
                path + "'",
            NOTIFY_FERR);
        return false;
    }
    char tag[tag_buffer_size];
    // Each top-level "system_config_list" is read in turn, a later one overriding leaves set by an
    // earlier one; any other tag is warned about and its data skipped.
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "system_config_list") == 0) {
            load_xml_system_config(reader);
        } else {
            notify(std::string(
                       "Warning in velk_client_system_config::load_system_config_file() - got unknown xml "
                       "tag '") +
                       tag + "' in file '" + path + "'",
                   NOTIFY_FWARN);
            reader.skip_data();
        }
    }
    // A file without a uuid still counts as read; the default made here lives only in memory until
    // something saves.
    if (uuid_[0] == '\0') {
        notify(std::string("Error in velk_client_system_config::load_system_config_file() - file '") + path +
                   "' had empty uuid?",
               NOTIFY_FERR);
        create_default_uuid();
    }
    return true;
}

void velk_client_system_config::load_xml_system_config(velk_xml_reader& reader) {
    char tag[tag_buffer_size];
    char value[tag_buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "curr_config") == 0) {
            // A value that fails to read leaves the previous setting as it was; safe_strcpy bounds
            // the copy by the field's size.
            if (reader.read_data(value, sizeof value)) {
                safe_strcpy(curr_config_, value, sizeof curr_config_);
            }
        } else if (strcmp(tag, "system_audio_enable") == 0) {
            reader.read_data(&system_audio_enable_);
        } else if (strcmp(tag, "system_music_enable") == 0) {
            reader.read_data(&system_music_enable_);
        } else if (strcmp(tag, "uuid_create_time") == 0) {
            reader.read_data(&uuid_create_time_);
        } else if (strcmp(tag, "uuid") == 0) {
            if (reader.read_data(value, sizeof value)) {
                safe_strcpy(uuid_, value, sizeof uuid_);
                notify(std::string("velk_client_system_config::load_xml_system_config() - loaded uuid '") +
                           uuid_ + "'",
                       NOTIFY_INFO);
            }
        } else if (!read_deployment_leaf(reader, tag) && !read_comfort_leaf(reader, tag)) {
            notify(std::string(
                       "Warning in velk_client_system_config::load_xml_system_config() - got unknown xml "
                       "tag '") +
                       tag + "'",
                   NOTIFY_FWARN);
            reader.skip_data();
        }
    }
}

void velk_client_system_config::write_system_config(velk_xml_writer& writer) const {
    // The save writes the header itself (to check its result) and then calls
    // write_system_config_list directly, so both paths produce the same text.
    writer.write_header();
    write_system_config_list(writer);
}

void velk_client_system_config::write_system_config_list(velk_xml_writer& writer) const {
    writer.write_tag("system_config_list", true);
    // The uuid is written even when empty, unlike curr_config, which is then left out.
    writer.write_leaf("uuid", uuid_);
    writer.write_leaf("uuid_create_time", uuid_create_time_);
    if (curr_config_[0] != '\0') {
        writer.write_leaf("curr_config", curr_config_);
    }
    writer.write_leaf("system_audio_enable", system_audio_enable_);
    writer.write_leaf("system_music_enable", system_music_enable_);
    write_deployment_leaves(writer);
    write_comfort_leaves(writer);
    writer.end_tag("system_config_list", true);
    // The final line end belongs to the list writer, so both the save and write_system_config end
    // with it.
    writer.write_final_line_end();
}

bool velk_client_system_config::save_system_config_file() {
    if (velk_client_config_directory_path() == nullptr) {
        notify("Error in velk_client_system_config::save_system_config_file(), no config file directory set.",
               NOTIFY_SANITY);
        return false;
    }
    if (file_name_.empty()) {
        notify("Error in velk_client_system_config::save_system_config_file(), no config filename specified.",
               NOTIFY_SANITY);
        return false;
    }
    std::string path = full_path();
    velk_safe_file_save save(path);
    // Opening creates the temporary file, not the target; when it fails the old file is untouched.
    FILE* file = save.open();
    if (file == nullptr) {
        notify(
            "Error in velk_client_system_config::save_system_config_file() - unable to open config file '" +
                path + "'",
            NOTIFY_FERR);
        return false;
    }
    const std::string unable_to_write =
        "Error in velk_client_system_config::save_system_config_file() - unable to write to config file '" +
        path + "'";
    velk_xml_file_writer writer(file);
    if (!writer.write_header()) {
        notify(unable_to_write, NOTIFY_FERR);
        // Returning here lets the destructor of save remove the temporary file.
        return false;
    }
    notify("velk_client_system_config::save_system_config_file() - writing config file '" + path + "'",
           NOTIFY_INFO);
    write_system_config_list(writer);
    // Only a complete file replaces the old one; otherwise the old one stays as it was.
    if (!writer.ok() || !save.commit()) {
        notify(unable_to_write, NOTIFY_FERR);
        return false;
    }
    return true;
}

const char* velk_client_system_config::get_uuid() {
    // Made lazily but not saved here; the next save of the file writes it.
    if (uuid_[0] == '\0') {
        create_default_uuid();
    }
    return uuid_;
}

void velk_client_system_config::create_default_uuid() {
    string_buffer text;
    // The first four characters are then overwritten with "DFLT", which marks the uuid as a
    // default; uuid_create_time_ is left as it was.
    velk_random().uuid_text(text, 24);
    safe_strcpy(uuid_, text.c_str(), sizeof uuid_);
    memcpy(uuid_, "DFLT", 4);
    notify(std::string("velk_client_system_config::create_default_uuid() - created default uuid '") + uuid_ +
               "'",
           NOTIFY_INFO);
}

void velk_client_system_config::set_uuid(const char* uuid) {
    // A null or empty uuid falls back to a default; either way the file is saved at the end.
    if (uuid == nullptr || uuid[0] == '\0') {
        notify("Error in velk_client_system_config::set_uuid(), null/empty string.", NOTIFY_SANITY);
        create_default_uuid();
    } else {
        safe_strcpy(uuid_, uuid, sizeof uuid_);
        // Only an explicit uuid records the time it was set, in seconds cast to int.
        uuid_create_time_ = static_cast<int>(get_time_seconds());
        notify(std::string("velk_client_system_config::set_uuid() - final uuid '") + uuid_ + "'",
               NOTIFY_INFO);
    }
    save_system_config_file();
}

void velk_client_system_config::set_session_name(const char* name) {
    // Null changes nothing and saves nothing, while an empty name below clears the setting and
    // does save.
    if (name == nullptr) {
        notify("Error in velk_client_system_config::set_session_name(), null/empty string.", NOTIFY_SANITY);
        return;
    }
    // An unchanged name causes no save.
    if (strcmp(name, curr_config_) == 0) {
        return;
    }
    // Cleared first, so an empty name leaves the setting empty.
    curr_config_[0] = '\0';
    if (name[0] != '\0') {
        safe_strcpy(curr_config_, name, sizeof curr_config_);
    } else {
        notify("Error in velk_client_system_config::set_session_name(), null/empty string.", NOTIFY_SANITY);
    }
    save_system_config_file();
}

void velk_client_system_config::set_system_audio_enable(int enabled) {
    // Saves only on a real change, so repeated calls with the same value cause no disk writes.
    if (enabled == system_audio_enable_) {
        return;
    }
    system_audio_enable_ = enabled;
    save_system_config_file();
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// A reset deletes the instance, and the next instance() call builds a fresh one with the defaults.
[[maybe_unused]] const bool velk_client_system_config_reset_registered = register_reset_for_tests(
    reset_layer::config, "velk_client_system_config", &velk_client_system_config::reset_for_tests);
}  // namespace
