/*
 * Builds the list of action buttons for the controlled ship's situation, each with a label, a
 * command, a with_tab flag, a flag set only on the mode toggle buttons, and a vertical offset.
 * plan_action_buttons picks a layout from the ship's location_type, and the close-orbit and
 * in-system layouts are built by helpers that look up starports and bodies in the model.
 * action_button_labels lists labels the plans can produce, and action_column_width measures them
 * to size the button column.
 */
#include "displays/action_button_set.h"

#include <algorithm>

#include "game/game_model.h"

namespace {

// Buttons added this way always have the fourth flag false; only the mode toggles in
// plan_in_system set it.
void add(action_button_plan& plan, const char* label, const char* command, bool with_tab, int offset) {
    plan.buttons.push_back({label, command, with_tab, false, offset});
}

void plan_close_orbit(action_button_plan& plan, const game_model& model, const DisplayShip& ship) {
    int shift = 0;
    // A starport found under the ship's system_center_locator puts "starport dock" at offset 0 and
    // shifts the other buttons down by 32; e.g. "leave orbit" moves from 64 to 96.
    if (model.starports.find(ship.system_center_locator.c_str())) {
        add(plan, "starport dock", "dock", false, 0);
        shift = 32;
    }
    add(plan, "general scan", "scan", true, shift + 0);
    add(plan, "mining scan", "scan mining", true, shift + 16);
    add(plan, "show mining claim", "claim show", true, shift + 32);
    add(plan, "leave orbit", "course leave", false, shift + 64);
}

void plan_in_system(action_button_plan& plan, const game_model& model, const DisplayShip& ship,
                    bool use_scanners) {
    add(plan, "stop", "stop", false, 0);
    add(plan, "leave system", "course leave", false, 16);
    add(plan, "system scan", "scan", true, 48);
    // The toggle names the other mode: scanner mode offers navigation, and navigation mode offers
    // scanners.
    if (use_scanners)
        plan.buttons.push_back({"[ use navigation ]", "gotomode", false, true, 80});
    else
        plan.buttons.push_back({"[ use scanners ]", "scanmode", false, true, 80});
    const Body* center =
        ship.system_center_locator.empty() ? nullptr : model.bodies.find(ship.system_center_locator.c_str());
    // Without a center body only the four fixed buttons above are shown.
    if (!center)
        return;
    if (use_scanners)
        add(plan, "scan center", "scan 0", true, 96);
    else
        add(plan, "goto center", "course 0", false, 96);
    int n = 1;
    // Children are numbered from 1 in sibling order; e.g. the third child sits at 112 + 2 *
    // ACTION_BUTTON_HEIGHT with the command "scan 3" or "course 3".
    for (const Body* child = center->first_child; child; child = child->next_sibling, n++) {
        const std::string number = std::to_string(n);
        const int offset = 112 + (n - 1) * ACTION_BUTTON_HEIGHT;
        if (use_scanners)
            plan.buttons.push_back({"scan " + number, "scan " + number, true, false, offset});
        else
            plan.buttons.push_back({"goto orbit " + number, "course " + number, false, false, offset});
    }
}

}  // namespace

action_button_plan plan_action_buttons(const game_model& model, bool use_scanners) {
    action_button_plan plan;
    const DisplayShip* ship = model.ships.controlled_ship();
    // With no controlled ship, a controlled crew member whose aboard_ship_id is 0 gets a single
    // "return"; a null crew or any other id sets leave_as_is and adds no buttons.
    if (!ship) {
        const personnel_entry_base* crew = model.crew.controlled_crew();
        if (crew && crew->aboard_ship_id == 0)
            add(plan, "return", "return", false, 0);
        else
            plan.leave_as_is = true;
        return plan;
    }
    switch (ship->location_type) {
        case SHIP_CLOSE_ORBIT:
            plan_close_orbit(plan, model, *ship);
            break;
        case SHIP_DOCKED:
            add(plan, "disembark", "disembark", false, 0);
            add(plan, "undock", "undock", false, 32);
            break;
        case SHIP_LANDED:
            add(plan, "deploy spider", "deploy", false, 0);
            add(plan, "general scan", "scan", true, 32);
            add(plan, "mining scan", "scan mining", true, 48);
            add(plan, "show mining claim", "claim show", true, 64);
            add(plan, "launch", "launch", false, 96);
            break;
        case SHIP_MINING:
            add(plan, "return", "return", false, 0);
            break;
        case SHIP_INSYSTEM:
            plan_in_system(plan, model, *ship, use_scanners);
            break;
        // Other location types return the plan with no buttons.
        default:
            break;
    }
    return plan;
}

const std::vector<std::string>& action_button_labels() {
    // action_column_width only takes the maximum over this list, so the order does not affect the
    // result.
    static const std::vector<std::string> labels = {"starport dock",
                                                    "general scan",
                                                    "mining scan",
                                                    "show mining claim",
                                                    "leave orbit",
                                                    "disembark",
                                                    "undock",
                                                    "deploy spider",
                                                    "launch",
                                                    "return",
                                                    "stop",
                                                    "leave system",
                                                    "system scan",
                                                    "[ use navigation ]",
                                                    "[ use scanners ]",
                                                    "scan center",
                                                    "goto center",
                                                    "scan 9999",
                                                    "goto orbit 9999"};
    return labels;
}

int action_column_width(const std::function<int(std::string_view)>& label_width) {
    // ACTION_BUTTON_WIDTH is the floor, and without a measuring function it is the result.
    int width = ACTION_BUTTON_WIDTH;
    if (!label_width)
        return width;
    // Two pixels the button keeps from its label, and two on each side so the label does not touch
    // the bevel.
    for (const std::string& label : action_button_labels()) width = std::max(width, label_width(label) + 6);
    // e.g. if the widest label measures 120 pixels, the width is the larger of ACTION_BUTTON_WIDTH
    // and 126.
    return width;
}
