/*
 * Runs the client's start-up in a fixed order and returns the main window: configuration
 * directory, fresh log, system settings and keys, SSL, image and OpenGL setup, the settings view,
 * the command line, the server loop and the themes. A step that cannot go on prints or logs a line
 * and ends the process with exit code 1. The two static objects live for the whole process,
 * because the configuration manager and the window keep pointers or references to them.
 */
#include "app/client_boot.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/image.h>

#include "app/client_settings.h"
#include "app/gl_probe.h"
#include "app/launcher_version.h"
#include "app/logo_bitmap.h"
#include "app/mw_settings_view.h"
#include "app/session_replay.h"
#include "app/velk_mw.h"
#include "config/config_directory.h"
#include "config/system_config.h"
#include "config/zconfig.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/string_buffer.h"
#include "net/velk_server_socket.h"
#include "net/velk_ssl.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_gl_window.h"

namespace {
[[noreturn]] void fail_boot() {
    // The boot messages went to standard output; other libraries' streams are theirs to flush.
    std::fflush(stdout);
    std::exit(1);
}

void set_up_config_directory() {
    string_buffer error;
    // Runs before the log is opened, since the log and settings files below are given by relative
    // names.
    if (!velk_client_cd_to_config_directory("Quorvane", &error)) {
        std::printf("Sorry, unable to set up or get access to the configuration/data directory.\n");
        std::printf("Reason:  %s\n", error.c_str());
        fail_boot();
    }
}

void load_system_config() {
    velk_client_system_config& config = velk_client_system_config::instance();
    if (!config.load_system_config_file("quorvane.cfg")) {
        std::printf("Unable to load initial config.  Starting from scratch.\n");
    }
    // Key files named in the settings replace the built-in keys; a bad file keeps the built-in ones.
    const char* root_file = config.get_root_key_file();
    const char* client_file = config.get_client_key_file();
    // The key files are loaded only when at least one name is set. The server key id and the key
    // size limit are applied either way.
    if ((root_file[0] != '\0' || client_file[0] != '\0') &&
        !velk_builtin_keys_load_files(root_file, client_file)) {
        library_code_notify("Warning in client boot, key files could not be used, keeping the built-in keys.",
                            NOTIFY_FWARN, MODULE_CLIENT_CONFIGDIR);
    }
    velk_set_server_key_id(config.get_server_key_id());
    velk_set_max_peer_key_bits(config.get_max_key_bits());
}

void probe_gl() {
    // The final 0 ends the attribute list, as wx OpenGL attribute lists require.
    gl_attribute_codes codes{WX_GL_RGBA,    WX_GL_DOUBLEBUFFER, WX_GL_SAMPLE_BUFFERS,
                             WX_GL_SAMPLES, WX_GL_DEPTH_SIZE,   0};
    // The displays' OpenGL windows are created with this list (widgets/wx/velk_gl_window.h).
    velk_gl_set_attributes(autodetect_gl_config(
        codes, [](const int* attributes) { return wxGLCanvas::IsDisplaySupported(attributes); }));
}

// Converts each wx argument to a multibyte std::string and keeps it in texts, because pointers
// holds only c_str() views of those strings for the two parsers.
replay_request read_command_line(int argc, const wxCmdLineArgsArray& argv) {
    std::vector<std::string> texts;
    for (int i = 0; i < argc; ++i) {
        wxString argument = argv[i];
        string_buffer converted;
        converted.append(static_cast<const char*>(argument.mb_str()));
        texts.emplace_back(converted.c_str());
    }
    std::vector<const char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(text.c_str());
    }
    parse_command_line(static_cast<int>(pointers.size()), pointers.data());
    // main() refused bad replay switches before the toolkit started.
    replay_request replay;
    std::string ignored;
    read_replay_request(static_cast<int>(pointers.size()), pointers.data(), &replay, &ignored);
    return replay;
}

// Removes bootname.txt when the configuration directory is known; std::remove fails quietly when
// the file is missing.
void delete_bootname() {
    const char* directory = velk_client_config_directory_path();
    if (directory != nullptr) {
        std::string path = std::string(directory) + "/bootname.txt";
        std::remove(path.c_str());
    }
}

void apply_themes() {
    const character_config& current = ZConfig::instance().current();
    set_background_theme_color(current.current_background_theme);
    set_background_style(current.theme_bg_setting);
    set_button_theme_color(current.current_theme);
}
}  // namespace

velk_mw* run_client_boot(int argc, const wxCmdLineArgsArray& argv, velk_wx* app) {
    set_up_config_directory();
    velk_log_sink().open_fresh("zclient_log.txt", "zclient_log.old.txt");
    load_system_config();
    if (log_level > 1) {
        log_printf("--------------------------- BOOT START --------------------------\n");
    }
    // init_ssl returning 0 counts as failure and ends the boot.
    if (init_ssl() == 0) {
        if (log_level > 0) {
            log_printf("Boot failed, SSL startup is broken.\n");
        }
        fail_boot();
    }
    // The PNG handler is added only when none is registered yet, so no duplicate handler is added.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    // Runs before the main window is built below, so its OpenGL windows find the attributes
    // already set.
    probe_gl();
    load_logo_bitmap();
    // The view lives as long as the configuration manager that calls it: the whole process.
    static mw_settings_view settings_view;
    // The view is set before the default configuration is set up, so the configuration manager has
    // its view from the start.
    ZConfig::set_view(&settings_view);
    ZConfig::instance().setup_default_config(velk_client_system_config::instance().get_curr_config());
    // Read after the configuration is set up; replay is handed to the window's constructor by
    // pointer.
    const replay_request replay = read_command_line(argc, argv);
    delete_bootname();
    velk_server_socket::install_main_loop_passes();
    if (!server_main_startup()) {
        if (log_level > 0) {
            log_printf("Unable to start main server loop.  Exiting.\n");
        }
        fail_boot();
    }
    // Themes are applied from the current character's configuration, which setup_default_config
    // has loaded by now.
    apply_themes();
    // The window reads and changes the configurations through this; it lives as long as they do.
    static client_settings settings(velk_client_system_config::instance(), ZConfig::instance());
    // Created last, only when every step above succeeded; its starting size is 984 by 728.
    return new velk_mw(app, &settings_view, settings, "Quorvane", wxDefaultPosition, wxSize(984, 728), &replay);
}
