// The close-orbit and starport displays drawn by Mesa under the test display, their pixels read back:
// lit and unlit sides of a globe, the hover brackets under the pointer, a starport's rooms and the
// crew marker; and the scanner window without OpenGL. With QV_SHOTS set to a folder, each frame is
// also written there as a PNG.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "displays/globe_faces.h"
#include "displays/wx/close_orbit_display.h"
#include "displays/wx/game_displays.h"
#include "displays/wx/main_scanner_window.h"
#include "displays/wx/starport_display.h"
#include "foundation/clock.h"
#include "foundation/tick_timer.h"
#include "tests/displays/scene_test_support.h"
#include "widgets/wx/velk_window_snapshot.h"

namespace {

class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_gl_views_gui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
        wxInitAllImageHandlers();
        // What the boot probe picks on a display with a depth buffer (the toolkit's defaults may have none).
        velk_gl_set_attributes({WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 24, 0});
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

// What a display drew, read back from its back buffer before the swap (rows bottom-up, RGB).
struct pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int frames = 0;

    int depth_bits = 0;

    void read(int w, int h) {
        glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
        width = w;
        height = h;
        rgb.assign(size_t(w) * size_t(h) * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        frames++;
    }
    // x from the left, y from the top, as the pointer counts.
    const unsigned char* at(int x, int y) const {
        return &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
    }
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); y++)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); x++) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    void save(const char* name) const {
        const char* folder = std::getenv("QV_SHOTS");
        if (!folder || rgb.empty())
            return;
        wxImage image(width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const unsigned char* p = at(x, y);
                image.SetRGB(x, y, p[0], p[1], p[2]);
            }
        image.SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
};

bool white(const unsigned char* p) {
    return p[0] > 230 && p[1] > 230 && p[2] > 230;
}

// A display that reads back every frame it draws.
template <class Display>
class read_back : public Display {
  public:
    using Display::Display;
    void draw_gl() override {
        Display::draw_gl();
        const wxSize size = this->GetClientSize();
        shown.read(size.GetWidth(), size.GetHeight());
    }
    pixels shown;
};
using read_close_orbit = read_back<close_orbit_display>;
using read_starport = read_back<starport_display>;

