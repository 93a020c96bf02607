// Frame time of the 3D views at 600 x 600 under the display given in DISPLAY (Xvfb + Mesa's software
// renderer for the figures), beside a window of the same size that only clears: the largest system
// qvserver makes (its globe template and surfaces as the server sends them) in close orbit of the body
// with the most moons, docked there, and in in-system travel around the system's star; a starport.
// Each frame is what a repaint does: draw, flush, swap, and wait for the renderer (glFinish).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/wx/close_orbit_display.h"
#include "displays/wx/starport_display.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "server/game_world.h"

namespace {

class silent_port : public game_server_port {
  public:
    // Reports the game as playing and accepts every packet without sending it, so the displays run
    // with no server.
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

// A GL window whose whole frame is clearing colour and depth; its timing is the floor the other
// views are compared against.
class clear_only : public velk_gl_window {
  public:
    explicit clear_only(wxWindow* parent) : velk_gl_window(parent, wxID_ANY, "clear only") {}
    void draw_gl() override {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// Owns the model and three 600 x 600 GL windows side by side in one frame. ok turns true only when
// wx started, OpenGL is available and the baseline window is on screen. port is declared before
// model, so model{&port} gets a constructed port.
struct scene {
    silent_port port;
    game_model model{&port};
    wxFrame* frame = nullptr;
    clear_only* baseline = nullptr;
    close_orbit_display* orbit = nullptr;
    starport_display* starport = nullptr;
    std::string star, busiest;  // location texts
    int bodies = 0, busiest_children = 0;
    bool ok = false;

    scene() {
        // Static so that argc and argv stay valid after the constructor returns.
        static int argc = 1;
        static char name[] = "bench_gl_views";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv))
            return;
        wxTheApp->CallOnInit();
        log_level = 0;
        // The attribute list ends with 0 and is set before any GL window is created.
        velk_gl_set_attributes({WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 24, 0});
        // Returning here leaves ok false, so every benchmark skips with an error.
        if (!velk_gl_available())
            return;
        load_largest_system();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxDefaultSize);
        // Wide enough for windows at x = 0, 620 and 1240: the last ends at 1840, with 20-pixel
        // gaps between them.
        frame->SetClientSize(1900, 620);
        baseline = new clear_only(frame);
        baseline->set_position_and_size(0, 0, 600, 600);
        orbit = new close_orbit_display(frame, "bench renderer", model);
        orbit->set_position_and_size(620, 0, 600, 600);
        starport = new starport_display(frame, "bench renderer", model);
        starport->set_position_and_size(1240, 0, 600, 600);
        frame->Show();
        // Waits up to 200 rounds of yield and a 5 ms sleep, about a second, for the last window to
        // reach the screen.
        for (int i = 0; i < 200 && !starport->IsShownOnScreen(); i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        ok = baseline->IsShownOnScreen();
    }

    void load_largest_system() {
        game_world world(game_world::default_seed);
        const star_system* largest = nullptr;
        for (int u = universe_map::first_universe; u < universe_map::first_universe + universe_map::universe_count; u++)
            for (int y = 0; y < universe_map::cells_per_side; y++)
                for (int x = 0; x < universe_map::cells_per_side; x++) {
                    const star_system* system = world.system_at(u, x, y);
                    // A strict > keeps the first system found when two have the same number of
                    // bodies.
                    if (system && (!largest || system->all_bodies().size() > largest->all_bodies().size()))
                        largest = system;
                }
        qvclient_rpc::gl_mesh mesh;
        fill_mesh_message(world.template_mesh(), &mesh);
        // The globe template goes in first, then the system's bodies, then each body's surface
        // built from that template.
        model.bodies.apply_planet_gl_mesh(mesh);
        qvclient_rpc::system_scanner_body_data bodies_message;
        largest->fill_message(&bodies_message);
        model.bodies.apply_star_system_data(bodies_message);
        bodies = int(largest->all_bodies().size());
        for (const system_body& body : largest->all_bodies()) {
            qvclient_rpc::planet_surface_data surface;
            fill_surface_message(world.seed(), world.template_mesh(), body, &surface);
            model.bodies.apply_planet_surface_data(surface);
            // A body with no orbit path is taken as the star; if several have none, the last one
            // wins.
            if (body.orbit_path.empty())
                star = body.location;
            // The busiest body is the non-star with the most children; ties keep the first one
            // found.
            if (!body.orbit_path.empty() && int(body.children.size()) > busiest_children) {
                busiest_children = int(body.children.size());
                busiest = body.location;
            }
        }
        // The ship, a crew member and the home starport.
        qvclient_rpc::ship_data_list ships;
        auto* ship = ships.add_ships();
        ship->set_ship_id(1);
        ship->set_is_controlled(1);
        ship->set_location_type(3);
        ship->set_system_center_locator(busiest);
        model.ships.apply_ship_list(ships);
        // The starport comes from the system at universe 1, cell 8, 8, whatever system was picked
        // as the largest.
        const starport_layout* layout = world.starport_at(world.system_at(1, 8, 8)->starport_body()->location);
        qvclient_rpc::starport_data port_message;
        layout->fill_message(&port_message);
        model.starports.apply_starport_data(port_message);
        qvclient_rpc::crewmember_data_list crew;
        auto* member = crew.add_crewmembers();
        member->set_crewmember_id(5);
        member->set_first_name("ada");
        member->set_last_name("varn");
        member->set_starport_location(layout->location);
        member->set_room(0);
        model.crew.apply_crew_list(crew);
        std::printf("largest system: %d bodies; close orbit of %s (%d moons); starport of %zu rooms\n", bodies,
                    busiest.c_str(), busiest_children, layout->rooms.size());
    }

