// The starport display's arithmetic without OpenGL: camera follow and zoom, room floors, walls and
// doorways, the crew marker, and frames planned from a model.
#include "displays/starport_scene.h"

#include <cmath>

#include "tests/displays/scene_test_support.h"

namespace {

class starport_test : public scene_fixture {
  protected:
    // Rooms given as (type, x, y) with exits per slot.
    struct room_spec {
        int type, x, y;
        std::vector<int> exits;
    };
    qvclient_rpc::starport_data port_of(const std::vector<room_spec>& rooms, int size = 100,
                                        bool hex = false) {
        qvclient_rpc::starport_data message;
        message.set_starport_location("u1 3 4 1");
        message.set_printable_name("Port Nadir");
        message.set_room_size(size);
        message.set_hex_layout(hex ? 1 : 0);
        for (const room_spec& r : rooms) {
            auto* room = message.add_rooms();
            room->set_room_type(r.type);
            room->set_grid_x(r.x);
            room->set_grid_y(r.y);
            for (int e : r.exits) room->add_exits(e);
        }
        return message;
    }
    void crew_in(int room, const char* where = "u1 3 4 1") {
        crew_.Clear();
        auto& member = add_crew(3, 7, 0);
        member.set_starport_location(where);
        member.set_room(room);
        member.set_is_controlled(1);
        send_crew();
    }
};

}  // namespace

TEST_F(starport_test, camera_follow_takes_small_steps_at_once_and_closes_big_ones_slowly) {
    const struct {
        double view, room, after;
    } cases[] = {
        {0, 10, 10},                       // within 0.15 x 100
        {0, 15, 15},                       // at the edge
        {0, 100, (100 - 15) * 0.15 + 15},  // beyond: 15 % of the rest
        {0, -100, (-100 + 15) * 0.15 - 15},
        {50, 50, 50},
    };
    for (const auto& c : cases) {
        crew_view_position view{c.view, -c.view};
        follow_room(view, c.room, -c.room, 100);
        EXPECT_DOUBLE_EQ(view.x, c.after) << c.room;
        EXPECT_DOUBLE_EQ(view.y, -c.after) << c.room;
    }
    crew_view_position view{0, 0};
    for (int i = 0; i < 60; i++) follow_room(view, 1000, 0, 100);
    EXPECT_NEAR(view.x, 1000, 0.5);  // converges on the room
}

TEST_F(starport_test, zoom_limits) {
    const struct {
        double before, in, out;
    } cases[] = {
        {1000, 1000 / 1.26, 1260},
        {1.2, 1.2 / 1.26, 1.2 * 1.26},
        {1.0, 1.0, 1.26},  // at 1 or less zoom in changes nothing
        {0.5, 0.5, 0.5 * 1.26},
        {1e12, 1e12 / 1.26, 1e12},  // zoom out stops where the number would run away
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(starport_zoom_in(c.before), c.in) << c.before;
        EXPECT_DOUBLE_EQ(starport_zoom_out(c.before), c.out) << c.before;
    }
}

TEST_F(starport_test, floor_colours_by_room_type) {
    const struct {
        int type;
        float r, g, b;
    } cases[] = {
        {0, 32 / 255.0f, 32 / 255.0f, 32 / 255.0f},  // empty rooms at a quarter
        {1, 1, 0, 0},
        {11, 1, 1, 0},
        {14, 0, 136 / 255.0f, 1},
        {15, 64 / 255.0f, 64 / 255.0f, 1},
        {-3, 64 / 255.0f, 64 / 255.0f, 1},
    };
    for (const auto& c : cases) {
        const gl_color color = room_floor_color(c.type);
        EXPECT_FLOAT_EQ(color.r, c.r) << c.type;
        EXPECT_FLOAT_EQ(color.g, c.g) << c.type;
        EXPECT_FLOAT_EQ(color.b, c.b) << c.type;
    }
}