class gl_views_test : public scene_fixture {
  protected:
    void SetUp() override {
        scene_fixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "3D views", wxPoint(0, 0), wxDefaultSize);
        frame->SetClientSize(420, 420);
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        velk_gl_force_available_for_tests(-1);
        scene_fixture::TearDown();
    }

    template <class Display>
    bool paint(Display* display) {
        const int before = display->shown.frames;
        for (int i = 0; i < 300 && display->shown.frames == before; i++) {
            display->Refresh(false);
            display->Update();
            wxTheApp->Yield(true);
            if (display->shown.frames == before)
                wxMilliSleep(5);
        }
        return display->shown.frames > before;
    }

    template <class Display>
    Display* make(int size = 400) {
        auto* display = new Display(frame, "test renderer", model);
        display->set_position_and_size(0, 0, size, size);
        for (int i = 0; i < 200 && !display->IsShownOnScreen(); i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return display;
    }

    // A UV sphere of `rings` x `segments` on the unit sphere, one layer, as the server would send it.
    void sphere_template(int rings = 16, int segments = 32) {
        qvclient_rpc::gl_mesh mesh;
        int points = 0;
        for (int i = 0; i <= rings; i++)
            for (int j = 0; j < segments; j++) {
                const double lat = M_PI * i / rings - M_PI / 2, lon = 2 * M_PI * j / segments;
                const float x = float(std::cos(lat) * std::cos(lon)),
                            y = float(std::cos(lat) * std::sin(lon)), z = float(std::sin(lat));
                mesh.add_x(x);
                mesh.add_y(y);
                mesh.add_z(z);
                mesh.add_nx(x);
                mesh.add_ny(y);
                mesh.add_nz(z);
                points++;
            }
        mesh.set_point_count(points);
        auto* layer = mesh.add_layers();
        int triangles = 0;
        for (int i = 0; i < rings; i++)
            for (int j = 0; j < segments; j++) {
                const int a = i * segments + j, b = i * segments + (j + 1) % segments;
                const int c = a + segments, d = b + segments;
                layer->add_a(a);
                layer->add_b(b);
                layer->add_c(d);
                layer->add_a(a);
                layer->add_b(d);
                layer->add_c(c);
                triangles += 2;
            }
        layer->set_triangle_count(triangles);
        model.bodies.apply_planet_gl_mesh(mesh);
        sphere_points = points;
    }

    // The same sphere with one point at each pole, so the surface is closed (the renderer may cull
    // its back faces); counter-clockwise seen from outside like the server's globes.
    void closed_sphere_template(int rings = 16, int segments = 32) {
        qvclient_rpc::gl_mesh mesh;
        auto point = [&](double lat, double lon) {
            const float x = float(std::cos(lat) * std::cos(lon)), y = float(std::cos(lat) * std::sin(lon)),
                        z = float(std::sin(lat));
            mesh.add_x(x);
            mesh.add_y(y);
            mesh.add_z(z);
            mesh.add_nx(x);
            mesh.add_ny(y);
            mesh.add_nz(z);
        };
        point(-M_PI / 2, 0);
        for (int i = 1; i < rings; i++)
            for (int j = 0; j < segments; j++) point(M_PI * i / rings - M_PI / 2, 2 * M_PI * j / segments);
        point(M_PI / 2, 0);
        const int north = 1 + (rings - 1) * segments;
        mesh.set_point_count(north + 1);
        auto* layer = mesh.add_layers();
        auto triangle = [&](int a, int b, int c) {
            layer->add_a(a);
            layer->add_b(b);
            layer->add_c(c);
        };
        auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + j % segments; };
        for (int j = 0; j < segments; j++) {
            triangle(0, at(1, j + 1), at(1, j));
            for (int i = 1; i < rings - 1; i++) {
                triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            }
            triangle(at(rings - 1, j), at(rings - 1, j + 1), north);
        }
        layer->set_triangle_count(layer->a_size());
        model.bodies.apply_planet_gl_mesh(mesh);
        sphere_points = north + 1;
    }

    // The planet alone around the star, of one colour on the sphere template, the ship at it with
    // that location type (3 close orbit, 4 docked).
    void one_planet(int colour, int location_type) {
        sphere_template();
        star_and_planet();
        surface("u1 3 4 1", colour, sphere_points);
        ship_at(location_type, "u1 3 4 1");
    }
    // The star "u1 3 4" at the origin and its planet "u1 3 4 1" straight up the y axis from it.
    void star_and_planet() {
        body({"u1 3 4", 1, 0, 0, 7e8, 5800, 3.8e26, 1e13});
        body({"u1 3 4 1", 2, 0, 1e11, 6e6, 290, 0, 1e9, 1e11});
    }
    bool gl_or_skip() { return velk_gl_available(); }

    wxFrame* frame = nullptr;
    int sphere_points = 0;
};

}  // namespace

TEST_F(gl_views_test, a_lit_globe_shows_its_colours_on_the_lit_side_and_the_ambient_on_the_far_side) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    // The star at the origin, the planet straight up the y axis from it; at a turn of 0 the camera sits
    // on the planet's +x side looking back along -x, so screen right is +y: the star lights the left.
    one_planet(0x00c000, 3);
    velk_test_clock_set_ms(65536ull * 200);
    auto* display = make<read_close_orbit>();
    ASSERT_TRUE(paint(display));
    ASSERT_TRUE(display->last_frame_drawn());
    const pixels& shown = display->shown;
    EXPECT_GE(shown.depth_bits, 16);
    shown.save("close_orbit_lit_globe");
    const unsigned char* lit = shown.at(140, 200);
    const unsigned char* dark = shown.at(260, 200);
    EXPECT_GT(lit[1], 90) << int(lit[0]) << "," << int(lit[1]) << "," << int(lit[2]);
    EXPECT_LT(lit[0], 10);
    EXPECT_LT(lit[2], 10);
    // The far side: the 0.1 ambient on the surface colour (0xc0 green).
    EXPECT_NEAR(dark[1], 0.1 * 0xc0, 6) << int(dark[0]) << "," << int(dark[1]) << "," << int(dark[2]);
    EXPECT_LT(dark[0], 4);
    // Outside the globe: black.
    const unsigned char* space = shown.at(5, 5);
    EXPECT_EQ(space[0] + space[1] + space[2], 0);
    // The rotation axis runs white through the middle, past the globe.
    EXPECT_GT(shown.count(195, 70, 205, 95, white), 0);
    EXPECT_GT(shown.count(195, 305, 205, 330, white), 0);
    EXPECT_EQ(display->globe_lists().uploads(), 1);
    ASSERT_TRUE(paint(display));
    EXPECT_EQ(display->globe_lists().uploads(), 1);  // uploaded once, drawn from the list after
}

