// The shell's own writing into the main display, shared by the command processor, its screens, the
// server-event router and the exit flow: framed blocks, notices, local text queued for the next tick,
// and browser requests, which also wait for the tick so that a click never starts a browser mid-event.
#pragma once

#include <cstddef>
#include <string>

#include "app/endpoints.h"
#include "app/shell_ports.h"

class speech_policy;

class shell_output {
  public:
    static constexpr size_t URL_MAX = 1023;

    shell_output(mw_display_port& display, mw_window_port& window) : display_(display), window_(window) {}

    // Bottom of the scrollback, default colours, a new line.
    void begin_output();
    void append_output(const char* text);
    void show_notice(const char* text);
    void framing_line();
    void bright(const char* text);
    void white(const char* text);

    // Notices are also told to speech (null: none).
    void set_speech(speech_policy* speech) { speech_ = speech; }

    // Text for the next tick (at most 5,999 characters wait at a time).
    void queue_local_text(const char* text);
    bool local_output_pending() const { return local_output_pending_; }
    void open_url(const char* url);
    // A web page of the Help menu (or the logo, id 59); its notice follows once the browser started.
    void open_web_page(int menu_id, const client_endpoints& endpoints);

    // The queued text and the browser request, once per window tick.
    void tick_chores();

  private:
    mw_display_port& display_;
    mw_window_port& window_;
    speech_policy* speech_ = nullptr;
    std::string local_output_;
    bool local_output_pending_ = false;
    bool url_request_ = false;
    std::string url_text_;
    std::string url_notice_;
};
