/*
 * Boots the client once through run_client_boot, shows and activates the window it returns, and
 * runs a repeating wxTimer whose ticks advance the software tick_timers. tick_interval_ holds the
 * interval that was asked for, and tick_current_ holds the one the timer is running at. After each
 * tick the timer is restarted whenever the two differ, so an interval changed during a tick takes
 * effect when that tick ends.
 */
#include "app/velk_wx.h"

#include "app/client_boot.h"
#include "app/velk_mw.h"
#include "foundation/log.h"
#include "widgets/wx/velk_wx_clipboard.h"
#include "foundation/tick_timer.h"

bool velk_wx::OnInit() {
    tick_interval_ = 0;
    tick_current_ = 0;
    main_window_ = run_client_boot(argc, argv, this);
    tick_timer_.SetOwner(this, APP_TICK_TIMER_ID);
    Bind(wxEVT_TIMER, &velk_wx::on_tick, this, APP_TICK_TIMER_ID);
    if (main_window_ != nullptr) {
        main_window_->Show();
        SetTopWindow(main_window_);
        main_window_->after_shown();
    }
    if (tick_interval_ > 0) {
        restart_tick(tick_interval_);
    }
    return true;
}

int velk_wx::OnExit() {
    velk_release_wx_primary_selection();
    if (log_level > 1) {
        log_printf("--------------------------- PROGRAM EXIT --------------------------\n");
    }
    return 0;
}

void velk_wx::main_window_destroyed(velk_mw* window) {
    if (main_window_ == window) {
        main_window_ = nullptr;
    }
}

void velk_wx::restart_tick(int interval_ms) {
    tick_timer_.Start(interval_ms, wxTIMER_CONTINUOUS);
    tick_current_ = interval_ms;
}

void velk_wx::set_tick_interval(int interval_ms) {
    tick_interval_ = interval_ms;
    if (interval_ms <= 0) {
        tick_timer_.Stop();
        tick_current_ = 0;
        return;
    }
    if (interval_ms == tick_current_ || tick_timer_.GetOwner() == nullptr) {
        return;  // before OnInit binds the timer, OnInit starts it
    }
    restart_tick(interval_ms);
}

void velk_wx::on_tick(wxTimerEvent&) {
    run_tick();
}

void velk_wx::run_tick() {
    int interval = tick_interval_;
    // A zero or negative interval stops the timer at the next tick.
    if (interval <= 0) {
        tick_current_ = interval;
        tick_timer_.Stop();
        return;
    }
    tick_timers_advance(interval);
    if (tick_interval_ != tick_current_) {
        restart_tick(tick_interval_);
    }
}
