#include "scripting/model_completion_words.h"

#include <algorithm>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "game/game_model.h"

std::vector<std::string> model_completion_words(game_model& model) {
    std::vector<std::string> words;
    // A ship the game sent without a name has the model's "(unchristened ship)": no name to type.
    auto add = [&words](const std::string& name) {
        if (!name.empty() && name[0] != '(' && std::find(words.begin(), words.end(), name) == words.end())
            words.push_back(name);
    };
    if (const DisplayShip* controlled = model.ships.controlled_ship())
        add(controlled->name);
    model.ships.for_each([&](DisplayShip* ship) { add(ship->name); });
    model.crew.for_each([&](personnel_entry_base* member) { add(member->display_name); });
    model.starports.for_each(
        [&](const qvclient_rpc::starport_data& starport) { add(starport.printable_name()); });
    return words;
}
