/*
 * Clears every cache of the model in one fixed order.
 */
#include "game/game_model.h"

void game_model::disconnect_clear() {
    bodies.clear();
    crew.clear();
    fluxes.clear();
    sectors.clear();
    ships.clear();
    starports.clear();
    mining.clear();
}
