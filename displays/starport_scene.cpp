/*
 * Builds the starport display's frame as plain data for the GL window to draw. plan_starport_frame
 * checks the controlled crew member, their starport and their room, moves the model's per-crew
 * view position one follow_room step, and plans each room near the view through plan_room.
 * plan_room takes each room's outline from room_sides and builds every wall piece with
 * make_wall_box. starport_camera_distance keeps the zoom between frames and refits it with
 * starport_fit_distance only when the crew member or the starport changes. starport_camera_at_rest
 * lets the repaint timer skip frames once the view sits exactly on the room.
 */
#include "displays/starport_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/game_model.h"

namespace {

// Each zoom step scales the distance by this factor: from 1000, one zoom in gives about 793.7 and
// one zoom out gives 1260.
constexpr double ZOOM_STEP = 1.26;
constexpr double FARTHEST_DISTANCE = 1e12;
// One over the square root of three: a hexagon with this circumradius times the room size has its
// flat top and bottom exactly a room size apart.
constexpr double HEX_RADIUS = 0.57735026;

// One edge of a room outline; slot picks which entry of the room's exits list the edge stands for.
struct side {
    int slot;
    velk_gl_vector from, to;
};

// Returns the outline of a room centred at (x, y) with size s as edges in order, each edge's to
// being the next one's from, so the from points alone form the floor polygon. Squares use exit
// slots 0, 2, 4, 6 and hexagons use 0, 1, 3, 4, 5, 7; an exit in any other slot gets no edge.
std::vector<side> room_sides(double x, double y, double s, bool hex) {
    if (!hex) {
        const double h = s / 2;
        return {{0, {x - h, y + h, 0}, {x + h, y + h, 0}},
                {2, {x + h, y + h, 0}, {x + h, y - h, 0}},
                {4, {x + h, y - h, 0}, {x - h, y - h, 0}},
                {6, {x - h, y - h, 0}, {x - h, y + h, 0}}};
    }
    // Flat-topped hexagon: corners at x ± r on the centre line, and at x ± r / 2 half a room above
    // and below it.
    const double r = HEX_RADIUS * s, h = s / 2;
    const velk_gl_vector right{x + r, y, 0}, top_right{x + r / 2, y + h, 0}, top_left{x - r / 2, y + h, 0},
        left{x - r, y, 0}, bottom_left{x - r / 2, y - h, 0}, bottom_right{x + r / 2, y - h, 0};
    return {{0, top_left, top_right},       {1, top_right, right},  {3, right, bottom_right},
            {4, bottom_right, bottom_left}, {5, bottom_left, left}, {7, left, top_left}};
}

// Linear interpolation between two floor points: fraction 0 gives from, 1 gives to, and z is
// always 0.
velk_gl_vector along(velk_gl_vector from, velk_gl_vector to, double fraction) {
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction, 0};
}

}  // namespace

double starport_zoom_in(double distance) {
    // Distances at or below 1 stay as they are, so zooming in never reaches zero.
    return distance <= 1.0 ? distance : distance / ZOOM_STEP;
}

double starport_zoom_out(double distance) {
    return std::min(FARTHEST_DISTANCE, distance * ZOOM_STEP);
}

void follow_room(crew_view_position& view, double room_x, double room_y, double room_size) {
    // c is the dead zone: an offset this small is closed in one step, so the view lands exactly on
    // the room's coordinates, which starport_camera_at_rest depends on.
    const double c = 0.15 * room_size;
    // With room size 10 (c = 1.5), an offset of 11.5 moves 10 * 0.15 + 1.5 = 3 and leaves 8.5.
    // Offsets shrink like this until they fall within 1.5, and then the last step closes them
    // fully. Each axis is stepped on its own.
    auto step = [c](double b) {
        if (b > c)
            return (b - c) * 0.15 + c;
        if (b < -c)
            return (b + c) * 0.15 - c;
        return b;
    };
    view.x += step(room_x - view.x);
    view.y += step(room_y - view.y);
}