TEST_F(gl_views_test, culling_a_closed_globes_back_faces_draws_the_same_picture) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    closed_sphere_template();
    star_and_planet();
    body({"u1 3 4 1 1", 2, 3e7, 1e11, 1.7e6, 250, 0, 6e7, 3e7});
    surface("u1 3 4 1", 0x3080ff, sphere_points);
    surface("u1 3 4 1 1", 0xc08040, sphere_points);
    auto* display = make<read_close_orbit>();
    for (int location_type : {3, 4}) {
        ship_at(location_type, "u1 3 4 1");
        for (uint64_t clock : {65536ull * 200 + 8000, 65536ull * 200 + 40000}) {
            velk_test_clock_set_ms(clock);
            display->set_face_culling(false);
            ASSERT_TRUE(paint(display));
            const long long culled_before = display->globe_lists().culled_draws();
            const std::vector<unsigned char> whole = display->shown.rgb;
            display->set_face_culling(true);
            ASSERT_TRUE(paint(display));
            EXPECT_GT(display->globe_lists().culled_draws(), culled_before) << location_type;
            EXPECT_TRUE(display->shown.rgb == whole)
                << "location type " << location_type << ", clock " << clock;
            if (location_type == 4 && clock > 65536ull * 200 + 8000)
                display->shown.save("culled_docked");
        }
    }
    // Heights and colours laid over the template keep the globe closed.
    EXPECT_EQ(classify_globe_faces(*model.bodies.get_globe(find("u1 3 4 1")), 0).cull,
              cullable_faces::clockwise);
}

