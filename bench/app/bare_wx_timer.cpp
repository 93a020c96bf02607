// The idle baseline: a bare wx program with one frame and one 20 ms timer whose handler does nothing,
// the least any toolkit program ticking like the client's main window can cost.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {
class bare_frame : public wxFrame {
public:
    bare_frame() : wxFrame(nullptr, wxID_ANY, "bare_wx_timer", wxDefaultPosition, wxSize(800, 600)), timer_(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ++ticks_; });
        timer_.Start(20);
    }

private:
    wxTimer timer_;
    unsigned long ticks_ = 0;
};

class bare_app : public wxApp {
public:
    bool OnInit() override {
        (new bare_frame)->Show();
        return true;
    }
};
}  // namespace

wxIMPLEMENT_APP(bare_app);
