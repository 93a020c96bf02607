// Dragging the free star map under X: a 1600 x 1000 map over a world whose every sector is held, in a
// frame on the display given by DISPLAY. A timer sends a motion event with the left button held every
// 8 ms (a mouse's report rate) for two seconds, five pixels across and three down, turning back every
// 60 events; the main loop paints as it would for a player's hand. At one pixel per light-year the
// image has a margin of a pixel and a half, so almost every event renders the grid anew; the same drag
// at 20 pixels per light-year, where most events only move the blit, is the baseline.
//   star_map_drag_figure [RUNS=3]
// For each run and scale: paints and paints per second, new renders, and the paint event's median,
// 99th percentile and longest time (the whole event: render, overlays and the hand-off to the screen).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "bench/displays/star_map_bench_world.h"
#include "displays/wx/star_map_display.h"
#include "foundation/log.h"

namespace {

constexpr int width = 1600, height = 1000;
constexpr int event_interval_ms = 8, drag_ms = 2000;

double monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every paint event from its start to the end of its last handler.
class timed_star_map : public interstellar_scanner_display {
  public:
    timed_star_map(wxWindow* parent, game_model& model, game_server_port* port, int pixels_per_ly)
        : interstellar_scanner_display(parent, "star map", model, port, false, pixels_per_ly) {}
    bool ProcessEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_PAINT)
            return interstellar_scanner_display::ProcessEvent(event);
        const double start = monotonic_ms();
        const bool handled = interstellar_scanner_display::ProcessEvent(event);
        paint_ms.push_back(monotonic_ms() - start);
        return handled;
    }
    std::vector<double> paint_ms;
};

void send_mouse(wxWindow* window, wxEventType type, int x, int y, bool left_down) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left_down;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// One scripted drag after another, driven by a timer inside the running main loop.
class drag_script : public wxTimer {
  public:
    drag_script(wxFrame* frame, game_model& model, game_server_port* port, int runs)
        : frame_(frame), model_(model), port_(port), runs_(runs) {}

    void begin() { next_drag(); }

  private:
    void next_drag() {
        if (map_) {
            report();
            map_->Destroy();
            map_ = nullptr;
        }
        if (drags_done_ == 2 * runs_) {
            frame_->Close(true);
            return;
        }
        scale_ = drags_done_ % 2 == 0 ? 1 : 20;
        map_ = new timed_star_map(frame_, model_, port_, scale_);
        map_->set_position_and_size(0, 0, width, height);
        map_->set_center(0.5, 0.5, 1);
        map_->Show();
        map_->Update();  // the first render, before the clock starts
        map_->paint_ms.clear();
        first_renders_ = map_->view().image().render_count();
        x_ = width / 2;
        y_ = height / 2;
        step_ = 0;
        send_mouse(map_, wxEVT_LEFT_DOWN, x_, y_, true);
        start_ms_ = monotonic_ms();
        Start(event_interval_ms);
    }

    void Notify() override {
        if (monotonic_ms() - start_ms_ >= drag_ms) {
            Stop();
            send_mouse(map_, wxEVT_LEFT_UP, x_, y_, false);
            elapsed_ms_ = monotonic_ms() - start_ms_;
            drags_done_++;
            // Let the last asked-for paint land, then the next drag.
            CallAfter([this] { next_drag(); });
            return;
        }
        const int direction = (step_++ / 60) % 2 ? -1 : 1;
        x_ += 5 * direction;
        y_ += 3 * direction;
        send_mouse(map_, wxEVT_MOTION, x_, y_, true);
        events_++;
    }

    void report() {
        const std::vector<double>& p = map_->paint_ms;
        const double longest = p.empty() ? 0 : *std::max_element(p.begin(), p.end());
        std::printf("run %d, %2d px/ly: %3zu paints in %.0f ms (%.1f a second) for %d motion events, %3d renders; "
                    "paint median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                    (drags_done_ - 1) / 2 + 1, scale_, p.size(), elapsed_ms_, double(p.size()) * 1e3 / elapsed_ms_,
                    events_, map_->view().image().render_count() - first_renders_, percentile(p, 0.5),
                    percentile(p, 0.99), longest);
        std::fflush(stdout);
        events_ = 0;
    }

    wxFrame* frame_;
    game_model& model_;
    game_server_port* port_;
    int runs_;
    timed_star_map* map_ = nullptr;
    int drags_done_ = 0, scale_ = 1, first_renders_ = 0, events_ = 0;
    int x_ = 0, y_ = 0, step_ = 0;
    double start_ms_ = 0, elapsed_ms_ = 0;
};

class drag_app : public wxApp {
  public:
    bool OnInit() override {
        runs_ = argc > 1 ? std::max(1, std::atoi(argv[1].c_str())) : 3;
        log_level = 0;
        fill_bench_world(model_, 1024, 768);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "star map drag", wxPoint(0, 0), wxDefaultSize);
        frame->SetClientSize(width, height);
        frame->Show();
        script_ = std::make_unique<drag_script>(frame, model_, &port_, runs_);
        // The frame is mapped and sized before the first drag.
        CallAfter([this] { script_->begin(); });
        return true;
    }
    int OnExit() override {
        script_.reset();
        return wxApp::OnExit();
    }

  private:
    int runs_ = 3;
    bench_port port_;
    game_model model_{&port_};
    std::unique_ptr<drag_script> script_;
};

}  // namespace

wxIMPLEMENT_APP(drag_app);
