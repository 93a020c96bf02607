/*
 * Turns key-downs from the input line into reach_keypress values for keyboard_reach, and serves as
 * that reach's port onto the main window: which regions can take the keyboard, their items and
 * labels, toolkit focus, the star map, the review outline and speech. The constructor installs
 * itself as the input line's first key handler and as the main click listener, and the destructor
 * removes both. tick is meant to run repeatedly: it notices a change of channel tab and a focused
 * window that was destroyed or hidden. channel_review_lines caches a scrollback_lines for the
 * channel display in view, and rebuilds it whenever control() sees another display.
 */
#include "app/main_window_keys.h"

#include <wx/textctrl.h>

#include "app/speech_wiring.h"
#include "app/velk_mw.h"
#include "displays/wx/control_change_window.h"
#include "displays/wx/main_scanner_window.h"
#include "displays/wx/main_tabbed_display.h"
#include "displays/wx/star_map_display.h"
#include "text/scrollback_finder.h"
#include "text/wx/find_field.h"
#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_command_line_input.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/wx/main_focus.h"
#include "widgets/wx/velk_tabbed_window.h"

namespace {

// Maps a wx key code to a reach_key by scanning the table; a code not in the table leaves
// press.key as constructed. '=' and '_' count as plus and minus alongside '+', '-' and the number
// pad's add and subtract.
reach_keypress keypress_of(int key_code, bool ctrl, bool alt, bool shift) {
    reach_keypress press;
    press.ctrl = ctrl;
    press.alt = alt;
    press.shift = shift;
    static const struct {
        int code;
        reach_key key;
    } keys[] = {
        {WXK_F6, reach_key::f6},
        {WXK_ESCAPE, reach_key::escape},
        {WXK_UP, reach_key::up},
        {WXK_DOWN, reach_key::down},
        {WXK_LEFT, reach_key::left},
        {WXK_RIGHT, reach_key::right},
        {WXK_HOME, reach_key::home},
        {WXK_END, reach_key::end},
        {WXK_RETURN, reach_key::enter},
        {WXK_NUMPAD_ENTER, reach_key::enter},
        {WXK_SPACE, reach_key::space},
        {WXK_INSERT, reach_key::insert},
        {WXK_DELETE, reach_key::del},
        {WXK_NUMPAD_DELETE, reach_key::del},
        {'+', reach_key::plus},
        {'=', reach_key::plus},
        {WXK_NUMPAD_ADD, reach_key::plus},
        {'-', reach_key::minus},
        {'_', reach_key::minus},
        {WXK_NUMPAD_SUBTRACT, reach_key::minus},
    };
    for (const auto& k : keys)
        if (k.code == key_code)
            press.key = k.key;
    // Only keys that could type a character get a printable flag: codes 33 to 126, visible ASCII
    // without space. 'a' (97) is printable, while WXK_NUMPAD_ADD, a wx special-key code above 127,
    // maps to plus but is not printable.
    if (press.key == reach_key::other || press.key == reach_key::plus || press.key == reach_key::minus)
        press.printable = key_code > 32 && key_code < 127;
    return press;
}

}  // namespace

// reach_ is declared after lines_ and channel_lines_, so both exist before reach_ takes them as
// review sources; this object is both the port and the main text's source.
main_window_keys::main_window_keys(velk_mw& window)
    : window_(window),
      lines_(window.text().main_display_control()->model()),
      channel_lines_(window),
      reach_(*this, *this, &channel_lines_, &window.core().router().answer(), &window.core().scanner()) {
    // Only a velk_command_line_input can take the first key handler; with any other input line, no
    // key reaches key_down.
    if (auto* input = dynamic_cast<velk_command_line_input*>(window_.text().input_line()))
        input->set_first_key_handler([this](int key_code, bool ctrl, bool alt, bool shift) {
            return key_down(key_code, ctrl, alt, shift);
        });
    // A click anywhere in the window puts the keyboard back on the input line.
    set_main_click_listener([this] { reach_.back_to_input_line(); });
}