TEST_F(gl_views_test, the_turning_view_repaints_every_50_ms_but_not_while_its_window_is_minimised) {
    // A minimised window is unmapped, so it is not shown on screen and its timer asks for nothing.
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    one_planet(0x3080ff, 3);
    velk_test_clock_set_ms(65536ull * 200);
    auto* display = make<read_close_orbit>();
    ASSERT_TRUE(paint(display));
    // One repaint timer tick, then the toolkit's paint: true when the display drew.
    auto tick_draws = [&] {
        const int before = display->shown.frames;
        velk_test_clock_advance_ms(50);
        tick_timers_advance(50);
        for (int i = 0; i < 50 && display->shown.frames == before; i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        return display->shown.frames > before;
    };
    EXPECT_TRUE(tick_draws());
    EXPECT_TRUE(tick_draws());
    frame->Iconize(true);
    for (int i = 0; i < 100 && !frame->IsIconized(); i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    if (!frame->IsIconized())
        GTEST_SKIP() << "no window manager to minimise the window";
    EXPECT_FALSE(tick_draws());
    EXPECT_FALSE(tick_draws());
    frame->Iconize(false);
    for (int i = 0; i < 200 && (frame->IsIconized() || !display->IsShownOnScreen()); i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    EXPECT_TRUE(tick_draws());
}

// The timer plans a frame to see whether it changed; the paint it asks for draws that plan instead
// of planning again.
TEST_F(gl_views_test, a_timer_repaint_plans_its_frame_once) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    one_planet(0x3080ff, 3);
    velk_test_clock_set_ms(65536ull * 200);
    auto* display = make<read_close_orbit>();
    ASSERT_TRUE(paint(display));
    for (int round = 0; round < 3; round++) {
        const long long planned = display->planned_frames();
        const int frames = display->shown.frames;
        velk_test_clock_advance_ms(50);
        tick_timers_advance(50);
        for (int i = 0; i < 50 && display->shown.frames == frames; i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        ASSERT_GT(display->shown.frames, frames) << round;
        EXPECT_EQ(display->planned_frames(), planned + 1) << round;
    }
}

TEST_F(gl_views_test, a_composed_snapshot_holds_the_opengl_canvas_where_it_sits) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    one_planet(0x00c000, 3);
    velk_test_clock_set_ms(65536ull * 200);
    auto* display = make<read_close_orbit>(200);
    display->set_position_and_size(150, 100, 200, 200);
    ASSERT_TRUE(paint(display));
    const velk_bitmap shot = snapshot_window(frame);
    ASSERT_EQ(shot.width(), 420);
    // The snapshot drew a frame of its own (read back as the test's pixels too): the same picture,
    // placed at the canvas's position, black around it.
    int lit = 0, differing = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
            const unsigned char* p = display->shown.at(x, y);
            const velk_color c = shot.get_color(150 + x, 100 + y);
            differing += c.red != p[0] || c.green != p[1] || c.blue != p[2];
            lit += p[1] > 60;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(shot.get_pixel(100, 50) & 0xffffff, 0u);
    display->Hide();
    EXPECT_FALSE(display->snapshot().is_ok());  // a hidden canvas draws nothing and is left out
    EXPECT_EQ(snapshot_window(frame).get_pixel(250, 200) & 0xffffff, 0u);
}

TEST_F(gl_views_test, docked_view_puts_the_body_to_one_side) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    one_planet(0x3080ff, 4);
    velk_test_clock_set_ms(65536ull * 200 + 8000);
    auto* display = make<read_close_orbit>();
    ASSERT_TRUE(paint(display));
    display->shown.save("docked");
    auto lit = [](const unsigned char* p) { return p[0] + p[1] + p[2] > 20; };
    const int left = display->shown.count(0, 0, 199, 399, lit),
              right = display->shown.count(200, 0, 399, 399, lit);
    EXPECT_GT(left + right, 400 * 400 / 8);
    EXPECT_NE(left > right, right > left);  // one side holds clearly more of the body
    EXPECT_GT(std::abs(left - right), 400 * 400 / 10);
}

TEST_F(gl_views_test, hover_brackets_appear_where_the_mouse_is) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    sphere_template();
    star_and_planet();
    body({"u1 3 4 1 1", 2, 3e8, 1e11, 1.7e6, 250, 0, 6e7, 3e8});
    body({"u1 3 4 1 2", 2, -1e8, 1e11 - 5e8, 1e6, 250, 0, 6e7, 5e8});
    surface("u1 3 4 1", 0x3080ff, sphere_points);
    surface("u1 3 4 1 1", 0xc08040, sphere_points);
    surface("u1 3 4 1 2", 0x808080, sphere_points);
    ship_at(2, "u1 3 4 1", -4e8, 1e11 + 3e8, 30);
    auto* display = make<read_close_orbit>();
    const Body& centre = *find("u1 3 4 1");
    const double cz = insystem_camera_height(centre, -4e8, 1e11 + 3e8);
    const double e = 2 * std::tan(5.71 * M_PI / 180) * cz;
    // The pixel that looks at moon 1 (the inverse of the picking arithmetic).
    const int mx = int(std::lround(400 / 2 + 1 + 3e8 * 400 / e)),
              my = int(std::lround(400 / 2 + 1 - 0 * 400 / e));
    ASSERT_LT(mx, 390);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW), move(wxEVT_MOTION), leave(wxEVT_LEAVE_WINDOW);
    for (wxMouseEvent* event : {&enter, &move, &leave}) {
        event->SetEventObject(display);
        event->m_x = mx;
        event->m_y = my;
    }
    auto near_pointer = [&](const pixels& shown) {
        return shown.count(mx - 14, my - 14, mx + 14, my + 14, white);
    };
    ASSERT_TRUE(paint(display));
    EXPECT_EQ(near_pointer(display->shown), 0);
    display->shown.save("insystem");
    display->GetEventHandler()->ProcessEvent(enter);
    display->GetEventHandler()->ProcessEvent(move);
    ASSERT_TRUE(paint(display));
    EXPECT_EQ(display->last_hovered(), find("u1 3 4 1 1"));
    EXPECT_GT(near_pointer(display->shown), 12);
    // Not at the other bodies.
    EXPECT_EQ(display->shown.count(195, 190, 207, 212, white), 0);
    display->shown.save("insystem_hovered");
    display->GetEventHandler()->ProcessEvent(leave);
    ASSERT_TRUE(paint(display));
    EXPECT_EQ(near_pointer(display->shown), 0);

    // The centre body vanishes while shown: a black frame and its log line, once.
    log_capture log;
    model.bodies.clear();
    ASSERT_TRUE(paint(display));
    ASSERT_TRUE(paint(display));
    EXPECT_FALSE(display->last_frame_drawn());
    EXPECT_EQ(
        display->shown.count(0, 0, 399, 399, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 0; }),
        0);
    const std::string text = log.text();
    EXPECT_NE(text.find("No center body for insystem display\n"), std::string::npos);
    EXPECT_EQ(text.find("No center body"), text.rfind("No center body"));
}