    // Edits the model's ship 1 directly instead of sending a message, so each benchmark can move
    // the ship before it times frames.
    void place_ship(int location_type, const std::string& centre, double x, double y) {
        DisplayShip* ship = model.ships.find(1);
        ship->location_type = location_type;
        ship->system_center_locator = centre;
        ship->insystem_x = x;
        ship->insystem_y = y;
    }
};

scene& the_scene() {
    // Built on first use and never deleted, so all benchmarks share one set of windows.
    static scene* instance = new scene();  // lives to the end of the process with its windows
    return *instance;
}

// The window's context is made current before drawing; glFinish after the swap waits until the
// renderer is done, so each timed frame includes its rasterisation.
void frame_of(velk_gl_window* window) {
    window->make_current();
    window->draw_gl();
    glFlush();
    window->present();
    glFinish();
}

double process_cpu_seconds() {
    rusage usage{};
    // User and system time are summed, e.g. 1 s plus 500000 µs gives 1.5.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU column counts this thread only; the software renderer rasterises in threads of its own, so
// the process's CPU per frame is a counter of its own.
void run_frames(benchmark::State& state, velk_gl_window* window) {
    // A first frame outside the timing takes the one-off uploads and builds.
    frame_of(window);  // uploads, builds
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) frame_of(window);
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] = 1000 * (process_cpu_seconds() - cpu_start) / double(state.iterations());
}

void BM_clear_only_600(benchmark::State& state) {
    scene& s = the_scene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL display");
    run_frames(state, s.baseline);
}
// Wall time is used because the renderer's threads do work the benchmark thread's CPU time does
// not count.
BENCHMARK(BM_clear_only_600)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Arg: 0 close orbit, 1 docked, 2 in-system travel around the star.
void BM_close_orbit_600(benchmark::State& state) {
    scene& s = the_scene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL display");
    const int mode = int(state.range(0));
    if (mode == 2) {
        const Body* star = s.model.bodies.find(s.star.c_str());
        // Travel around the star at 0.3 of its influence radius along x.
        s.place_ship(2, s.star, star->pos_x + star->influence_radius * 0.3, star->pos_y);
    } else {
        // Arg 0 uses location type 3 and arg 1 uses type 4, both centred on the busiest body at 0,
        // 0.
        s.place_ship(mode == 0 ? 3 : 4, s.busiest, 0, 0);
    }
    s.orbit->zoom_out();
    s.orbit->zoom_in();
    run_frames(state, s.orbit);
    // Reports how many entries the globe list cache holds after the run.
    state.counters["lists"] = double(s.orbit->globe_lists().held());
}
BENCHMARK(BM_close_orbit_600)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_starport_600(benchmark::State& state) {
    scene& s = the_scene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL display");
    qvclient_rpc::control_context_data control;
    // Crew index 5 is the value given as the crew member's ID in load_largest_system.
    control.set_crew_index(5);
    s.model.crew.apply_control_change(control, s.model.ships);
    run_frames(state, s.starport);
    // Reports how many rooms the last frame drew.
    state.counters["rooms"] = double(s.starport->last_rooms_drawn());
}
BENCHMARK(BM_starport_600)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