TEST_F(starport_test, walls_doorways_and_open_sides) {
    const int none = -1;
    // Room 0 (empty) joins room 1 (empty) to the east and room 2 (a shop) to the north; room 3 lies
    // west behind an exit that names no room; room 0 has only four exit slots.
    qvclient_rpc::starport_data port = port_of({
        {0, 0, 0, {2, none, 1, none, none, none, 9}},
        {0, 100, 0, {none, none, none, none, none, none, 0, none}},
        {2, 0, 100, {none, none, none, none, 0, none, none, none}},
        {0, 0, -100, {0, none, none, none}},
    });
    room_plan room = plan_room(port, 0);
    ASSERT_EQ(room.floor.size(), 4u);
    EXPECT_DOUBLE_EQ(room.floor[0].x, -50);
    EXPECT_DOUBLE_EQ(room.floor[0].y, 50);
    // North: a doorway of two pieces (shop); east: open; south: wall; west: doorway (exit 9 names no room).
    ASSERT_EQ(room.walls.size(), 5u);
    const wall_box& first = room.walls[0];  // north, from the top-left corner along 20 units
    EXPECT_DOUBLE_EQ(first.height, 50);
    EXPECT_NEAR(first.corners[0].x, -50 - 2.5, 1e-9);  // extended by a quarter of the thickness (10)
    EXPECT_NEAR(first.corners[1].x, -30 + 2.5, 1e-9);
    EXPECT_NEAR(first.corners[0].y, 50 - 5, 1e-9);
    EXPECT_NEAR(first.corners[2].y, 50 + 5, 1e-9);
    EXPECT_NEAR(room.walls[1].corners[0].x, 50 + 2.5, 1e-9);   // the second piece from the other corner
    EXPECT_NEAR(room.walls[2].corners[1].x, -50 - 2.5, 1e-9);  // south wall the whole side, right to left
    EXPECT_NEAR(room.walls[2].corners[0].x, 50 + 2.5, 1e-9);
    // Room 3's slots past its four exits count as walls; its north exit to room 0 is open (both empty).
    EXPECT_EQ(plan_room(port, 3).walls.size(), 3u);
    // The shop's south side faces the empty room: a doorway.
    EXPECT_EQ(plan_room(port, 2).walls.size(), 3u + 2u);

    // Outward normals of a wall box.
    wall_box box;
    ASSERT_TRUE(make_wall_box({0, 0, 0}, {10, 0, 0}, 2, 5, &box));
    EXPECT_DOUBLE_EQ(box.side_normals[0].y, -1);
    EXPECT_DOUBLE_EQ(box.side_normals[1].x, 1);
    EXPECT_DOUBLE_EQ(box.side_normals[2].y, 1);
    EXPECT_DOUBLE_EQ(box.side_normals[3].x, -1);
    log_capture log;
    EXPECT_FALSE(make_wall_box({3, 3, 0}, {3, 3, 0}, 2, 5, &box));
    EXPECT_NE(log.text().find("Error in set_normal(), zero distance.\n"), std::string::npos);
}

TEST_F(starport_test, hexagon_sides_use_their_six_slots) {
    const int none = -1;
    qvclient_rpc::starport_data port = port_of({{5, 0, 0, {1, none, 1, none, none, none, none, none}},
                                                {5, 0, 100, {none, none, none, none, 0, none, none, none}}},
                                               100, true);
    room_plan room = plan_room(port, 0);
    ASSERT_EQ(room.floor.size(), 6u);
    const double r = 0.57735026 * 100;
    EXPECT_NEAR(room.floor[0].x, -r / 2, 1e-9);  // top edge from top-left
    EXPECT_NEAR(room.floor[0].y, 50, 1e-9);
    // Slot 0 (top) is a doorway, slot 2 is not a hexagon side: five walls and two doorway pieces.
    EXPECT_EQ(room.walls.size(), 5u + 2u);
}

TEST_F(starport_test, frames_without_crew_starport_or_a_valid_room_stay_black) {
    starport_frame frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_FALSE(frame.drawn);
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].text, "Error in starport_display::repaint_dc(), no crewmember?\n");
    crew_in(0);
    frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_EQ(frame.notes[0].text,
              "Error in starport_display::repaint_dc() - no starport found for location 'u1 3 4 1'.\n");
    model.starports.apply_starport_data(port_of({}));
    frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_EQ(frame.notes[0].text,
              "Error in starport_display::repaint_dc() - personnel at bad room 0 for starport 'u1 3 4 1'.\n");
    model.starports.apply_starport_data(port_of({{1, 0, 0, {}}}));
    crew_in(4);
    frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_EQ(frame.notes[0].text,
              "Error in starport_display::repaint_dc() - personnel at bad room 4 for starport 'u1 3 4 1'.\n");
    crew_in(-1);
    EXPECT_FALSE(plan_starport_frame(model, 1000, 600, 600).drawn);
    crew_in(0);
    model.starports.apply_starport_data(port_of({{1, 0, 0, {}}}, 0));
    frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_FALSE(frame.drawn);
    EXPECT_NE(frame.notes[0].text.find("room size 0"), std::string::npos);
}