// Both callbacks capture this, so they are cleared here, which keeps later clicks or keys from
// calling into a destroyed object.
main_window_keys::~main_window_keys() {
    set_main_click_listener(nullptr);
    set_keyboard_in_region(false);
    if (auto* input = dynamic_cast<velk_command_line_input*>(window_.text().input_line()))
        input->set_first_key_handler(nullptr);
}

// True when the reach used the key; false lets the input line handle it as usual.
bool main_window_keys::key_down(int key_code, bool ctrl, bool alt, bool shift) {
    return reach_.key(keypress_of(key_code, ctrl, alt, shift));
}

// Asks the window for the channel display in view on every call, or null while the channel window
// is hidden. On a change, the cached lines are rebuilt over the new display's model, or dropped.
// The members are mutable so that the const readers can refresh the cache.
velk_textctrl* channel_review_lines::control() const {
    velk_textctrl* shown =
        window_.text().channel_window_shown() ? window_.text().current_channel_display(nullptr) : nullptr;
    if (shown != control_) {
        control_ = shown;
        lines_ = shown ? std::make_unique<scrollback_lines>(shown->model()) : nullptr;
    }
    return control_;
}

// control() runs first so that the returned lines always belong to the display in view now.
const scrollback_lines* channel_review_lines::lines() const {
    control();
    return lines_.get();
}

// With no channel tab in view the readers answer empty: 0 lines, line number 0, "" and false.
size_t channel_review_lines::line_count() const {
    const scrollback_lines* lines = this->lines();
    return lines ? lines->line_count() : 0;
}

uint64_t channel_review_lines::first_line_number() const {
    const scrollback_lines* lines = this->lines();
    return lines ? lines->first_line_number() : 0;
}

std::string channel_review_lines::line_text(size_t index) const {
    const scrollback_lines* lines = this->lines();
    return lines ? lines->line_text(index) : std::string();
}

bool channel_review_lines::line_range(size_t index, uint64_t* begin, uint64_t* end) const {
    const scrollback_lines* lines = this->lines();
    return lines && lines->line_range(index, begin, end);
}

void main_window_keys::tick() {
    // Another channel tab in view (Ctrl+Tab, a click): the channel review reads its lines anew.
    if (velk_textctrl* channel = channel_lines_.control(); channel != reviewed_channel_) {
        // The outline is cleared on the old display before switching, or it would stay drawn on a
        // tab the review no longer reads.
        if (reviewed_channel_)
            reviewed_channel_->model().clear_review_outline();
        reviewed_channel_ = channel;
        reach_.channel_changed();
    }
    reach_.tick();
    const focus_region region = reach_.region();
    if (region == focus_region::input_line)
        return;
    // focused_ is a weak reference, so a destroyed window reads as null; either that or a hidden
    // window makes the reach focus its region again.
    wxWindow* focused = focused_.get();
    if (focus_held_ && (!focused || !focused->IsShownOnScreen()))
        reach_.focus_again();
}

// Says nothing when there is no finder, no target or a closed field, or when the search was empty;
// "Not found" is spoken. Otherwise the match is placed in the game or channel lines, and the
// review moves there, with "Wrapped" when the search wrapped.
void main_window_keys::find_outcome(const find_field& field) {
    const scrollback_finder* finder = field.finder();
    velk_textctrl* target = field.target();
    if (!finder || !target || !field.is_open())
        return;
    switch (finder->last_outcome()) {
        case scrollback_finder::outcome::empty:
            return;
        case scrollback_finder::outcome::not_found:
            speak("Not found");
            return;
        default:
            break;
    }
    const std::optional<text_match> match = finder->current();
    if (!match)
        return;
    const bool wrapped = finder->last_outcome() == scrollback_finder::outcome::wrapped;
    const review_text text =
        target == window_.text().main_display_control() ? review_text::game : review_text::channel;
    // A channel target that is no longer the display in view would place the match in lines that
    // do not belong to it.
    if (text == review_text::channel && target != channel_lines_.control())
        return;  // a channel tab no longer in view
    uint64_t begin = 0, end = 0;
    size_t index = 0;
    if (text == review_text::game) {
        index = lines_.line_at(match->begin);
        if (!lines_.line_range(index, &begin, &end))
            return;
    } else {
        const scrollback_lines* lines = channel_lines_.lines_for_search();
        if (!lines)
            return;
        index = lines->line_at(match->begin);
        if (!lines->line_range(index, &begin, &end))
            return;
    }
    // Offset of the match within its line: a match at 1050 in a line spanning 1000 to 1080 gives
    // 50. A match starting before the line's begin gives 0, which keeps the unsigned subtraction
    // from wrapping.
    const size_t offset = match->begin > begin ? size_t(match->begin - begin) : 0;
    reach_.review_match(text, index, offset, wrapped ? "Wrapped" : "");
}

