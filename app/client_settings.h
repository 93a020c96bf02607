// The system and character configurations as the main window and its parts use them: built once at
// start-up over the process's two configurations and handed to the window, which reads and changes
// settings only through it. It answers the core's settings questions (mw_settings_port) and keeps what
// the window's comforts remember (the scanner scale, the divider's share, the window geometry, the
// split view and reconnect switches), saving each file when its setting changes.
#pragma once

#include "app/shell_ports.h"
#include "config/system_config.h"
#include "config/zconfig.h"

class client_settings : public mw_settings_port {
  public:
    client_settings(velk_client_system_config& system, ZConfig& character)
        : system_(system), character_(character) {}
    client_settings(const client_settings&) = delete;
    client_settings& operator=(const client_settings&) = delete;

    velk_client_system_config& system() { return system_; }
    ZConfig& character() { return character_; }
    const character_config& current() const { return character_.current(); }
    void save_character() { character_.save_character_config_file(); }

    // mw_settings_port
    bool local_echo() const override { return current().local_echo != 0; }
    bool cmd_separator() const override { return current().cmd_separator != 0; }
    bool cmd_pushthrough() const override { return current().cmd_pushthrough != 0; }
    bool channel_window_enable() const override { return current().channel_window_enable != 0; }
    bool channel_window_dupe() const override { return current().channel_window_dupe != 0; }
    bool colorflash_enable() const override { return current().colorflash_enable != 0; }
    bool system_audio_enable() const override { return system_.get_system_audio_enable() != 0; }
    bool channel_timestamps() const override { return current().channel_timestamps != 0; }
    bool notify_on_bell() const override { return current().notify_on_bell != 0; }
    void switch_character(const char* name) override { character_.switch_to_character(name); }
    void set_session_name(const char* name) override { system_.set_session_name(name); }
    void set_uuid(const char* uuid) override { system_.set_uuid(uuid); }
    const char* uuid() override { return system_.get_uuid(); }
    const char* config_directory() const override;

    // The star map's scale as the player zooms it (kept with the character).
    void set_scanner_scale(int pixels_per_ly) {
        character_.set_main_scanner_window_pixels_per_ly(pixels_per_ly);
    }

    // The game area's share of the room above the input line, in thousandths (0: the standard one),
    // and the pixels an older configuration kept instead (0 once converted).
    int divider_share() const { return system_.get_text_divider_share(); }
    int old_divider_pixels() const { return system_.get_text_divider(); }
    // Keeps the share in place of any old pixels, and saves.
    void keep_divider_share(int per_mille);

    const saved_window_geometry& window_geometry() const { return system_.get_window_geometry(); }
    // Saves only when the geometry differs from the kept one.
    void keep_window_geometry(const saved_window_geometry& geometry);

    bool split_view_on() const { return !system_.get_split_view_off(); }
    bool auto_reconnect() const { return system_.get_auto_reconnect(); }
    // Each flips its switch and saves; returns the new state.
    bool toggle_split_view();
    bool toggle_auto_reconnect();

  private:
    velk_client_system_config& system_;
    ZConfig& character_;
};