TEST_F(starport_test, the_camera_starts_at_the_room_and_follows_a_move) {
    const int none = -1;
    model.starports.apply_starport_data(port_of({{1, 200, 300, {none, none, 1}}, {2, 1200, 300, {}}}));
    crew_in(0);
    starport_frame frame = plan_starport_frame(model, 1000, 600, 600);
    ASSERT_TRUE(frame.drawn);
    EXPECT_DOUBLE_EQ(frame.view_x, 200);
    EXPECT_DOUBLE_EQ(frame.view_y, 300);
    ASSERT_EQ(frame.white_marker.size(), 4u);
    EXPECT_DOUBLE_EQ(frame.white_marker[0].x, 200 - 25);
    EXPECT_DOUBLE_EQ(frame.white_marker[0].z, 50);
    EXPECT_NEAR(frame.black_marker[1].x, 200 + 0.7071 * 25, 1e-9);
    EXPECT_DOUBLE_EQ(frame.black_marker[1].z, 25);
    crew_in(1);
    frame = plan_starport_frame(model, 1000, 600, 600);
    EXPECT_DOUBLE_EQ(frame.view_x, 200 + (1000 - 15) * 0.15 + 15);
    // Leaving a ship forgets the camera position; the next frame starts at the room.
    crew_.Clear();
    auto& aboard = add_crew(3, 7, 7);
    aboard.set_is_controlled(1);
    model.crew.apply_crew_pos(aboard);
    auto& off = add_crew(3, 7, 0);
    off.set_starport_location("u1 3 4 1");
    off.set_room(1);
    model.crew.apply_crew_pos(off);
    EXPECT_DOUBLE_EQ(plan_starport_frame(model, 1000, 600, 600).view_x, 1200);
}

TEST_F(starport_test, ten_thousand_rooms_plan_only_those_in_view) {
    std::vector<room_spec> rooms;
    for (int i = 0; i < 10000; i++) rooms.push_back({i % 15, (i % 100) * 100, (i / 100) * 100, {}});
    model.starports.apply_starport_data(port_of(rooms));
    crew_in(5050);
    starport_frame frame = plan_starport_frame(model, 1000, 600, 600);
    ASSERT_TRUE(frame.drawn);
    EXPECT_EQ(int(frame.rooms.size()) + frame.rooms_left_out, 10000);
    EXPECT_LT(frame.rooms.size(), 400u);
    // Every room whose centre is within the view's half width is planned.
    const double half = 1000 * std::tan(22.5 * M_PI / 180.0);
    int visible = 0;
    for (const room_spec& r : rooms)
        visible += std::fabs(r.x - frame.view_x) <= half && std::fabs(r.y - frame.view_y) <= half;
    int planned_visible = 0;
    for (const room_plan& plan : frame.rooms) {
        const room_spec& r = rooms[size_t(plan.index)];
        planned_visible += std::fabs(r.x - frame.view_x) <= half && std::fabs(r.y - frame.view_y) <= half;
    }
    EXPECT_EQ(planned_visible, visible);
}