namespace {

qvclient_rpc::starport_data two_rooms(bool hex) {
    qvclient_rpc::starport_data port;
    port.set_starport_location("u1 3 4 1");
    port.set_printable_name("Port Nadir");
    port.set_room_size(100);
    port.set_hex_layout(hex ? 1 : 0);
    const int none = -1;
    const int grid_step_x = hex ? 87 : 100, grid_step_y = hex ? 50 : 0;
    auto* first = port.add_rooms();
    first->set_room_type(1);
    first->set_short_desc("Security Checkpoint");
    auto* second = port.add_rooms();
    second->set_room_type(12);
    second->set_grid_x(grid_step_x);
    second->set_grid_y(grid_step_y);
    auto* third = port.add_rooms();
    third->set_room_type(0);
    third->set_grid_x(0);
    third->set_grid_y(-100);
    auto* fourth = port.add_rooms();
    fourth->set_room_type(0);
    fourth->set_grid_x(grid_step_x);
    fourth->set_grid_y(grid_step_y - 100);
    // Exits: 0 <-> 1 (east or north-east), 0 <-> 2 (south), 2 <-> 3 (both empty: open).
    const int east = hex ? 1 : 2, west = hex ? 5 : 6;
    for (auto* room : {first, second, third, fourth})
        for (int slot = 0; slot < 8; slot++) room->add_exits(none);
    first->set_exits(east, 1);
    second->set_exits(west, 0);
    first->set_exits(4, 2);
    third->set_exits(0, 0);
    third->set_exits(east, 3);
    fourth->set_exits(west, 2);
    return port;
}

}  // namespace