gl_color room_floor_color(int room_type) {
    static const color_rgb colors[15] = {
        {128, 128, 128}, {255, 0, 0},    {0, 208, 255},  {72, 0, 255},   {153, 255, 48},
        {255, 102, 16},  {204, 24, 255}, {255, 168, 32}, {0, 64, 255},   {255, 64, 204},
        {132, 36, 255},  {255, 255, 0},  {0, 255, 0},    {48, 255, 212}, {0, 136, 255},
    };
    // Types outside 0..14, negative ones included, take the fallback colour.
    const color_rgb c = room_type >= 0 && room_type < 15 ? colors[room_type] : color_rgb{64, 64, 255};
    const float scale = room_type == 0 ? 0.25f : 1.0f;
    return {c.r / 255.0f * scale, c.g / 255.0f * scale, c.b / 255.0f * scale};
}

bool make_wall_box(velk_gl_vector p, velk_gl_vector q, double thickness, double height, wall_box* out) {
    const double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
    // The negated comparison makes a NaN length fail as well as zero; out is left untouched then.
    if (!(length > 0.0)) {
        if (log_level >= 1)
            log_printf("Error in set_normal(), zero distance.\n");
        return false;
    }
    // fx, fy is the unit direction from p to q; nx, ny is that direction turned a quarter to the
    // left.
    const double fx = dx / length, fy = dy / length;  // along the wall
    const double nx = -fy, ny = fx;                   // to its left
    const double ext = thickness / 4, half = thickness / 2;
    // Both ends stick out a quarter of the thickness, so two walls meeting at a room corner
    // overlap instead of leaving a notch.
    const velk_gl_vector start{p.x - fx * ext, p.y - fy * ext, 0}, end{q.x + fx * ext, q.y + fy * ext, 0};
    // Corners run start-right, end-right, end-left, start-left; each side_normals[i] below points
    // away from the side between corner i and corner i + 1.
    out->corners[0] = {start.x - nx * half, start.y - ny * half, 0};
    out->corners[1] = {end.x - nx * half, end.y - ny * half, 0};
    out->corners[2] = {end.x + nx * half, end.y + ny * half, 0};
    out->corners[3] = {start.x + nx * half, start.y + ny * half, 0};
    out->side_normals[0] = {-nx, -ny, 0};
    out->side_normals[1] = {fx, fy, 0};
    out->side_normals[2] = {nx, ny, 0};
    out->side_normals[3] = {-fx, -fy, 0};
    out->height = height;
    return true;
}

// index must be a valid room of starport, because rooms(index) is read without a check. A room
// size of zero gives zero-length edges, so make_wall_box refuses every wall.
room_plan plan_room(const qvclient_rpc::starport_data& starport, int index) {
    room_plan plan;
    plan.index = index;
    const qvclient_rpc::starport_room& room = starport.rooms(index);
    const double s = starport.room_size(), x = room.grid_x(), y = room.grid_y();
    const bool hex = starport.hex_layout() != 0;
    plan.floor_color = room_floor_color(room.room_type());
    const std::vector<side> sides = room_sides(x, y, s, hex);
    for (const side& edge : sides) plan.floor.push_back(edge.from);
    // Walls are a tenth of a room thick and half a room high.
    const double thickness = 0.1 * s, height = s / 2;
    for (const side& edge : sides) {
        // A slot past the end of the exits list counts as no exit, and no exit means a full wall.
        const int exit = edge.slot < room.exits_size() ? room.exits(edge.slot) : -1;
        wall_box box;
        if (exit < 0) {
            if (make_wall_box(edge.from, edge.to, thickness, height, &box))
                plan.walls.push_back(box);
            continue;
        }
        // Two rooms of type 0 joined by an exit open into each other with no wall at all. An exit
        // to an index outside the starport is never open and gets a doorway.
        const bool open =
            exit < starport.rooms_size() && room.room_type() == 0 && starport.rooms(exit).room_type() == 0;
        if (open)
            continue;
        // A doorway is two stubs, each covering 20 % of the edge from one corner, leaving the
        // middle 60 % open.
        if (make_wall_box(edge.from, along(edge.from, edge.to, 0.2), thickness, height, &box))
            plan.walls.push_back(box);
        if (make_wall_box(edge.to, along(edge.to, edge.from, 0.2), thickness, height, &box))
            plan.walls.push_back(box);
    }
    return plan;
}

