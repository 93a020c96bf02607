// The client's game requests: star map sectors, planet surfaces, mining blocks, courses and control.
// Requests for things that do not exist get no answer, only a log line.
#include "server/game_hub.h"
#include "server/game_session.h"
#include "server/server_log.h"
#include "server/session_output.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <algorithm>

namespace {
// Caps how many sectors or mining blocks a single request is answered for.
constexpr int most_per_request = 256;

// Compares endpoints in order, so a link with its two ends swapped counts as a different link.
bool same_flux(const flux_link& a, const flux_link& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.z1 == b.z1 && a.x2 == b.x2 && a.y2 == b.y2 && a.z2 == b.z2;
}
}  // namespace

void game_session::on_int_scan_req(const qvclient_rpc::interstellar_scanner_data& request) {
    // If hold_while_waiting takes the call, a copy of the request is kept in the lambda to be run
    // through this handler again, and nothing more is done now.
    if (hold_while_waiting([this, request] { on_int_scan_req(request); }))
        return;
    if (!is_playing())
        return server_log_event("%s int_scan_req before login; ignored", peer_.c_str());
    const universe_map& map = hub_.world().map();
    qvclient_rpc::interstellar_scanner_data answer;
    std::vector<flux_link> fluxes;
    int count = 0, unknown = 0;
    map_cell first_unknown;
    for (const auto& sector : request.sectors()) {
        // The first 256 sectors are answered. The 257th is logged once, and it and the rest are
        // dropped.
        if (++count > most_per_request) {
            server_log_event("%s int_scan_req with more than %d sectors; rest ignored", peer_.c_str(),
                             most_per_request);
            break;
        }
        std::vector<uint32_t> cells;
        // A sector the map cannot give cells for is counted, not answered. Only the first one is
        // kept for the summary log line.
        if (!map.sector_cells(sector.z(), sector.x(), sector.y(), &cells)) {
            // A client's view reaches past the map's edge at every small scale: one line per request.
            if (unknown++ == 0)
                first_unknown = {sector.z(), sector.x(), sector.y()};
            continue;
        }
        auto* out = answer.add_sectors();
        out->set_z(sector.z());
        out->set_x(sector.x());
        out->set_y(sector.y());
        for (uint32_t word : cells) out->add_cells(word);
        // Flux links are collected across all answered sectors with a linear duplicate check, so a
        // link touching several requested sectors is sent once.
        for (const flux_link& link : map.fluxes_touching_sector(sector.z(), sector.x(), sector.y()))
            if (std::none_of(fluxes.begin(), fluxes.end(),
                             [&](const flux_link& f) { return same_flux(f, link); }))
                fluxes.push_back(link);
    }
    if (unknown > 0)
        server_log_event("%s asked for %d unknown sectors, the first %d %d %d", peer_.c_str(), unknown,
                         first_unknown.x, first_unknown.y, first_unknown.universe);
    // When no requested sector was known, nothing is sent, not even an empty packet, and flux data
    // is sent only after sector data.
    if (answer.sectors_size() == 0)
        return;
    output_.send_game_packet(server_packet::int_scan_data, answer);
    if (fluxes.empty())
        return;
    qvclient_rpc::interstellar_flux_data flux_answer;
    for (const flux_link& link : fluxes) {
        auto* out = flux_answer.add_fluxes();
        out->set_x1(link.x1);
        out->set_y1(link.y1);
        out->set_z1(link.z1);
        out->set_x2(link.x2);
        out->set_y2(link.y2);
        out->set_z2(link.z2);
    }
    output_.send_game_packet(server_packet::flux_data, flux_answer);
}

void game_session::on_surface_req(const qvclient_rpc::body_data_request& request) {
    if (hold_while_waiting([this, request] { on_surface_req(request); }))
        return;
    if (!is_playing())
        return server_log_event("%s surface_req before login; ignored", peer_.c_str());
    const system_body* body = nullptr;
    // system_of reports the body through the pointer; a null pointer left after the call means the
    // locator names no known body.
    hub_.world().system_of(request.body_locator_string(), &body);
    if (!body)
        return server_log_event("%s asked for the surface of unknown body '%.40s'", peer_.c_str(),
                                request.body_locator_string().c_str());
    qvclient_rpc::planet_surface_data answer;
    fill_surface_message(hub_.world().seed(), hub_.world().template_mesh(), *body, &answer);
    output_.send_game_packet(server_packet::planet_surface_data, answer);
}