TEST_F(gl_views_test, starport_rooms_and_the_crew_marker_are_where_the_plan_puts_them) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    model.starports.apply_starport_data(two_rooms(false));
    crew_.Clear();
    auto& member = add_crew(3, 7, 0);
    member.set_starport_location("u1 3 4 1");
    member.set_room(0);
    member.set_is_controlled(1);
    send_crew();
    auto* display = make<read_starport>();
    for (int i = 0; i < 2; i++) display->zoom_in();
    // The camera starts where the whole port fits (604 units here), and each zoom divides that by 1.26.
    const wxSize size = display->GetClientSize();
    const double d =
        starport_fit_distance(two_rooms(false), 0, size.GetWidth(), size.GetHeight()) / std::pow(1.26, 2);
    ASSERT_NEAR(display->camera_distance(), d, 1e-9);
    ASSERT_TRUE(paint(display));
    const pixels& shown = display->shown;
    shown.save("starport_square");
    const double per_unit = 200 / (d * std::tan(22.5 * M_PI / 180));  // pixels per unit on the floor
    auto floor = [&](double x, double y) {
        return shown.at(int(200 + x * per_unit), int(200 - y * per_unit));
    };
    // Where a point at height h shows: nearer the camera, so further out from the middle.
    auto raised = [&](double x, double y, double h) {
        const double scale = per_unit * d / (d - h);
        return std::pair<int, int>(int(200 + x * scale), int(200 - y * scale));
    };
    auto is = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) < 3 && std::abs(p[1] - g) < 3 && std::abs(p[2] - b) < 3;
    };
    EXPECT_TRUE(is(floor(-20, -30), 255, 0, 0));   // the checkpoint, red
    EXPECT_TRUE(is(floor(110, 20), 0, 255, 0));    // the storage lockers to the east, green
    EXPECT_TRUE(is(floor(0, -120), 32, 32, 32));   // an empty room, a quarter grey
    EXPECT_TRUE(is(floor(50, -100), 32, 32, 32));  // between the two empty rooms: no wall
    EXPECT_FALSE(is(floor(-50, 0), 32, 32, 32));   // the checkpoint's west wall
    EXPECT_TRUE(is(floor(50, 0), 255, 0, 0) || is(floor(50, 0), 0, 255, 0));  // a doorway's gap
    const auto [wall_x, wall_y] = raised(-50, 30, 50);                        // the west wall's top, white
    EXPECT_GT(shown.count(wall_x - 2, wall_y - 2, wall_x + 2, wall_y + 2, white), 0);
    // The crew marker: a white plus over the middle of the room, a black X under it.
    EXPECT_GT(shown.count(198, 198, 202, 202, white), 0);
    EXPECT_GT(shown.count(213, 198, 217, 202, white), 0);
    EXPECT_GT(shown.count(204, 204, 214, 214, [](const unsigned char* p) { return p[0] + p[1] + p[2] == 0; }),
              0);

    // Crossing into the next room: the camera takes 15 % of the way per frame, beyond 15 units.
    member.set_room(1);
    model.crew.apply_crew_pos(member);
    ASSERT_TRUE(paint(display));
    ASSERT_TRUE(paint(display));
    EXPECT_GT(model.crew.view_position(3)->x, 15);
    EXPECT_LT(model.crew.view_position(3)->x, 100);
    for (int i = 0; i < 60; i++) paint(display);
    EXPECT_NEAR(model.crew.view_position(3)->x, 100, 0.5);
    EXPECT_GT(display->shown.count(198, 198, 202, 202, white), 0);
    EXPECT_TRUE(is(display->shown.at(int(200 - 30 * per_unit), int(200 + 30 * per_unit)), 0, 255, 0));
}

// Without any zoom the whole port is in view and large: its rooms fill most of a 500-pixel display.
TEST_F(gl_views_test, the_starport_view_starts_where_the_whole_port_fits) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    model.starports.apply_starport_data(two_rooms(false));
    crew_.Clear();
    auto& member = add_crew(3, 7, 0);
    member.set_starport_location("u1 3 4 1");
    member.set_room(0);
    member.set_is_controlled(1);
    send_crew();
    auto* display = make<read_starport>(500);
    ASSERT_TRUE(paint(display));
    const pixels& shown = display->shown;
    shown.save("starport_start");
    // 250 units each way from the checkpoint's centre fill the 250 pixels: about a pixel a unit.
    const wxSize size = display->GetClientSize();
    EXPECT_NEAR(display->camera_distance(),
                starport_fit_distance(two_rooms(false), 0, size.GetWidth(), size.GetHeight()), 1e-9);
    auto is = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) < 3 && std::abs(p[1] - g) < 3 && std::abs(p[2] - b) < 3;
    };
    EXPECT_TRUE(is(shown.at(250 - 25, 250 + 35), 255, 0, 0));     // the checkpoint, red
    EXPECT_TRUE(is(shown.at(250 + 100, 250 - 10), 0, 255, 0));    // the lockers 100 units east, green
    EXPECT_TRUE(is(shown.at(250 + 100, 250 + 110), 32, 32, 32));  // the empty room to their south
}

