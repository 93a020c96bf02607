/*
 * Builds the game side of the main window: a tab whose scanner window, command output and action
 * buttons are placed from a scanner_tab_state, and a second tab holding a free-view star map. The
 * state owns the layout and the button entries. place() copies its rectangles onto the wx windows,
 * and mirror_buttons() keeps one wx button per non-null entry, creating, relabelling, moving and
 * destroying buttons as entries appear or vanish. A click travels from the button, by its index,
 * back into the state, and the tab also serves as a keyboard region over the buttons now shown.
 */
#include "displays/wx/main_tabbed_display.h"

#include "displays/star_map_view.h"
#include "displays/wx/game_displays.h"
#include "displays/wx/star_map_display.h"
#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_font.h"

// Starts blank and disabled; mirror_buttons gives it the label, enabled flag and rectangle of the
// state's entry at index.
action_button::action_button(wxWindow* parent, main_scanner_window_tab* owner, size_t index)
    : newbie_flashable_button(parent, wxID_ANY), owner_(owner), index_(index) {
    set_label("");
    set_enabled(false);
}

// Reports the press by index, not label, so the state decides what the button at that place does.
void action_button::send_command() {
    owner_->action_button_clicked(index_);
}

main_scanner_window_tab::main_scanner_window_tab(velk_tabbed_window* owner, const std::string& title,
                                                 game_model& model, game_server_port* port,
                                                 std::function<void()> focus_back)
    : velk_tabbed_window_single_panel(owner, title), state_(model, port) {
    wxWindow* parent = owner->panel_parent();
    scanner_ = new main_scanner_window(parent, "main scanner window", model, port, std::move(focus_back));
    scanner_->set_command_context(state_.tab_id());
    output_ = new velk_ansi_display(parent, wxID_ANY, "command output");
    output_->set_accessible_name("Answer");
    // Each output replaces the last: the player reads a scan from its first line.
    output_->model().set_top_anchored(true);
    // The state measures labels through this callback in the button font; with no button font
    // every label measures 0 wide.
    state_.set_label_width([](std::string_view label) {
        const velk_font* font = get_button_font();
        int width = 0, height = 0;
        if (font)
            velk_bitmap::measure_text(*font, label, &width, &height);
        return width;
    });
    // Both stay hidden until show_content(true).
    scanner_->Hide();
    output_->Hide();
    // The state sends command output back through clear_output and show_output; the destructor
    // unhooks it first.
    state_.set_output_sink(this);
    state_.set_active(false);
}

main_scanner_window_tab::~main_scanner_window_tab() {
    // Unhooked before any window goes, so no output reaches a destroyed display.
    state_.set_output_sink(nullptr);
    for (action_button* button : buttons_)
        if (button)
            button->Destroy();
    output_->Destroy();
    scanner_->Destroy();
}

void main_scanner_window_tab::set_content_rect(int x, int y, int width, int height) {
    state_.set_rectangle({x, y, width, height});
    place();
}

void main_scanner_window_tab::show_content(bool flag) {
    content_shown = flag;
    state_.set_active(flag);
    scanner_->Show(flag);
    output_->Show(flag);
    mirror_buttons();
}

// Order matters: the scanner picks its display, then the state lays out the tab, then the windows
// move to the new rectangles.
void main_scanner_window_tab::update_and_lay_out() {
    scanner_->update();
    state_.lay_out();
    place();
}

// Lighter than update_and_lay_out: the scanner is not updated, and windows move only when the
// state reports it laid out again.
void main_scanner_window_tab::ship_moved() {
    if (state_.lay_out_if_buttons_stale())
        place();
}

void main_scanner_window_tab::place() {
    const tab_layout& layout = state_.layout();
    // Sizes are clamped to at least 1, so a layout rectangle of zero or negative size becomes a
    // one-pixel window.
    scanner_->set_position_and_size(layout.scanner.x, layout.scanner.y, std::max(1, layout.scanner.width),
                                    std::max(1, layout.scanner.height));
    scanner_->refresh();
    output_->set_position_and_size(layout.output.x, layout.output.y, std::max(1, layout.output.width),
                                   std::max(1, layout.output.height));
    mirror_buttons();
}

void main_scanner_window_tab::mirror_buttons() {
    const auto& entries = state_.buttons();
    // Buttons beyond the entries are destroyed before the vector shrinks; resize alone would drop
    // their pointers.
    for (size_t i = entries.size(); i < buttons_.size(); i++)
        if (buttons_[i])
            buttons_[i]->Destroy();
    buttons_.resize(entries.size(), nullptr);
    for (size_t i = 0; i < entries.size(); i++) {
        const action_button_state* entry = entries[i].get();
        action_button*& button = buttons_[i];
        // A null entry means no button at that index: its window goes but the slot stays, so later
        // indices keep their numbers.
        if (!entry) {
            if (button)
                button->Destroy();
            button = nullptr;
            continue;
        }
        if (!button)
            button = new action_button(owner->panel_parent(), this, i);
        if (button->label() != entry->label)
            button->set_label(entry->label);
        button->set_enabled(entry->enabled);
        button->set_position_and_size(entry->rect.x, entry->rect.y, entry->rect.width, entry->rect.height);
        button->Show(entry->shown);
    }
}

