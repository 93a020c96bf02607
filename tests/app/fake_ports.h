// Recording stand-ins for the windows, settings and connection the shell logic talks to.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/velk_mw_core.h"

// Every display call leaves a mark in one transcript: text as is, the rest in brackets.
struct fake_display : mw_display_port {
    // Records every call in one transcript, so a test can check the order of text and control
    // marks across calls.
    std::string log;
    std::string game_text;
    std::string channel_text;  // what went to the tilde input
    // Starts true; only jump_to_bottom sets it, and tests may clear it directly.
    bool following_flag = true;
    // Set by both byte appenders and cleared only by clear_new_text_mark.
    bool new_text = false;
    int refreshes = 0;
    void jump_to_bottom() override {
        log += "[jump]";
        following_flag = true;
    }
    void reset_colors() override { log += "[reset]"; }
    void set_ansi_codes(int a, int c) override {
        log += "[" + std::to_string(a) + "," + std::to_string(c) + "]";
    }
    void append_text(const char* text) override { log += text; }
    // Game bytes go both to game_text and to the shared log, so a test can check the game stream
    // alone or its place among the other calls.
    void append_game_bytes(const char* bytes, size_t length) override {
        game_text.append(bytes, length);
        log.append(bytes, length);
        new_text = true;
    }
    void append_channel_bytes(const char* bytes, size_t length) override {
        channel_text.append(bytes, length);
        log.append(bytes, length);
        new_text = true;
    }
    void refresh() override {
        ++refreshes;
        log += "[refresh]";
    }
    void clear() override { log += "[clear]"; }
    void fill_test_pattern() override { log += "[debugfill]"; }
    void parse_colorflash(const char* arguments) override {
        log += std::string("[colorflash ") + arguments + "]";
    }
    void flash() override { log += "[flash]"; }
    bool following() const override { return following_flag; }
    void clear_new_text_mark() override { new_text = false; }
    bool received_new_text() const override { return new_text; }
    // The text without the bracketed marks.
    std::string plain() const {
        // Drops everything from a '[' up to the next ']'; a ']' outside a mark is kept. For
        // example, "a[jump]b]" gives "ab]".
        std::string out;
        bool in_mark = false;
        for (char c : log) {
            if (c == '[')
                in_mark = true;
            else if (c == ']' && in_mark)
                in_mark = false;
            else if (!in_mark)
                out += c;
        }
        return out;
    }
};

// Text builds up per channel name, and clear_tabs counts each call and empties every tab.
struct fake_channels : mw_channel_port {
    std::map<std::string, std::string> tabs;
    int cleared = 0;
    void channel_text(const char* channel, const char* text) override { tabs[channel] += text; }
    void clear_tabs() override {
        ++cleared;
        tabs.clear();
    }
    void clear_new_text_marks() override {}
    void refresh_all() override {}
};

struct fake_input : mw_input_port {
    bool masked_flag = false;
    std::string history_name;
    bool pushthrough = false;
    int flashes = 0;
    std::vector<std::string> history;  // history[0] is entry 1
    bool masked() const override { return masked_flag; }
    void set_masked() override { masked_flag = true; }
    void clear_masked() override { masked_flag = false; }
    void flash() override { ++flashes; }
    void select_history(const char* name) override { history_name = name; }
    void set_pushthrough(bool on) override { pushthrough = on; }
    // Numbering is 1-based: n = 1 gives history[0]. With two entries, n = 0 or n = 3 gives
    // nullptr.
    const char* history_entry(int n) const override {
        return n >= 1 && n <= static_cast<int>(history.size()) ? history[n - 1].c_str() : nullptr;
    }
};

// Counts beeps, relayouts and both kinds of exit, and keeps every dialog and URL in order.
struct fake_window : mw_window_port {
    std::string title = "Quorvane";
    std::string status;
    int beeps = 0;
    int relayouts = 0;
    std::vector<exit_dialog_kind> dialogs;
    std::vector<std::string> urls;
    bool browser_works = true;
    int orderly = 0;
    int forced = 0;
    void set_title(const char* text) override { title = text; }
    void set_status_text(const char* text) override { status = text; }
    void beep() override { ++beeps; }
    void request_relayout() override { ++relayouts; }
    void show_dialog(exit_dialog_kind kind) override { dialogs.push_back(kind); }
    // The URL is recorded even when browser_works is false, so a test can see what was tried.
    bool open_browser(const char* url) override {
        urls.push_back(url);
        return browser_works;
    }
    void orderly_exit() override { ++orderly; }
    void forced_exit() override { ++forced; }
};

