// Handing pictures to the window under X (run under xvfb-run with a screen of at least 1920 x 1080):
// a changed 32-bit bitmap against a 24-bit one, and the band-wise strips of velk_screen_image for a
// full repaint and for a scroll by one text row.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/rawbmp.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "widgets/core/velk_bitmap.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_screen_image.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

wxFrame* frame() {
    static wxFrame* instance = [] {
        static int argc = 1;
        static char name[] = "bench_screen";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        wxEntryStart(argc, argv);
        wxTheApp->CallOnInit();
        auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxDefaultSize);
        f->SetClientSize(width, height);
        f->Show();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
        }
        return f;
    }();
    return instance;
}

// A window whose paint event runs the benchmark's drawing, so the measured path is the real one:
// GTK's double-buffered paint, then the hand-off to the X server (waited for with XSync).
class paint_window : public wxWindow {
  public:
    explicit paint_window(wxWindow* parent)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(width, height)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            ++paints;
            if (on_paint) {
                on_paint(dc);
            }
        });
    }
    // GTK paints on its frame clock, so wall time here includes waiting for the next frame; the
    // figures to read are this process's CPU time and the X server's (counter xserver_ms).
    void paint_now() {
        const int64_t before = paints;
        Refresh(false);
        for (int i = 0; i < 1000 && paints == before; ++i) {
            wxTheApp->Yield(true);
            if (paints == before) {
                wxMilliSleep(1);
            }
        }
        XSync(static_cast<Display*>(wxGetX11Display()), False);
    }
    std::function<void(wxDC&)> on_paint;
    int64_t paints = 0;
};

// CPU time (user + system, in ms) used so far by the X server of this display, from /proc.
double xserver_cpu_ms() {
    static int pid = [] {
        const char* display = getenv("DISPLAY");
        std::string wanted = display ? display : "";
        DIR* proc = opendir("/proc");
        int found = 0;
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            const int candidate = atoi(entry->d_name);
            if (candidate <= 0) {
                continue;
            }
            std::ifstream cmdline("/proc/" + std::string(entry->d_name) + "/cmdline");
            std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            std::replace(all.begin(), all.end(), '\0', ' ');
            if (all.find("Xvfb " + wanted + " ") != std::string::npos) {
                found = candidate;
            }
        }
        if (proc) {
            closedir(proc);
        }
        return found;
    }();
    if (pid == 0) {
        return 0.0;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14) {
            utime = atof(field.c_str());
        } else if (i == 15) {
            stime = atof(field.c_str());
        }
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct xserver_meter {
    benchmark::State& state;
    double start = xserver_cpu_ms();
    ~xserver_meter() {
        state.counters["xserver_ms"] = (xserver_cpu_ms() - start) / double(state.iterations());
    }
};

paint_window* window() {
    static paint_window* instance = new paint_window(frame());
    return instance;
}

template <typename Data>
void fill(wxBitmap& bitmap, int shade) {
    Data data(bitmap);
    typename Data::Iterator line(data);
    for (int y = 0; y < height; ++y) {
        typename Data::Iterator p = line;
        for (int x = 0; x < width; ++x, ++p) {
            p.Red() = static_cast<unsigned char>(x + shade);
            p.Green() = static_cast<unsigned char>(y);
            p.Blue() = static_cast<unsigned char>(shade);
        }
        line.OffsetY(data, 1);
    }
}

void BM_push_changed_32bit(benchmark::State& state) {
    wxFrame* f = frame();
    wxBitmap bitmap(width, height, 32);
    int shade = 0;
    (void)f;
    xserver_meter meter{state};
    window()->on_paint = [&](wxDC& dc) { dc.DrawBitmap(bitmap, 0, 0, false); };
    for (auto _ : state) {
        fill<wxAlphaPixelData>(bitmap, ++shade);
        window()->paint_now();
    }
}
BENCHMARK(BM_push_changed_32bit)->Unit(benchmark::kMillisecond);

void BM_push_changed_24bit(benchmark::State& state) {
    wxFrame* f = frame();
    wxBitmap bitmap(width, height, 24);
    int shade = 0;
    (void)f;
    xserver_meter meter{state};
    window()->on_paint = [&](wxDC& dc) { dc.DrawBitmap(bitmap, 0, 0, false); };
    for (auto _ : state) {
        fill<wxNativePixelData>(bitmap, ++shade);
        window()->paint_now();
    }
}
BENCHMARK(BM_push_changed_24bit)->Unit(benchmark::kMillisecond);

void BM_screen_image_full_repaint(benchmark::State& state) {
    wxFrame* f = frame();
    velk_bitmap picture(width, height);
    velk_screen_image screen;
    int shade = 0;
    (void)f;
    xserver_meter meter{state};
    window()->on_paint = [&](wxDC& dc) { screen.paint(picture, dc); };
    for (auto _ : state) {
        picture.Clear(velk_color(++shade % 256, 40, 80));
        window()->paint_now();
    }
}
BENCHMARK(BM_screen_image_full_repaint)->Unit(benchmark::kMillisecond);

void BM_screen_image_scroll_one_row(benchmark::State& state) {
    wxFrame* f = frame();
    velk_bitmap picture(width, height);
    velk_screen_image screen;
    (void)f;
    xserver_meter meter{state};
    window()->on_paint = [&](wxDC& dc) { screen.paint(picture, dc); };
    window()->paint_now();
    int shade = 0;
    for (auto _ : state) {
        picture.scroll_rows(14);
        picture.DrawFilledRectangle(0, height - 14, width - 1, height - 1, velk_color(++shade % 256, 0, 0));
        window()->paint_now();
    }
}
BENCHMARK(BM_screen_image_scroll_one_row)->Unit(benchmark::kMillisecond);

// Nothing changed: every strip is drawn from its cached surface.
void BM_screen_image_unchanged(benchmark::State& state) {
    velk_bitmap picture(width, height);
    velk_screen_image screen;
    window()->on_paint = [&](wxDC& dc) { screen.paint(picture, dc); };
    window()->paint_now();
    xserver_meter meter{state};
    const int64_t before = window()->paints;
    for (auto _ : state) {
        window()->paint_now();
    }
    state.counters["paints_per_iteration"] = double(window()->paints - before) / double(state.iterations());
}
BENCHMARK(BM_screen_image_unchanged)->Unit(benchmark::kMillisecond);

// Building a font's glyph strip, as every start does for the text and button fonts: the fixed-pitch
// 9-point font the client starts with, and a proportional slanted one a player may choose.
void BM_font_glyphs_teletype_9pt(benchmark::State& state) {
    frame();
    const wxFont toolkit_font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    for (auto _ : state) {
        velk_font font(toolkit_font);
        benchmark::DoNotOptimize(font.glyph('W'));
    }
}
BENCHMARK(BM_font_glyphs_teletype_9pt)->Unit(benchmark::kMillisecond);

void BM_font_glyphs_roman_italic_17pt(benchmark::State& state) {
    frame();
    const wxFont toolkit_font(wxFontInfo(17).Family(wxFONTFAMILY_ROMAN).Italic().Bold());
    for (auto _ : state) {
        velk_font font(toolkit_font);
        benchmark::DoNotOptimize(font.glyph('W'));
    }
}
BENCHMARK(BM_font_glyphs_roman_italic_17pt)->Unit(benchmark::kMillisecond);

}  // namespace
