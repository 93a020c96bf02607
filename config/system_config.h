#pragma once
// The per-installation system configuration, "quorvane.cfg" in the configuration directory: the
// installation's uuid (sent to the server at login), the last used character configuration, the
// machine-wide sound switches, and the deployment settings that say where the game lives.
//
// File: the XML header line, then "system_config_list" with the leaves "uuid", "uuid_create_time",
// "curr_config" (only when not empty), "system_audio_enable", "system_music_enable"; after them,
// each only when set, the deployment leaves "server_host", "server_port", "web_host",
// "website_host", "root_key_file", "client_key_file", "server_key_id", "max_key_bits"; then, each
// only when set, the player's comforts: "auto_reconnect", "text_divider" (older files: pixels),
// "text_divider_share", "split_view_off", and the main window's "window_x", "window_y",
// "window_width", "window_height", "window_maximized".

#include <cstdio>
#include <string>

class velk_xml_reader;
class velk_xml_writer;

// Built-in deployment defaults, used while the file does not set them.
constexpr const char* default_server_host = "game.quorvane.net";
constexpr int default_server_port = 4103;
constexpr const char* default_web_host = "quorvane.net";
constexpr const char* default_website_host = "www.quorvane.net";
// Peer keys with a larger modulus are refused before they are checked (a huge key costs seconds).
constexpr int default_max_key_bits = 4096;

// The main window's size, position and maximised state as last seen; width 0: never saved.
struct saved_window_geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool valid() const { return width > 0 && height > 0; }
    bool operator==(const saved_window_geometry&) const = default;
};

class velk_client_system_config {
  public:
    static constexpr int max_curr_config_length = 255;
    static constexpr int max_uuid_length = 33;
    static constexpr int max_host_length = 255;

    // The process-wide instance.
    static velk_client_system_config& instance();
    // Tests only: back to the defaults, with no file name.
    static void reset_for_tests();

    // Reads <configuration directory>/<name>; true when a file was read. Remembers the name for saves.
    bool load_system_config_file(const char* name);
    // The reading steps on an open file (`path` names it in reports); the loader uses it, and so
    // can anything that holds the bytes elsewhere.
    bool load_system_config_stream(FILE* file, const char* path);
    // Writes the file under the remembered name, replacing the old one only once the new one is
    // complete; true when it was written.
    bool save_system_config_file();
    // The file's text (header, list and final line end).
    void write_system_config(velk_xml_writer& writer) const;

    // The uuid, created as a default ("DFLT...") when still empty.
    const char* get_uuid();
    void set_uuid(const char* uuid);
    void create_default_uuid();
    int get_uuid_create_time() const { return uuid_create_time_; }

    const char* get_curr_config() const { return curr_config_; }
    // The current character configuration's name; saves when it changes.
    void set_session_name(const char* name);

    int get_system_audio_enable() const { return system_audio_enable_; }
    int get_system_music_enable() const { return system_music_enable_; }
    // Stores and saves when the value differs.
    void set_system_audio_enable(int enabled);

    // Deployment settings; each getter gives the built-in default while the file sets none.
    const char* get_server_host() const;
    int get_server_port() const;
    // The game's web host (soundpack server, the text under the logo); may carry ":port".
    const char* get_web_host() const;
    // The main web site; its help server is port 8080 of the same host.
    const char* get_website_host() const;
    // Key text files that replace the built-in root and client keys; empty for the built-in ones.
    const char* get_root_key_file() const { return root_key_file_.c_str(); }
    const char* get_client_key_file() const { return client_key_file_.c_str(); }
    // The key id the game server's key must carry; empty accepts any key the root certifies.
    const char* get_server_key_id() const { return server_key_id_.c_str(); }
    // The largest modulus, in bits, of a peer's key.
    int get_max_key_bits() const;

    // Setters change memory only (a null or empty text, or a number 0, unsets); save_system_config_file
    // writes them.
    void set_server_host(const char* host);
    void set_server_port(int port);
    void set_web_host(const char* host);
    void set_website_host(const char* host);
    void set_root_key_file(const char* path);
    void set_client_key_file(const char* path);
    void set_server_key_id(const char* key_id);
    void set_max_key_bits(int bits);

    // The player's comforts; setters change memory only, like the deployment settings.
    // Reconnect after a lost connection (off by default).
    bool get_auto_reconnect() const { return auto_reconnect_; }
    void set_auto_reconnect(bool on) { auto_reconnect_ = on; }
    // The height of the game area above the text area, in pixels, as older files kept it; 0: none.
    int get_text_divider() const { return text_divider_; }
    void set_text_divider(int pixels) { text_divider_ = pixels > 0 ? pixels : 0; }
    // The game area's share of the room above the input line, in thousandths; 0: the standard layout.
    // Once set it replaces the pixel value, which is no longer written.
    int get_text_divider_share() const { return text_divider_share_; }
    void set_text_divider_share(int per_mille) {
        text_divider_share_ = per_mille <= 0 ? 0 : per_mille > 999 ? 999 : per_mille;
    }
    // Paging back in the main text shows the newest lines in a pane below it, unless switched off.
    bool get_split_view_off() const { return split_view_off_; }
    void set_split_view_off(bool off) { split_view_off_ = off; }
    const saved_window_geometry& get_window_geometry() const { return window_geometry_; }
    void set_window_geometry(const saved_window_geometry& geometry);

    // The remembered file name, empty before a load.
    const std::string& file_name() const { return file_name_; }

  private:
    void load_xml_system_config(velk_xml_reader& reader);
    bool read_deployment_leaf(velk_xml_reader& reader, const char* tag);
    void write_system_config_list(velk_xml_writer& writer) const;
    void write_deployment_leaves(velk_xml_writer& writer) const;
    bool read_comfort_leaf(velk_xml_reader& reader, const char* tag);
    void write_comfort_leaves(velk_xml_writer& writer) const;
    std::string full_path() const;

    std::string file_name_;
    char curr_config_[max_curr_config_length + 1] = {};
    int system_audio_enable_ = 1;
    int system_music_enable_ = 1;
    char uuid_[max_uuid_length + 1] = {};
    int uuid_create_time_ = 0;

    std::string server_host_;
    int server_port_ = 0;
    std::string web_host_;
    std::string website_host_;
    std::string root_key_file_;
    std::string client_key_file_;
    std::string server_key_id_;
    int max_key_bits_ = 0;

    bool auto_reconnect_ = false;
    int text_divider_ = 0;
    int text_divider_share_ = 0;
    bool split_view_off_ = false;
    saved_window_geometry window_geometry_;
};
