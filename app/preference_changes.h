// "Use Default Preferences" tells the player what it changed: the settings of the Preferences and
// Themes menus (and the sizes the keys change) that differ between two character configurations,
// named as the menus name them.
#pragma once

#include <string>
#include <vector>

#include "config/character_config.h"

// One line per changed setting, "Tabbed Channel Window: on -> off"; empty when nothing differs.
std::vector<std::string> preference_changes(const character_config& before, const character_config& after);

// The notice for the main text: the changes, or that everything was at its default already.
std::string preference_changes_notice(const std::vector<std::string>& changes);
