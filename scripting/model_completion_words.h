#pragma once
// The names the game model knows, for Tab completion before the words of recent text: the player's
// ships (the controlled one first), the crew, and the named bodies (starports). Star systems are
// known by their coordinates only, so there is no system name to offer.

#include <string>
#include <vector>

class game_model;

std::vector<std::string> model_completion_words(game_model& model);