struct fake_settings : mw_settings_port {
    bool echo = true, separator = true, pushthrough = false, channel_enable = false, channel_dupe = true;
    bool colorflash = true, audio = true, timestamps = false, bell_notices = false;
    bool channel_timestamps() const override { return timestamps; }
    bool notify_on_bell() const override { return bell_notices; }
    // uuid_text starts at "DFLTabc" until set_uuid replaces it.
    std::string character, session, uuid_text = "DFLTabc", directory = "/cfg/Quorvane";
    bool local_echo() const override { return echo; }
    bool cmd_separator() const override { return separator; }
    bool cmd_pushthrough() const override { return pushthrough; }
    bool channel_window_enable() const override { return channel_enable; }
    bool channel_window_dupe() const override { return channel_dupe; }
    bool colorflash_enable() const override { return colorflash; }
    bool system_audio_enable() const override { return audio; }
    void switch_character(const char* name) override { character = name; }
    void set_session_name(const char* name) override { session = name; }
    void set_uuid(const char* value) override { uuid_text = value; }
    const char* uuid() override { return uuid_text.c_str(); }
    const char* config_directory() const override { return directory.c_str(); }
};

struct fake_link : game_link {
    bool connected_flag = false;
    bool socket = false;
    std::vector<std::string> sent;
    std::vector<int> connects;
    int closes = 0;
    bool latency_known = false;
    // Set by shell_fixture to the core's router, so close_connection reports the close to the
    // core.
    game_connection_events* events = nullptr;
    bool is_connected() const override { return connected_flag; }
    bool has_socket() const override { return socket; }
    // connect and connect_to both record the port in connects; only connect_to also records a
    // host.
    void connect(int port) override { connects.push_back(port); }
    std::vector<std::string> hosts;  // of connect_to
    int reconnects = 0;
    void connect_to(const char* host, int port) override {
        hosts.push_back(host);
        connects.push_back(port);
    }
    // Always returns the same target, whatever was connected.
    const char* last_target() const override { return "127.0.0.1:4103"; }
    void reconnect() override { ++reconnects; }
    void send_command(const char* text) override { sent.push_back(text); }
    // Clears both flags and then calls connection_closed on `events` when one is set.
    void close_connection() override {
        ++closes;
        connected_flag = false;
        socket = false;
        if (events != nullptr) {
            events->connection_closed("Connection to server closed.\n");
        }
    }
    // Unknown latency returns false and leaves the outputs untouched. Otherwise it fills the fixed
    // values 12, 11, 30 and 28.
    bool get_latency(int* o, int* oa, int* p, int* pa) const override {
        if (!latency_known)
            return false;
        *o = 12;
        *oa = 11;
        *p = 30;
        *pa = 28;
        return true;
    }
};

struct fake_sound : sound_player_port {
    std::vector<std::string> played;
    void play(const char* name) override { played.push_back(name); }
};

// A shell core wired to the fakes.
struct shell_fixture {
    // The fakes are declared before core, so they are constructed first and destroyed after it;
    // core keeps their addresses.
    fake_display display;
    fake_channels channels;
    fake_input input;
    fake_window window;
    fake_settings settings;
    fake_link link;
    velk_mw_core core;

    // With no sound port passed, the core gets nullptr for sound.
    explicit shell_fixture(sound_player_port* sound = nullptr)
        : core(velk_mw_ports{&display, &channels, &input, &window, &settings, sound}) {
        // Wiring happens after core is built, since the link needs the core's router and the
        // session needs the link.
        link.events = &core.router();
        core.session().set_link(&link);
    }
    // Marks the link connected with a socket and sets the login state without calling connect, so
    // connects stays empty.
    void go_online(int state = LOGIN_STATE_PLAYING) {
        link.connected_flag = true;
        link.socket = true;
        core.session().set_login_state(state);
    }
};