void game_session::on_msurf_req(const qvclient_rpc::mining_surface_request& request) {
    if (hold_while_waiting([this, request] { on_msurf_req(request); }))
        return;
    if (!is_playing())
        return server_log_event("%s msurf_req before login; ignored", peer_.c_str());
    qvclient_rpc::mining_surface_data answer;
    int count = 0, unknown = 0;
    for (const auto& block : request.blocks()) {
        // Blocks past the 256th are dropped without a log line, unlike sectors.
        if (++count > most_per_request)
            break;
        const mining_claim* claim = hub_.world().claim(block.claim_vnum());
        qvclient_rpc::mining_surface_block_data data;
        // A block is counted as unknown either when its claim is missing or when the claim cannot
        // fill it.
        if (!claim || !claim->fill_block(block.x(), block.y(), block.z(), &data)) {
            ++unknown;
            continue;
        }
        *answer.add_blocks() = std::move(data);
    }
    if (unknown > 0)
        server_log_event("%s asked for %d unknown mining blocks", peer_.c_str(), unknown);
    if (answer.blocks_size() > 0)
        output_.send_game_packet(server_packet::mblock_data, answer);
}

void game_session::on_set_interstellar_course(const qvclient_rpc::ship_data& request) {
    if (hold_while_waiting([this, request] { on_set_interstellar_course(request); }))
        return;
    if (!is_playing())
        return;
    ship_state* ship = company_.ship(request.ship_id());
    if (!ship || ship->location_type != ship_location::interstellar)
        return server_log_event("%s set_interstellar_course for ship %d that cannot take it", peer_.c_str(),
                                request.ship_id());
    // Cleared before the travel code says anything, so the text this request produces is not
    // treated as a tab reply.
    reply_to_tab_ = false;
    start_interstellar_travel(*ship, request.interstellar_x(), request.interstellar_y());
    flush_reply();
}

void game_session::on_set_insystem_course(const qvclient_rpc::ship_data& request) {
    if (hold_while_waiting([this, request] { on_set_insystem_course(request); }))
        return;
    if (!is_playing())
        return;
    ship_state* ship = company_.ship(request.ship_id());
    const system_body* centre = nullptr;
    // Each lookup is skipped when the one before it failed, so a missing ship or system leaves
    // target null and the request is refused.
    const star_system* system = ship ? system_of_ship(*ship, &centre) : nullptr;
    const system_body* target = system ? system->find(request.system_center_locator()) : nullptr;
    // Only ships travelling in-system or in close orbit may take an in-system course, and the
    // target must be in the ship's own system.
    if (!ship || !target ||
        (ship->location_type != ship_location::insystem && ship->location_type != ship_location::close_orbit))
        return server_log_event("%s set_insystem_course to '%.40s' for ship %d refused", peer_.c_str(),
                                request.system_center_locator().c_str(), request.ship_id());
    reply_to_tab_ = false;
    start_body_travel(*ship, *target);
    flush_reply();
}

void game_session::on_control_change(const qvclient_rpc::control_context_data& request) {
    if (hold_while_waiting([this, request] { on_control_change(request); }))
        return;
    if (!is_playing())
        return;
    reply_to_tab_ = false;
    // A nonzero ship index takes priority over the crew index; when both are zero nothing changes
    // and only the control state is sent again.
    if (request.ship_index() != 0) {
        ship_state* ship = company_.ship(request.ship_index());
        if (!ship)
            server_log_event("%s control_change to unknown ship %d", peer_.c_str(), request.ship_index());
        else if (!company_.first_crew_aboard(ship->id))
            say("Nobody is aboard " + ship->name + " to take the helm.\n");
        else {
            // Taking a ship clears the controlled crew member, and taking a crew member clears the
            // ship, so at most one of the two is set after this.
            company_.controlled_ship = ship->id;
            company_.controlled_crew = 0;
            say("You take command of " + ship->name + ".\n");
            send_system_for(*ship);
        }
    } else if (request.crew_index() != 0) {
        crew_state* member = company_.crew_member(request.crew_index());
        if (!member)
            server_log_event("%s control_change to unknown crew member %d", peer_.c_str(),
                             request.crew_index());
        else if (member->aboard_ship != 0)
            say(member->display_name() + " is aboard a ship; take command of the ship instead.\n");
        else {
            company_.controlled_crew = member->id;
            company_.controlled_ship = 0;
            say("You are now " + member->display_name() + ".\n");
            send_starport(member->starport);
        }
    }
    // Sent even after a refusal or an unknown index, so the client gets the current control state
    // back.
    send_control();
    flush_reply();
}
