// Reading and writing a character's file.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/character_config.h"
#include "config/config_directory.h"
#include "config/safe_file_save.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/log.h"

namespace {
constexpr int tag_buffer_size = 10000;
}

// A null name is treated as empty. Returns false without reading when no file path can be formed
// or the file cannot be opened.
bool character_config::load(const char* requested_name) {
    std::string requested = requested_name != nullptr ? requested_name : "";
    if (log_level > 1) {
        log_printf("FIXME::FIXME_temporary_load_function() - trying load of config '%s'.\n",
                   requested.c_str());
    }
    // An empty name is not logged here, but it still fails, because usable_file_name refuses it
    // and file_path_for then returns empty.
    if (!requested.empty() && !usable_file_name(requested) && log_level >= 1) {
        log_printf("Error in character_config::load(), '%s' cannot be used as a file name.\n",
                   requested.c_str());
    }
    std::string path = file_path_for(requested);
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (log_level > 1) {
            log_printf("FIXME::FIXME_temporary_load_function() - no config file for '%s'.\n",
                       path.empty() ? requested.c_str() : path.c_str());
        }
        return false;
    }
    // The file is closed whether or not loading succeeded.
    bool loaded = load_from_stream(file, requested.c_str());
    fclose(file);
    return loaded;
}

// Top-level tags other than "single_config" are skipped. Each "single_config" is read into this
// record in turn, and the first one whose name equals `requested_name` ends the scan with true.
// Fields read from an element that was rejected stay in the record.
bool character_config::load_from_stream(FILE* file, const char* requested_name) {
    velk_xml_file_reader reader(file);
    char tag[tag_buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "single_config") != 0) {
            reader.skip_data();
            continue;
        }
        load_config_xml(reader);
        // The name is empty only when the element had no "name" leaf and the record had no name
        // before reading.
        if (name.empty()) {
            if (log_level >= 1) {
                log_printf(
                    "Error in FIXME::fixme_temporary_extract_function(), missing name for loaded config.  "
                    "Ignoring.\n");
            }
        } else if (name != requested_name) {
            if (log_level >= 1) {
                log_printf(
                    "Error in FIXME::fixme_temporary_extract_function(), got bad name '%s' for loaded "
                    "config '%s'.\n",
                    name.c_str(), requested_name);
            }
        } else {
            if (log_level > 2) {
                log_printf("FIXME::fixme_temporary_extract_function() - Font size %d, '%s'.\n", font_size,
                           font.c_str());
                log_printf("FIXME::fixme_temporary_extract_function() - Button font size %d, '%s'.\n",
                           button_font_lsize, button_font.c_str());
            }
            return true;
        }
    }
    return false;
}

bool character_config::save() const {
    if (log_level > 2) {
        log_printf("character_config::save_config_xml %s\n", name.c_str());
    }
    std::string path = file_path_for(name);
    const char* directory = velk_client_config_directory_path();
    // file_path_for already returns empty when the directory is missing or the name is unusable.
    if (directory == nullptr || path.empty()) {
        if (log_level >= 1) {
            log_printf("Unable to save config file '%s'.\n", path.empty() ? name.c_str() : path.c_str());
        }
        return false;
    }
    std::string char_configs = std::string(directory) + "/char_configs";
    // The folder is created owner-only (mode 0700) when it is missing, and then checked for
    // writing.
    bool directory_ok = velk_create_and_check_writeable_directory(char_configs.c_str(), 0700, nullptr);
    library_code_notify(
        ("Checking config directory: " + char_configs + (directory_ok ? "" : " [FAIL]")).c_str(), NOTIFY_INFO,
        MODULE_CLIENT_CONFIGDIR);
    if (!directory_ok) {
        if (log_level > 1) {
            log_printf("Unable to create directory for config file '%s'.\n", path.c_str());
        }
        return false;
    }
    velk_safe_file_save save(path);
    FILE* file = save.open();
    bool saved = false;
    if (file != nullptr) {
        velk_xml_file_writer writer(file);
        write_xml(writer);
        // The old file is replaced only when the writer reported no error and the commit
        // succeeded.
        saved = writer.ok() && save.commit();
    }
    if (!saved && log_level >= 1) {
        log_printf("Unable to save config file '%s'.\n", path.c_str());
    }
    // Only our own output: fflush(NULL) would wait for the lock of every C-library stream, and a
    // library's thread may hold one for ever while it reads a socket through stdio.
    std::fflush(stdout);
    return saved;
}
