/*
 * Builds a second top-level frame with up to five 3D panes: close orbit, docked, in-system travel,
 * and square and hexagonal starports. Each pane has its own game_model, filled with messages made
 * from a locally generated game_world, as if a server had sent them. A silent port takes any
 * requests the displays send. The test clock is fixed before the displays are made, so the orbit
 * camera angle is the same on every run. The gallery then calls hover_a_planet, waits, and calls
 * write_shots.
 */
#include "tools/gallery/gallery_views3d.h"

#include <cmath>
#include <cstdio>

#include <wx/filename.h>
#include <wx/image.h>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/close_orbit_camera.h"
#include "displays/close_orbit_scene.h"
#include "displays/wx/close_orbit_display.h"
#include "displays/wx/starport_display.h"
#include "foundation/clock.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "server/game_world.h"
#include "tools/gallery/gallery_widgets.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {

// The gallery has no server: the displays' requests (surfaces, scans) go nowhere.
class silent_port : public game_server_port {
  public:
    // Reporting a game in progress lets the displays behave as during play, while every packet
    // they send is accepted and dropped.
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

// Three panes per row. The client area is 3 * 400 + 4 * 10 = 1240 wide and 2 * (400 + 20) + 3 * 10
// = 870 high.
constexpr int pane_size = 400, gap = 10, caption_height = 20;

struct world_picks {
    const star_system* largest = nullptr;
    std::string star, busiest;  // the largest system's centre and its planet with the most moons
    const starport_layout* square = nullptr;
    const starport_layout* hex = nullptr;
};

// Scans every cell of every universe. The largest system is the one with the most bodies, and on a
// tie the first found is kept. The first hexagonal and the first square starport found are kept
// too. picks.largest is used afterwards without a check, so the world must hold at least one
// system.
world_picks pick_from(game_world& world) {
    world_picks picks;
    for (int u = universe_map::first_universe;
         u < universe_map::first_universe + universe_map::universe_count; u++)
        for (int y = 0; y < universe_map::cells_per_side; y++)
            for (int x = 0; x < universe_map::cells_per_side; x++) {
                const star_system* system = world.system_at(u, x, y);
                if (!system)
                    continue;
                if (!picks.largest || system->all_bodies().size() > picks.largest->all_bodies().size())
                    picks.largest = system;
                const system_body* port_body = system->starport_body();
                const starport_layout* port = port_body ? world.starport_at(port_body->location) : nullptr;
                if (port && port->hex_layout && !picks.hex)
                    picks.hex = port;
                if (port && !port->hex_layout && !picks.square)
                    picks.square = port;
            }
    size_t most_moons = 0;
    // A body with no orbit path is taken as the centre. Among the other bodies, the first one seen
    // is taken even with no moons, and it is replaced only by a body with strictly more children.
    for (const system_body& body : picks.largest->all_bodies()) {
        if (body.orbit_path.empty())
            picks.star = body.location;
        else if (picks.busiest.empty() || body.children.size() > most_moons) {
            most_moons = body.children.size();
            picks.busiest = body.location;
        }
    }
    return picks;
}

// The globe template, a system's bodies and their surfaces, as qvserver sends them.
void load_system(game_world& world, const star_system& system, game_model& model) {
    qvclient_rpc::gl_mesh mesh;
    fill_mesh_message(world.template_mesh(), &mesh);
    model.bodies.apply_planet_gl_mesh(mesh);
    qvclient_rpc::system_scanner_body_data bodies;
    system.fill_message(&bodies);
    model.bodies.apply_star_system_data(bodies);
    for (const system_body& body : system.all_bodies()) {
        qvclient_rpc::planet_surface_data surface;
        fill_surface_message(world.seed(), world.template_mesh(), body, &surface);
        model.bodies.apply_planet_surface_data(surface);
    }
}

// Sends a one-ship list with ship 1 marked as controlled. The location type picks the display
// mode, the centre names the body or port it is at, and x and y are in-system coordinates.
void place_ship(game_model& model, int location_type, const std::string& centre, double x = 0, double y = 0) {
    qvclient_rpc::ship_data_list ships;
    auto* ship = ships.add_ships();
    ship->set_ship_id(1);
    ship->set_is_controlled(1);
    ship->set_location_type(location_type);
    ship->set_system_center_locator(centre);
    ship->set_insystem_x(x);
    ship->set_insystem_y(y);
    ship->set_heading(40);
    model.ships.apply_ship_list(ships);
}

// A crew member off the ship, in the room with the most exits, and in control.
void walk_starport(const starport_layout& port, game_model& model) {
    qvclient_rpc::starport_data message;
    port.fill_message(&message);
    model.starports.apply_starport_data(message);
    int room = 0, most_exits = -1;
    // Exits below 0 are not counted. The room with the most real exits wins, and on a tie the
    // lowest index is kept.
    for (size_t r = 0; r < port.rooms.size(); r++) {
        int exits = 0;
        for (int exit : port.rooms[r].exits) exits += exit >= 0;
        if (exits > most_exits) {
            most_exits = exits;
            room = int(r);
        }
    }
    qvclient_rpc::crewmember_data_list crew;
    auto* member = crew.add_crewmembers();
    member->set_crewmember_id(5);
    member->set_first_name("ada");
    member->set_last_name("varn");
    member->set_starport_location(port.location);
    member->set_room(room);
    model.crew.apply_crew_list(crew);
    qvclient_rpc::control_context_data control;
    // The crew index 5 matches the id given to the member above.
    control.set_crew_index(5);
    model.crew.apply_control_change(control, model.ships);
}

// The camera of close orbit turns with the clock; the page is a still taken with the camera 40
// degrees from the star as seen from the planet, so the globe shows its lit side and its terminator.
void still_clock_on_the_lit_side(game_world& world, const world_picks& picks) {
    const system_body* star = nullptr;
    const system_body* planet = nullptr;
    world.system_of(picks.star, &star);
    world.system_of(picks.busiest, &planet);
    double degrees = 40;
    // When either body is missing, the turn stays at 40 degrees.
    if (star && planet)
        degrees += std::atan2(star->pos_y - planet->pos_y, star->pos_x - planet->pos_x) * 180 / M_PI;
    const double turn = std::fmod(degrees + 720, 360);
    velk_test_clock_set_ms(65536ull * 200 + uint64_t(turn / close_orbit_turn_degrees(1)));
}

}  // namespace