// A star map counts only while the scanner tabs are shown: either the Starmap tab's display, or
// the scanner window on the main tab while it shows the interstellar display.
interstellar_scanner_display* main_window_keys::shown_star_map() {
    main_tabbed_display* tabs = window_.scanner_tabs();
    if (!tabs || !tabs->shown())
        return nullptr;
    if (tabs->current() == tabs->star_map_tab())
        return tabs->star_map_tab()->display();
    main_scanner_window* scanner = tabs->scanner();
    if (tabs->current() == tabs->main_tab() && scanner &&
        scanner->shown_display() == scanner_display::interstellar)
        return scanner->star_map();
    return nullptr;
}

// Only the four item regions have a keyboard_region; channel tabs count only while the channel
// window is shown. Every other region gives null and is handled in region_available and
// focus_window.
keyboard_region* main_window_keys::item_region(focus_region region) {
    switch (region) {
        case focus_region::game_tabs:
            return window_.scanner_tabs();
        case focus_region::channel_tabs:
            return window_.text().channel_window_shown() ? window_.text().channel_tabs() : nullptr;
        case focus_region::action_buttons:
            return window_.scanner_tabs() ? window_.scanner_tabs()->main_tab() : nullptr;
        case focus_region::control_change:
            return window_.control_column();
        default:
            return nullptr;
    }
}

// The input line and scrollback can always be reached. The star map needs a shown map, and an item
// region needs to be shown with at least one item.
bool main_window_keys::region_available(focus_region region) {
    switch (region) {
        case focus_region::input_line:
        case focus_region::scrollback:
            return true;
        case focus_region::star_map:
            return shown_star_map() != nullptr;
        case focus_region::scanner_list:
            return true;  // the keyboard reach knows when the list is worth a stop
        default: {
            keyboard_region* items = item_region(region);
            return items && items->region_shown() && items->item_count() > 0;
        }
    }
}

size_t main_window_keys::item_count(focus_region region) {
    keyboard_region* items = item_region(region);
    return items ? items->item_count() : 0;
}

std::string main_window_keys::item_label(focus_region region, size_t item) {
    keyboard_region* items = item_region(region);
    return items ? items->item_words(item) : std::string();
}

// The order matters: marks first, then the scanner's keyboard flag, then focus. focused_ and
// focus_held_ are reset before any new focus is set, so tick never refocuses for a window that was
// left.
void main_window_keys::show_focus(focus_region region, size_t item) {
    mark(region, item);
    // The toolkit's focus follows, so that a screen reader announces the button or tab.
    set_keyboard_in_region(region != focus_region::input_line);
    focused_ = nullptr;
    focus_held_ = false;
    if (main_tabbed_display* tabs = window_.scanner_tabs(); tabs && tabs->scanner())
        tabs->scanner()->set_keyboard_here(region == focus_region::scanner_list);
    if (region == focus_region::input_line) {
        window_.text().give_input_focus();
        return;
    }
    wxWindow* target = focus_window(region, item);
    // focus_held_ is set only when a window really took the focus, so tick watches only such
    // windows.
    if (target && target->IsShownOnScreen()) {
        target->SetFocus();
        focused_ = target;
        focus_held_ = true;
    } else {
        // Nothing of the region to hold the toolkit's focus: the input line keeps it, so keys still
        // arrive (and pass through here first).
        window_.text().give_input_focus();
    }
}

