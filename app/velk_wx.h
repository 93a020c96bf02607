// The application object: runs the boot sequence once, then owns the application tick that drives
// the software tick_timers.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

class velk_mw;

constexpr int APP_TICK_TIMER_ID = 1;

class velk_wx : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    // 0 stops the tick; the running interval is left alone when unchanged.
    void set_tick_interval(int interval_ms);
    int tick_interval() const { return tick_interval_; }
    int tick_current() const { return tick_current_; }
    // One application tick (what the timer event runs); tests call it directly.
    void run_tick();
    // The main window while it exists (it reports its end through main_window_destroyed).
    velk_mw* main_window() const { return main_window_; }
    void main_window_destroyed(velk_mw* window);

  private:
    void on_tick(wxTimerEvent& event);
    void restart_tick(int interval_ms);

    wxTimer tick_timer_;
    int tick_interval_ = 0;
    int tick_current_ = 0;
    velk_mw* main_window_ = nullptr;
};