double starport_gl_setup::near_plane(double distance) {
    // The near plane sits 1000 units short of the plan but never closer than 1: at distance 5000
    // it is 4000, and at 800 it is 1.
    return std::max(1.0, distance - 1000);
}

double starport_fit_distance(const qvclient_rpc::starport_data& starport, int room, int width, int height) {
    // The room size is taken as at least 1 so that the clamp's lower bound stays positive.
    const double s = std::max(1, starport.room_size());
    if (room < 0 || room >= starport.rooms_size())
        return STARPORT_START_DISTANCE;
    const double cx = starport.rooms(room).grid_x(), cy = starport.rooms(room).grid_y();
    // The farthest room centre from the looked-at room, measured on each axis separately.
    double reach_x = 0, reach_y = 0;
    for (const auto& other : starport.rooms()) {
        reach_x = std::max(reach_x, std::fabs(other.grid_x() - cx));
        reach_y = std::max(reach_y, std::fabs(other.grid_y() - cy));
    }
    // Half a room to the room's edge and a room's margin beyond it.
    reach_x += 1.5 * s;
    reach_y += 1.5 * s;
    const double aspect = velk_gl_camera::aspect(width, height);
    // The view must show reach_y vertically and reach_x horizontally. Dividing by the aspect turns
    // the horizontal need into a half height, and the larger of the two wins.
    const double half_height = std::max(reach_y, reach_x / aspect);
    // 22.5 degrees is half the 45-degree field of view; for a half height of 10 the distance is 10
    // / tan 22.5° ≈ 24.1.
    const double distance = half_height / std::tan(22.5 * M_PI / 180.0);
    return std::clamp(distance, 2 * s, FARTHEST_DISTANCE);
}

void starport_camera_distance::fit_new_starport(game_model& model, int width, int height) {
    const personnel_entry_base* member = model.crew.controlled_crew();
    if (!member)
        return;
    const std::string location = member->location.text();
    const qvclient_rpc::starport_data* starport = model.starports.find(location.c_str());
    // Without a crew member, or without a starport that has rooms, nothing changes, including the
    // key, so the fit happens on the first frame the starport is known.
    if (!starport || starport->rooms_size() == 0)
        return;
    const std::string key = std::to_string(member->crewmember_id) + " " + location;
    // The same crew member at the same location keeps the player's zoom.
    if (key == fitted_for_)
        return;
    fitted_for_ = key;
    distance_ = starport_fit_distance(*starport, member->room, width, height);
}

