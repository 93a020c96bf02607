#pragma once
// Everything the game server has told the client about ships, crew, star systems, the star map,
// mining claims and starports. The main window's core owns one; qvtalk and the tests make their own.

#include "game/body_cache.h"
#include "game/crew_roster.h"
#include "game/flux_cache.h"
#include "game/mining_surface_cache.h"
#include "game/sector_cache.h"
#include "game/ship_cache.h"
#include "game/starport_cache.h"

class game_server_port;

class game_model {
  public:
    explicit game_model(game_server_port* port) : bodies(port), sectors(port), mining(port) {}
    game_model(const game_model&) = delete;
    game_model& operator=(const game_model&) = delete;

    // On losing the connection: bodies (and the surface requests), crew, fluxes, star map sectors,
    // ships, starports, mining claims, in this order. The globe template stays.
    void disconnect_clear();

    universe_body_cache bodies;
    crew_roster crew;
    flux_cache fluxes;
    sector_cache sectors;
    ship_cache ships;
    starport_cache starports;
    mining_surface_caches mining;
};
