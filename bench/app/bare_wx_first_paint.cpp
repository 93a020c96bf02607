// The start-up baseline: a bare wx program that shows one frame and exits at its first paint,
// printing "first_paint_ns T" (CLOCK_REALTIME, as `date +%s%N` reads it) just before. It starts as the
// client does (same toolkit, same display), so the time from its launch to T is the least a wx
// program needs to show a window here.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <cstdio>
#include <ctime>

namespace {
unsigned long long realtime_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
           static_cast<unsigned long long>(now.tv_nsec);
}

class first_paint_frame : public wxFrame {
  public:
    first_paint_frame()
        : wxFrame(nullptr, wxID_ANY, "bare_wx_first_paint", wxDefaultPosition, wxSize(800, 600)) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.Clear();
            if (painted_)
                return;
            painted_ = true;
            std::printf("first_paint_ns %llu\n", realtime_ns());
            std::fflush(stdout);
            CallAfter([this] { Close(true); });
        });
    }

  private:
    bool painted_ = false;
};

class first_paint_app : public wxApp {
  public:
    bool OnInit() override {
        (new first_paint_frame)->Show();
        return true;
    }
};
}  // namespace

wxIMPLEMENT_APP(first_paint_app);