// The port is declared before the model, because the model is built with a pointer to it. Panes
// are heap-allocated, so a model keeps its address while the displays hold it and the vector
// grows.
struct gallery_view_pane {
    silent_port port;
    game_model model{&port};
    velk_gl_window* window = nullptr;
    close_orbit_display* orbit = nullptr;
    const char* file = nullptr;
};

gallery_views3d_frame::gallery_views3d_frame()
    : wxFrame(nullptr, wxID_ANY, "Quorvane 3D views", wxPoint(0, 0), wxDefaultSize) {
    SetClientSize(3 * pane_size + 4 * gap, 2 * (pane_size + caption_height) + 3 * gap);
    SetBackgroundColour(*wxBLACK);
    // The world lives only in this constructor; the models keep what was sent to them through
    // messages.
    game_world world(game_world::default_seed);
    const world_picks picks = pick_from(world);
    still_clock_on_the_lit_side(world, picks);
    struct pane_plan {
        const char* file;
        std::string caption;
        int location_type;  // 0: the starport display
        const starport_layout* port;
    };
    const pane_plan plans[] = {
        {"close_orbit.png", "Close orbit of " + picks.busiest, 3, nullptr},
        {"docked.png", "Docked at " + picks.busiest, 4, nullptr},
        {"insystem_hovered.png", "In-system travel, the pointer on a planet", 2, nullptr},
        {"starport_square.png",
         "Starport, square rooms: " + (picks.square ? picks.square->printable_name : "none"), 0,
         picks.square},
        {"starport_hex.png", "Starport, hexagonal rooms: " + (picks.hex ? picks.hex->printable_name : "none"),
         0, picks.hex},
    };
    for (size_t i = 0; i < std::size(plans); i++) {
        const pane_plan& plan = plans[i];
        auto pane = std::make_unique<gallery_view_pane>();
        pane->file = plan.file;
        // Pane i sits in column i % 3 and row i / 3; the fifth pane (i = 4) is at (420, 440), with
        // its view 20 pixels lower.
        const int x = gap + int(i % 3) * (pane_size + gap),
                  y = gap + int(i / 3) * (pane_size + caption_height + gap);
        auto* label = new gallery_label(this, plan.caption, velk_color(255, 255, 0));
        label->set_position_and_size(x, y, pane_size, caption_height - 2);
        if (plan.location_type == 0) {
            // A starport kind that was not found keeps its caption, which then ends in "none", but
            // gets no pane and no shot.
            if (!plan.port)
                continue;
            const system_body* port_body = nullptr;
            const star_system* port_system = world.system_of(plan.port->location, &port_body);
            if (!port_system)
                continue;
            load_system(world, *port_system, pane->model);
            place_ship(pane->model, 4, plan.port->location);
            walk_starport(*plan.port, pane->model);
            auto* starport = new starport_display(this, "gallery renderer", pane->model);
            for (int zoom = 0; zoom < 6; zoom++) starport->zoom_in();  // a few rooms across the pane
            pane->window = starport;
        } else {
            load_system(world, *picks.largest, pane->model);
            if (plan.location_type == 2) {
                // Just outside the orbit of the planet with the most moons: the camera's height
                // grows with the ship's distance, so the inner system fills the pane.
                const Body* star = pane->model.bodies.find(picks.star.c_str());
                const Body* planet = pane->model.bodies.find(picks.busiest.c_str());
                // The ship is put at the planet's offset from the star, turned by 0.35 rad and
                // stretched by 1.4. For a planet at (100, 0) from the star, the ship lands at
                // about (131.5, 48.0) from it.
                const double dx = planet->pos_x - star->pos_x, dy = planet->pos_y - star->pos_y;
                const double turn = 0.35, out = 1.4;
                place_ship(pane->model, 2, picks.star,
                           star->pos_x + out * (dx * std::cos(turn) - dy * std::sin(turn)),
                           star->pos_y + out * (dx * std::sin(turn) + dy * std::cos(turn)));
            } else {
                place_ship(pane->model, plan.location_type, picks.busiest);
            }
            // orbit is set only for close-orbit displays; hover_a_planet uses it to find them.
            pane->window = pane->orbit = new close_orbit_display(this, "gallery renderer", pane->model);
        }
        pane->window->set_position_and_size(x, y + caption_height, pane_size, pane_size);
        panes_.push_back(std::move(pane));
    }
}