TEST_F(starport_test, the_camera_is_at_rest_only_once_it_reaches_the_room) {
    const int none = -1;
    model.starports.apply_starport_data(port_of({{1, 0, 0, {none, none, 1}}, {2, 1000, 0, {}}}));
    crew_in(0);
    starport_frame_inputs inputs;
    EXPECT_FALSE(starport_camera_at_rest(model, 1000, 600, 600, &inputs));  // no camera position yet
    plan_starport_frame(model, 1000, 600, 600);
    ASSERT_TRUE(starport_camera_at_rest(model, 1000, 600, 600, &inputs));
    starport_frame_inputs again;
    ASSERT_TRUE(starport_camera_at_rest(model, 1000, 600, 600, &again));
    EXPECT_EQ(inputs, again);
    ASSERT_TRUE(starport_camera_at_rest(model, 1000 / 1.26, 600, 600, &again));
    EXPECT_FALSE(inputs == again);  // zoomed
    crew_in(1);
    int frames = 0;
    while (!starport_camera_at_rest(model, 1000, 600, 600, &inputs) && frames < 200) {
        plan_starport_frame(model, 1000, 600, 600);
        frames++;
    }
    EXPECT_GT(frames, 10);   // the walk to the next room takes a while
    EXPECT_LT(frames, 200);  // and ends exactly at the room
    EXPECT_DOUBLE_EQ(inputs.view_x, 1000);
}

// The fixed figures of a frame: 45-degree view, 1.5-pixel lines, three lights of 0.8 white high above
// the plan, ambient 0.1, and the crew marker lit like the walls.
TEST(starport_gl_setup_test, the_frame_figures) {
    const starport_gl_setup setup;
    EXPECT_EQ(setup.fov_degrees, 45);
    EXPECT_EQ(setup.line_width, 1.5f);
    for (int i = 0; i < 3; i++) EXPECT_EQ(setup.ambient[i], 0.1f);
    EXPECT_EQ(setup.ambient[3], 1.0f);
    const float positions[3][4] = {
        {1000000, 2000000, 1000000, 1}, {2000000, -1000000, 1000000, 1}, {-1000000, 0, 1000000, 1}};
    for (int light = 0; light < 3; light++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(setup.light_positions[light][k], positions[light][k]) << light;
    for (int k = 0; k < 3; k++) EXPECT_EQ(setup.light_diffuse[k], 0.8f);
    EXPECT_EQ(setup.light_diffuse[3], 1.0f);
    EXPECT_TRUE(setup.marker_lit);
    const struct {
        double distance, near_plane, far_plane;
    } clips[] = {{1000, 1, 2000}, {1500, 500, 3000}, {400, 1, 800}, {1.5, 1, 3}};
    for (const auto& c : clips) {
        EXPECT_EQ(starport_gl_setup::near_plane(c.distance), c.near_plane) << c.distance;
        EXPECT_EQ(starport_gl_setup::far_plane(c.distance), c.far_plane) << c.distance;
    }
}

// The camera starts where the whole port fits the view around the crew member's room: a port of
// seven rooms of 10 units in a row, seen from its first room in a 630 x 500 view, reaches 60 units to
// the side (plus 15 to the edge and margin): 75 / (630 / 500) / tan(22.5 degrees) = 143.7.
TEST_F(starport_test, the_camera_starts_where_the_whole_port_fits) {
    std::vector<room_spec> rooms;
    for (int i = 0; i < 7; i++) rooms.push_back({1, 10 * i, 0, {}});
    const qvclient_rpc::starport_data port = port_of(rooms, 10);
    const double expected = 75.0 / (630.0 / 500.0) / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(starport_fit_distance(port, 0, 630, 500), expected, 1e-9);
    // The port then spans most of the view: 75 units each side of the first room at that distance.
    const double pixels_per_unit = 250.0 / (expected * std::tan(22.5 * M_PI / 180.0));
    EXPECT_GT(60 * pixels_per_unit, 630 / 2 * 0.7);
    // A single room: never closer than two rooms.
    EXPECT_DOUBLE_EQ(starport_fit_distance(port_of({{1, 0, 0, {}}}, 10), 0, 630, 500),
                     std::max(20.0, 15.0 / std::tan(22.5 * M_PI / 180.0)));

    model.starports.apply_starport_data(port);
    crew_in(0);
    starport_camera_distance camera;
    EXPECT_EQ(camera.distance(), STARPORT_START_DISTANCE);
    camera.fit_new_starport(model, 630, 500);
    EXPECT_NEAR(camera.distance(), expected, 1e-9);
    camera.zoom_out();  // the player's zoom stays while the crew member stays on the port
    camera.fit_new_starport(model, 630, 500);
    EXPECT_NEAR(camera.distance(), expected * 1.26, 1e-9);
}