starport_frame plan_starport_frame(game_model& model, double camera_distance, int width, int height) {
    starport_frame frame;
    // The messages cut the location at 200 characters so that each one fits this buffer.
    char text[400];
    const personnel_entry_base* member = model.crew.controlled_crew();
    if (!member) {
        // Each failure returns an undrawn frame with one level-1 note; the later checks rely on
        // what the earlier ones proved.
        frame.notes.push_back({1, "Error in starport_display::repaint_dc(), no crewmember?\n"});
        return frame;
    }
    const std::string location = member->location.text();
    const qvclient_rpc::starport_data* starport = model.starports.find(location.c_str());
    if (!starport) {
        std::snprintf(text, sizeof text,
                      "Error in starport_display::repaint_dc() - no starport found for location '%.200s'.\n",
                      location.c_str());
        frame.notes.push_back({1, text});
        return frame;
    }
    if (member->room < 0 || member->room >= starport->rooms_size()) {
        std::snprintf(
            text, sizeof text,
            "Error in starport_display::repaint_dc() - personnel at bad room %d for starport '%.200s'.\n",
            member->room, location.c_str());
        frame.notes.push_back({1, text});
        return frame;
    }
    if (starport->room_size() <= 0) {
        std::snprintf(
            text, sizeof text,
            "Error in starport_display::repaint_dc() - starport '%.200s' has room size %d; not drawn.\n",
            location.c_str(), starport->room_size());
        frame.notes.push_back({1, text});
        return frame;
    }
    const qvclient_rpc::starport_room& room = starport->rooms(member->room);
    const double s = starport->room_size();
    // A new view position starts at the room itself, so the camera does not sweep in from
    // elsewhere.
    crew_view_position& view =
        model.crew.get_or_create_view_position(member->crewmember_id, room.grid_x(), room.grid_y());
    // This moves the stored view, so every call advances the camera by one step.
    follow_room(view, room.grid_x(), room.grid_y(), s);
    frame.drawn = true;
    frame.view_x = view.x;
    frame.view_y = view.y;
    frame.distance = camera_distance;
    frame.room_size = s;
    frame.hex_layout = starport->hex_layout() != 0;
    // Half the diagonal of what a 45-degree view shows at this distance, with a room's margin.
    const double aspect = velk_gl_camera::aspect(width, height);
    // camera_distance * tan 22.5° is the half height in view; the hypot scales it to half the
    // diagonal for the wider axis, and then 20 % and one room size are added.
    const double reach =
        camera_distance * std::tan(22.5 * M_PI / 180.0) * std::hypot(std::max(1.0, aspect), 1.0) * 1.2 + s;
    for (int i = 0; i < starport->rooms_size(); i++) {
        const qvclient_rpc::starport_room& other = starport->rooms(i);
        // Rooms are culled by their centres against a square of side 2 * reach around the view,
        // and each culled room is counted.
        if (std::fabs(other.grid_x() - view.x) > reach || std::fabs(other.grid_y() - view.y) > reach) {
            frame.rooms_left_out++;
            continue;
        }
        frame.rooms.push_back(plan_room(*starport, i));
    }
    const double arm = s / 4, x = view.x, y = view.y;
    // The plus sits at the height of the wall tops and the X halfway down. diagonal is s / 4 times
    // about one over the square root of two, so each X arm is s / 4 long like the plus arms.
    const double white_z = s / 2, black_z = s / 4, diagonal = 0.7071 * s / 4;
    frame.white_marker = {
        {x - arm, y, white_z}, {x + arm, y, white_z}, {x, y - arm, white_z}, {x, y + arm, white_z}};
    frame.black_marker = {{x - diagonal, y - diagonal, black_z},
                          {x + diagonal, y + diagonal, black_z},
                          {x - diagonal, y + diagonal, black_z},
                          {x + diagonal, y - diagonal, black_z}};
    return frame;
}

bool starport_camera_at_rest(game_model& model, double camera_distance, int width, int height,
                             starport_frame_inputs* out) {
    const personnel_entry_base* member = model.crew.controlled_crew();
    if (!member)
        return false;
    const qvclient_rpc::starport_data* starport = model.starports.find(member->location);
    if (!starport || member->room < 0 || member->room >= starport->rooms_size())
        return false;
    const crew_view_position* view = model.crew.view_position(member->crewmember_id);
    const qvclient_rpc::starport_room& room = starport->rooms(member->room);
    // Exact equality holds only after follow_room's last step has snapped the view onto the room.
    if (!view || view->x != double(room.grid_x()) || view->y != double(room.grid_y()))
        return false;
    *out = {member->crewmember_id, starport, starport->rooms_size(),
            member->room,          view->x,  view->y,
            camera_distance,       width,    height};
    return true;
}
