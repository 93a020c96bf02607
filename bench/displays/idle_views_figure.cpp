// CPU of the idle client in each of its views: the real client (application, main window and its
// timers, as quorvane runs) connected to the qvserver given by the system configuration under APPDATA,
// on the display given by DISPLAY. It creates a character, then sits for SECONDS in each situation while
// getrusage counts the process's CPU time (the software renderer's threads included):
//   text:      at the login prompt, nothing in the scanner window (the idle text client)
//   docked:    the close-orbit view, docked (the camera turns: repaints every 50 ms)
//   starport:  a crew member walking the starport (the starport view)
//   orbit:     the close-orbit view in close orbit
//   insystem:  the close-orbit view in in-system travel
//   idle_views_figure [SECONDS=20] [SETTLE=3] [SHOTS_FOLDER]
// With a folder, the screen is saved there (ImageMagick's import) as <situation>.png after each count.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "displays/wx/main_scanner_window.h"
#include "game/game_model.h"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wall_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

velk_mw* mw() { return static_cast<velk_wx*>(wxTheApp)->main_window(); }

// One step: wait until `ready`, then do `act` (or measure for `measure` seconds under `name`).
struct step {
    std::function<bool()> ready;
    std::function<void()> act;
    const char* name = nullptr;
};

class driver : public wxTimer {
  public:
    driver(std::vector<step> steps, double seconds, double settle, std::string shots)
        : steps_(std::move(steps)), seconds_(seconds), settle_(settle), shots_(std::move(shots)) {}

    void Notify() override {
        if (index_ >= steps_.size()) {
            Stop();
            std::fflush(stdout);
            _exit(0);  // the figures are out; no teardown to measure
        }
        step& now = steps_[index_];
        if (started_ == 0 && wall_seconds() - entered_ > 120) {
            std::printf("gave up waiting at step %zu\n", index_);
            std::fflush(stdout);
            _exit(1);
        }
        if (started_ == 0) {
            if (now.ready && !now.ready())
                return;
            if (!now.name) {
                if (now.act)
                    now.act();
                next();
                return;
            }
            started_ = wall_seconds();
            return;
        }
        const double since = wall_seconds() - started_;
        if (since < settle_)
            return;
        if (cpu_start_ < 0) {
            cpu_start_ = cpu_seconds();
            wall_start_ = wall_seconds();
            return;
        }
        if (wall_seconds() - wall_start_ < seconds_)
            return;
        const double cpu = cpu_seconds() - cpu_start_, wall = wall_seconds() - wall_start_;
        std::printf("%-9s %6.2f%% CPU (%.2f s of CPU in %.1f s)\n", now.name, 100 * cpu / wall, cpu, wall);
        std::fflush(stdout);
        if (!shots_.empty()) {
            const std::string command = "import -window root '" + shots_ + "/client_" + now.name + ".png'";
            if (std::system(command.c_str()) != 0)
                std::printf("screenshot failed: %s\n", command.c_str());
        }
        next();
    }

  private:
    void next() {
        index_++;
        started_ = 0;
        cpu_start_ = -1;
        entered_ = wall_seconds();
    }

    std::vector<step> steps_;
    double seconds_, settle_;
    std::string shots_;
    size_t index_ = 0;
    double started_ = 0, cpu_start_ = -1, wall_start_ = 0, entered_ = wall_seconds();
};

bool shows(const std::string& piece) {
    return mw() && mw()->text().main_display_plain_text().find(piece) != std::string::npos;
}

const DisplayShip* ship() { return mw()->core().game().model().ships.controlled_ship(); }

bool ship_at(int location_type) { return ship() && ship()->location_type == location_type; }

void type(const char* line) { mw()->text().type_line(line); }

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const double settle = argc > 2 ? std::atof(argv[2]) : 3;
    wxApp::SetInstance(new velk_wx);
    int wx_argc = 1;
    char name[] = "idle_views_figure";
    char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit()) {
        std::printf("the client did not start\n");
        return 1;
    }
    // Company names are letters only: the process id spelled in letters keeps runs apart.
    std::string character = "Idle";
    for (int rest = getpid(); rest > 0; rest /= 26)
        character += char('a' + rest % 26);
    auto scanner = [](scanner_display which) { return mw()->scanner_area()->shown_display() == which; };
    std::vector<step> steps = {
        {[] { return shows("By what name"); }, nullptr, "text"},
        {nullptr, [&] { type(character.c_str()); }},
        {[] { return shows("(y/n)"); }, [] { type("y"); }},
        {[] { return shows("Choose a password"); }, [] { type("Idle-Pass-1"); }},
        {[] { return shows("Repeat the password"); }, [] { type("Idle-Pass-1"); }},
        {[] { return shows("Name your first ship"); }, [] { type("Idlewind"); }},
        {[] { return shows("first and last name"); }, [] { type("Ada Varn"); }},
        {[&] { return ship_at(4) && scanner(scanner_display::close_orbit); }, nullptr, "docked"},
        {nullptr, [] { type("disembark"); }},
        {[&] { return scanner(scanner_display::starport); }, nullptr, "starport"},
        {nullptr, [] { type("return"); }},
        {[] { return ship_at(4); }, [] { type("undock"); }},
        {[] { return ship_at(3); }, nullptr, "orbit"},
        {nullptr, [] { type("course leave"); }},
        {[] { return ship_at(2); }, nullptr, "insystem"},
    };
    driver run(std::move(steps), seconds, settle, argc > 3 ? argv[3] : "");
    run.Start(100);
    return wxTheApp->OnRun();
}