void main_scanner_window_tab::action_button_clicked(size_t index) {
    // The state acts on the click; its entries may change as a result.
    state_.click_action_button(index);
    // The press is still being handled by the button; relabel after it returns.
    scanner_->CallAfter([this] { mirror_buttons(); });
}

void main_scanner_window_tab::clear_output() {
    output_->clear_display();
}

void main_scanner_window_tab::show_output(std::string_view text) {
    // Command output is written with tilde colour codes, but game servers also send it with the
    // escape sequences of their text stream; shown raw, those would be unreadable.
    if (text.find('\x1b') != std::string_view::npos)
        output_->xdisplay_ansi_text(text.data(), text.size());
    else
        output_->xdisplay_tilde_text(text.data(), text.size());
    output_->refresh();
}

// Scanner and state clear first; mirroring then removes the windows of entries the state dropped.
void main_scanner_window_tab::disconnect_clear() {
    scanner_->disconnect_clear();
    state_.disconnect_clear();
    mirror_buttons();
}

starmap_tab::starmap_tab(velk_tabbed_window* owner, const std::string& title, game_model& model,
                         game_server_port* port)
    : velk_tabbed_window_single_panel(owner, title) {
    // The free view: follow_ship is false and the scale starts at 41 pixels per light year.
    display_ = new interstellar_scanner_display(owner->panel_parent(), "starmap", model, port, false, 41);
    display_->Hide();
}

starmap_tab::~starmap_tab() {
    display_->Destroy();
}

void starmap_tab::set_content_rect(int x, int y, int width, int height) {
    display_->set_position_and_size(x, y, width, height);
    display_->refresh();
}

void starmap_tab::show_content(bool flag) {
    content_shown = flag;
    display_->Show(flag);
}

bool main_scanner_window_tab::region_shown() const {
    // The buttons are a keyboard region only while the tabbed window is shown and this tab is
    // current.
    return owner && owner->shown() && owner->current() == this;
}

// Keyboard items index this list of visible buttons in buttons_ order, so with buttons_ = {hidden
// A, null, shown B} item 0 is B; empty when the region is not shown.
std::vector<action_button*> main_scanner_window_tab::shown_buttons() const {
    std::vector<action_button*> shown;
    if (!region_shown())
        return shown;
    for (action_button* button : buttons_)
        if (button && button->IsShown())
            shown.push_back(button);
    return shown;
}

std::string main_scanner_window_tab::item_words(size_t item) const {
    const auto shown = shown_buttons();
    return item < shown.size() ? shown[item]->label() : std::string();
}

wxWindow* main_scanner_window_tab::item_window(size_t item) const {
    const auto shown = shown_buttons();
    return item < shown.size() ? shown[item] : nullptr;
}

// At most one button carries the focus mark; an out-of-range item clears it from all.
void main_scanner_window_tab::mark_item(size_t item) {
    const auto shown = shown_buttons();
    action_button* marked = item < shown.size() ? shown[item] : nullptr;
    for (action_button* button : buttons_)
        if (button)
            button->set_focus_mark(button == marked);
}

// Maps the item back to its index in buttons_, the index the state knows: in the example above
// item 0 finds B at index 2 and clicks 2.
void main_scanner_window_tab::press_item(size_t item) {
    const auto shown = shown_buttons();
    if (item >= shown.size())
        return;
    for (size_t index = 0; index < buttons_.size(); ++index)
        if (buttons_[index] == shown[item]) {
            action_button_clicked(index);
            return;
        }
}

main_tabbed_display::main_tabbed_display(wxWindow* parent, game_model& model, game_server_port* port,
                                         std::function<void()> focus_back)
    : velk_tabbed_window(parent), model_(model) {
    set_tabs_name("Game tabs");
    main_tab_ = new main_scanner_window_tab(this, "Main Window", model, port, std::move(focus_back));
    starmap_tab_ = new starmap_tab(this, "Starmap", model, port);
    // Main tab first, Starmap linked after it; the main tab is selected at start.
    add_tab_after_linkage(main_tab_, nullptr);
    add_tab_after_linkage(starmap_tab_, main_tab_);
    select(main_tab_);
}

void main_tabbed_display::ship_moved() {
    main_tab_->ship_moved();
    // The free map only repaints; nothing here moves its centre.
    starmap_tab_->display()->refresh();
}

void main_tabbed_display::drop_star_map_images() {
    // The map inside the scanner window and the Starmap tab's map.
    for (interstellar_scanner_display* map : {scanner()->star_map(), starmap_tab_->display()}) {
        map->drop_map_image();
        map->refresh();
    }
}

void main_tabbed_display::recentre_star_map_tab() {
    double x = 0, y = 0;
    int32_t universe = 0;
    // The centre stays as it is when star_map_tab_centre reports no position.
    if (star_map_tab_centre(model_, &x, &y, &universe))
        starmap_tab_->display()->set_center(x, y, universe);
}

// One listener on both maps, so a scale picked on either reaches it.
void main_tabbed_display::set_star_map_scale_listener(const std::function<void(int)>& listener) {
    scanner()->star_map()->set_scale_listener(listener);
    starmap_tab_->display()->set_scale_listener(listener);
}
