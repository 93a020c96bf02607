/*
 * Carries out the client_settings members that change the system configuration; each saves the
 * system file right after its change.
 */
#include "app/client_settings.h"

#include "config/config_directory.h"

const char* client_settings::config_directory() const {
    return velk_client_config_directory_path();
}

void client_settings::keep_divider_share(int per_mille) {
    system_.set_text_divider_share(per_mille);
    // Clearing the old pixel value means the share is used from then on.
    system_.set_text_divider(0);
    system_.save_system_config_file();
}

void client_settings::keep_window_geometry(const saved_window_geometry& geometry) {
    // An unchanged geometry skips the save.
    if (system_.get_window_geometry() == geometry)
        return;
    system_.set_window_geometry(geometry);
    system_.save_system_config_file();
}

bool client_settings::toggle_split_view() {
    system_.set_split_view_off(!system_.get_split_view_off());
    system_.save_system_config_file();
    return split_view_on();
}

bool client_settings::toggle_auto_reconnect() {
    system_.set_auto_reconnect(!system_.get_auto_reconnect());
    system_.save_system_config_file();
    return auto_reconnect();
}
