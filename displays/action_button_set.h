#pragma once
// The action buttons for the controlled ship's situation: labels, the game command each sends, whether
// the command carries the tab's id (so its output comes back to the tab), and the offset of each
// button below the top of the column.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class game_model;

struct planned_action_button {
    std::string label;
    std::string command;
    bool with_tab_id = false;
    bool is_mode_toggle = false;  // switches the tab's in-system list between navigation and scanners
    int offset = 0;
};

struct action_button_plan {
    bool leave_as_is = false;  // neither a ship nor a disembarked crew member: keep the old buttons
    std::vector<planned_action_button> buttons;  // by index from 0
};

constexpr int ACTION_BUTTON_WIDTH = 120;
constexpr int ACTION_BUTTON_HEIGHT = 16;

action_button_plan plan_action_buttons(const game_model& model, bool use_scanners);

// Every label an action button can carry ("goto orbit %d" and "scan %d" with the widest numbers a
// system can have).
const std::vector<std::string>& action_button_labels();
// The width of the action column: ACTION_BUTTON_WIDTH, or wider when a label in the button font
// (`label_width` measures it) would not fit whole (a button shows at most its width less two
// pixels of label). One width for every label, so the column does not jump as the buttons change.
int action_column_width(const std::function<int(std::string_view)>& label_width);