gallery_views3d_frame::~gallery_views3d_frame() {
    // The displays read their models while they live; the windows go first.
    for (auto& pane : panes_) pane->window->Destroy();
}

// Only in-system panes are searched. Points are tried every 4 pixels, row by row, and
// plan_close_orbit_frame reports what the pointer would hover there without drawing. The first
// point over a body other than the centre is sent as enter and motion events, so the display sets
// its own hover state. The search stops after that first point; when no point matches, nothing is
// sent.
void gallery_views3d_frame::hover_a_planet() {
    for (auto& pane : panes_) {
        if (!pane->orbit || pane->model.ships.controlled_ship()->location_type != 2)
            continue;
        // The first point, row by row, whose plan hovers a body other than the centre.
        close_orbit_view view;
        view.width = view.height = pane_size;
        // The view copies the display's scale and the current clock, so the planned hover matches
        // what the display will draw.
        view.view_scale = pane->orbit->view_scale();
        view.clock_ms = get_time_ms();
        view.mouse_inside = true;
        for (int y = 4; y < pane_size; y += 4)
            for (int x = 4; x < pane_size; x += 4) {
                view.mouse_x = x;
                view.mouse_y = y;
                const close_orbit_frame frame = plan_close_orbit_frame(pane->model, view);
                if (!frame.hovered || frame.hovered == frame.centre)
                    continue;
                wxMouseEvent enter(wxEVT_ENTER_WINDOW), move(wxEVT_MOTION);
                for (wxMouseEvent* event : {&enter, &move}) {
                    event->SetEventObject(pane->orbit);
                    event->m_x = x;
                    event->m_y = y;
                    pane->orbit->GetEventHandler()->ProcessEvent(*event);
                }
                return;
            }
    }
}

// Each pane is saved from its own snapshot, then the whole page is composed from the embedded
// children into views3d.png. A failed pane is reported and the rest are still written. The result
// is false if any pane or the page failed.
bool gallery_views3d_frame::write_shots(const wxString& folder) {
    bool all = true;
    for (auto& pane : panes_) {
        const velk_bitmap picture = pane->window->snapshot();
        const wxString path = wxFileName(folder, pane->file).GetFullPath();
        if (!picture.is_ok() || !velk_bitmap_to_image(picture).SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "gallery: could not write %s\n", static_cast<const char*>(path.utf8_str()));
            all = false;
        }
    }
    const wxSize size = GetClientSize();
    velk_bitmap page(size.x, size.y);
    page.Clear(velk_color(0, 0, 0));
    compose_embedded_children(this, wxPoint(0, 0), page);
    const wxString path = wxFileName(folder, "views3d.png").GetFullPath();
    return velk_bitmap_to_image(page).SaveFile(path, wxBITMAP_TYPE_PNG) && all;
}