TEST_F(gl_views_test, hexagonal_starport_and_one_with_ten_thousand_rooms) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    model.starports.apply_starport_data(two_rooms(true));
    crew_.Clear();
    auto& member = add_crew(3, 7, 0);
    member.set_starport_location("u1 3 4 1");
    member.set_room(0);
    member.set_is_controlled(1);
    send_crew();
    auto* display = make<read_starport>();
    display->zoom_in();  // from where the port fits, 604 units, to 479
    ASSERT_TRUE(paint(display));
    display->shown.save("starport_hex");
    EXPECT_GT(display->shown.count(198, 198, 202, 202, white), 0);
    EXPECT_EQ(display->shown.at(200, 230)[0], 255);  // the red checkpoint below the marker
    EXPECT_EQ(display->shown.at(200, 230)[1], 0);

    qvclient_rpc::starport_data big;
    big.set_starport_location("u1 3 4 1");
    big.set_room_size(100);
    for (int i = 0; i < 10000; i++) {
        auto* room = big.add_rooms();
        room->set_room_type(i % 15);
        room->set_grid_x((i % 100) * 100);
        room->set_grid_y((i / 100) * 100);
        for (int slot = 0; slot < 8; slot++) room->add_exits(slot % 2 == 0 ? (i + 1) % 10000 : -1);
    }
    model.starports.apply_starport_data(big);
    member.set_room(5050);
    model.crew.apply_crew_pos(member);
    for (int i = 0; i < 40; i++) ASSERT_TRUE(paint(display));
    EXPECT_TRUE(display->last_frame_drawn());
    EXPECT_LT(display->last_rooms_drawn(), 400);
    display->shown.save("starport_large");
}

TEST_F(gl_views_test, without_opengl_the_scanner_window_says_so_and_goes_on) {
    velk_gl_force_available_for_tests(0);
    log_capture log;
    auto* scanner = new main_scanner_window(frame, "main scanner window", model, &port, [] {});
    scanner->set_position_and_size(0, 0, 400, 400);
    EXPECT_EQ(scanner->close_orbit(), nullptr);
    EXPECT_EQ(scanner->starport(), nullptr);
    EXPECT_NE(dynamic_cast<empty_display*>(scanner->display(scanner_display::close_orbit)), nullptr);
    EXPECT_NE(log.text().find("no OpenGL on this display"), std::string::npos);
    body({"u1 3 4", 2, 0, 0, 1e6});
    ship_at(3, "u1 3 4");
    scanner->update();
    EXPECT_EQ(scanner->shown_display(), scanner_display::close_orbit);
    scanner->zoom_in();  // nothing to zoom, nothing breaks
    scanner->set_command_context("tab0");
    scanner->Destroy();
}

// The 3D views are made when first needed; one made late carries the tab id set before it existed
// and takes the display area of the window, and the situation's view is the one shown.
TEST_F(gl_views_test, the_scanner_window_makes_its_3d_views_when_first_needed) {
    if (!gl_or_skip())
        GTEST_SKIP() << "no OpenGL on this display";
    auto* scanner = new main_scanner_window(frame, "main scanner window", model, &port, [] {});
    scanner->set_position_and_size(0, 0, 400, 400);
    scanner->set_command_context("tab3");
    const wxWindowList& children = scanner->GetChildren();
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [](wxWindow* child) { return dynamic_cast<velk_gl_window*>(child) != nullptr; }),
              0);
    star_and_planet();
    ship_at(3, "u1 3 4 1");
    scanner->update();
    ASSERT_EQ(scanner->shown_display(), scanner_display::close_orbit);
    close_orbit_display* view = scanner->close_orbit();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(scanner->display_window(scanner_display::close_orbit), view);
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(view->command_context(), "tab3");
    EXPECT_GT(view->GetSize().GetWidth(), 300);
    EXPECT_GT(view->GetSize().GetHeight(), 200);
    starport_display* port_view = scanner->starport();
    ASSERT_NE(port_view, nullptr);
    EXPECT_FALSE(port_view->IsShown());
    EXPECT_EQ(port_view->GetSize(), view->GetSize());
    scanner->Destroy();
}