wxWindow* main_window_keys::focus_window(focus_region region, size_t item) {
    switch (region) {
        case focus_region::scrollback:
            return window_.text().main_display_control();
        case focus_region::star_map:
            return shown_star_map();
        // The answer panel can take the focus only while the main tab is current.
        case focus_region::answer_panel: {
            main_tabbed_display* tabs = window_.scanner_tabs();
            return tabs && tabs->current() == tabs->main_tab() ? tabs->main_tab()->output() : nullptr;
        }
        case focus_region::scanner_list: {
            // The list is spoken, not drawn: the scanner window around the picture holds the focus.
            main_tabbed_display* tabs = window_.scanner_tabs();
            main_scanner_window* scanner = tabs ? tabs->scanner() : nullptr;
            return scanner && tabs->current() == tabs->main_tab() ? scanner : nullptr;
        }
        default: {
            keyboard_region* items = item_region(region);
            return items ? items->item_window(item) : nullptr;
        }
    }
}

// Clears the mark in every item region except the focused one, which marks its item;
// keyboard_region::no_item is what clears a mark.
void main_window_keys::mark(focus_region region, size_t item) {
    for (focus_region each : {focus_region::game_tabs, focus_region::channel_tabs, focus_region::action_buttons,
                              focus_region::control_change})
        if (keyboard_region* items = item_region(each))
            items->mark_item(each == region ? item : keyboard_region::no_item);
    // Entering the star map with nothing selected selects a position with a zero move, so there is
    // a selection to describe.
    if (region == focus_region::star_map)
        if (interstellar_scanner_display* map = shown_star_map(); map && !map->view().selected()) {
            map->view().move_selection(0, 0);
            map->refresh();
        }
}

void main_window_keys::press(focus_region region, size_t item) {
    if (keyboard_region* items = item_region(region))
        items->press_item(item);
}

// Answers with words to speak: the new selection's description, or "No map position" when there is
// no map or the move failed.
std::string main_window_keys::star_map_move(int dx, int dy) {
    interstellar_scanner_display* map = shown_star_map();
    if (!map || !map->view().move_selection(dx, dy))
        return "No map position";
    map->refresh();
    return map->view().selection_description();
}

std::string main_window_keys::star_map_course() {
    interstellar_scanner_display* map = shown_star_map();
    if (!map)
        return "No star map";
    std::string answer = map->view().set_course_by_keys();
    map->refresh();
    return answer;
}

std::string main_window_keys::star_map_zoom(int step) {
    interstellar_scanner_display* map = shown_star_map();
    if (!map)
        return "No star map";
    return map->zoom_by_keys(step);
}

std::string main_window_keys::step_divider(int direction) {
    return window_.step_divider(direction);
}

// Picks the display and the line source by text, and the review cursor from reach_. A hidden
// outline, or a line index with no range, clears the outline instead.
void main_window_keys::outline_line(review_text text, bool shown, size_t index) {
    velk_textctrl* control =
        text == review_text::channel ? channel_lines_.control() : window_.text().main_display_control();
    if (!control)
        return;
    velk_textctrl_model& model = control->model();
    uint64_t begin = 0, end = 0;
    const bool found = text == review_text::channel ? channel_lines_.line_range(index, &begin, &end)
                                                    : lines_.line_range(index, &begin, &end);
    const review_cursor& review = text == review_text::channel ? reach_.channel_review() : reach_.review();
    // While the review follows new text, the reader's caret stands at the end of the newest line, as
    // a terminal's cursor does after output: a screen reader then reads each line as it arrives.
    if (shown && found)
        model.set_review_outline(begin, end, review.following() ? std::string::npos : review.offset());
    else
        model.clear_review_outline();
}

// Replaces the whole input line, converting from UTF-8, and puts the caret after the last
// character.
void main_window_keys::put_in_input_line(const std::string& text) {
    wxTextCtrl* input = window_.text().input_line();
    input->SetValue(wxString::FromUTF8(text));
    input->SetInsertionPointEnd();
}

// Goes through the speech policy's on_request rather than straight to speech.
void main_window_keys::speak(const std::string& text) {
    // What the player asked for cuts into what is being read, as a screen reader's answer does.
    window_.core().speech().policy().on_request(text);
}
