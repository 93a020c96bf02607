// Dragging the free star map at one pixel per light-year under X (run under xvfb-run with a screen of
// at least 1600 x 1000): every motion event pans by a few pixels, which at this scale renders the
// grid image anew almost every time. One benchmark iteration is a scripted drag of two seconds:
// left press, then motion events with the button held, each followed by the paint it asks for.
//
// Counters: longest_paint_ms (the whole paint event: render, overlays and the hand-off to the
// screen), longest_draw_ms (the drawing alone), paints_per_s over the drag, renders (new images).

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "bench/displays/star_map_bench_world.h"
#include "displays/wx/star_map_display.h"
#include "foundation/log.h"

namespace {

constexpr int width = 1600, height = 1000;
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Times its own drawing and, through a paint handler bound after the base class's (so it runs
// first), the whole paint event.
class timed_star_map : public interstellar_scanner_display {
  public:
    timed_star_map(wxWindow* parent, game_model& model, game_server_port* port)
        : interstellar_scanner_display(parent, "star map", model, port, false, 1) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            paint_start = clock_type::now();
            paint_started = true;
            event.Skip();
        });
    }
    void draw(velk_bitmap& bitmap) override {
        const auto start = clock_type::now();
        interstellar_scanner_display::draw(bitmap);
        longest_draw = std::max(longest_draw, ms_since(start));
        paints++;
    }

    clock_type::time_point paint_start;
    bool paint_started = false;
    double longest_draw = 0;
    int64_t paints = 0;
};

wxFrame* frame() {
    static wxFrame* instance = [] {
        static int argc = 1;
        static char name[] = "bench_star_map_drag";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        wxEntryStart(argc, argv);
        wxTheApp->CallOnInit();
        auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxDefaultSize);
        f->SetClientSize(width, height);
        f->Show();
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
        return f;
    }();
    return instance;
}

void send_mouse(wxWindow* window, wxEventType type, int x, int y, bool left_down) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left_down;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

void BM_star_map_drag_one_pixel(benchmark::State& state) {
    log_level = 0;
    static bench_port port;
    static game_model model(&port);
    static bool filled = false;
    if (!filled) {
        fill_bench_world(model, 1024, 768);
        filled = true;
    }
    timed_star_map* map = new timed_star_map(frame(), model, &port);
    map->set_position_and_size(0, 0, width, height);
    map->set_center(0.5, 0.5, 1);
    map->Show();
    for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
    double longest_paint = 0;
    int64_t paints = 0;
    double seconds = 0;
    int renders = 0;
    for (auto _ : state) {
        const int first_renders = map->view().image().render_count();
        const int64_t first_paints = map->paints;
        map->longest_draw = 0;
        int x = width / 2, y = height / 2, step = 0;
        send_mouse(map, wxEVT_LEFT_DOWN, x, y, true);
        const auto start = clock_type::now();
        while (ms_since(start) < 2000) {
            // Back and forth along a diagonal, a few pixels per event, as a hand moves.
            const int phase = (step++ / 60) % 2 ? -1 : 1;
            x += 5 * phase;
            y += 3 * phase;
            const int64_t before = map->paints;
            send_mouse(map, wxEVT_MOTION, x, y, true);
            for (int i = 0; i < 1000 && map->paints == before; ++i) {
                wxTheApp->Yield(true);
                if (map->paints == before)
                    wxMilliSleep(1);
            }
            XSync(static_cast<Display*>(wxGetX11Display()), False);
            if (map->paint_started)
                longest_paint = std::max(longest_paint, ms_since(map->paint_start));
            map->paint_started = false;
        }
        send_mouse(map, wxEVT_LEFT_UP, x, y, false);
        seconds += ms_since(start) / 1000.0;
        paints += map->paints - first_paints;
        renders += map->view().image().render_count() - first_renders;
    }
    state.counters["longest_paint_ms"] = longest_paint;
    state.counters["longest_draw_ms"] = map->longest_draw;
    state.counters["paints_per_s"] = seconds > 0 ? double(paints) / seconds : 0;
    state.counters["renders"] = renders;
    map->Destroy();
    wxTheApp->Yield(true);
}
BENCHMARK(BM_star_map_drag_one_pixel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
