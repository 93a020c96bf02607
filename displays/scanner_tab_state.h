#pragma once
// The state of one "Main Window" tab without its windows: the tab id its commands carry, the in-system
// button mode, the layout of the scanner window, the action-button column and the output area, and
// the action buttons themselves. The window (displays/wx/) places and paints what this holds and
// forwards clicks here.
//
// Command output names its tab by id; whoever holds the tabs routes it (route_command_output). Ids are
// "tab0", "tab1", ... in creation order for the whole process.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class game_model;
class game_server_port;

struct tab_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const tab_rect&) const = default;
};

struct tab_layout {
    tab_rect scanner;  // s x s with s = height, at most width / 2
    int button_x = 0, button_y = 0, button_width = 120;
    tab_rect output;  // right of the button column
};

// The action column is `column_width` wide (see action_column_width()). The output area keeps at
// least `min_output_width` where the tab is wide enough, the scanner square shrinking for it to no
// less than half its size.
tab_layout compute_tab_layout(const tab_rect& tab, int column_width = 120, int min_output_width = 0);

struct action_button_state {
    std::string label;
    std::string command;         // at most 399 bytes
    std::string command_tab_id;  // empty for none; at most 399 bytes
    bool is_mode_toggle = false;
    bool enabled = false;
    bool shown = false;
    tab_rect rect;
};

// Where the tab's command output is shown (the output area of the window).
class command_output_sink {
  public:
    virtual ~command_output_sink() = default;
    virtual void clear_output() = 0;
    // Replaces what the area shows; tilde colour codes are the area's business.
    virtual void show_output(std::string_view text) = 0;
};

// The output area's least width at 100 %, grown with the display text scale: room for a line of an
// answer at large text.
constexpr int min_output_width = 240;

class scanner_tab_state {
  public:
    static constexpr int most_action_buttons = 1001;  // indices 0..1000

    scanner_tab_state(game_model& model, game_server_port* port);
    ~scanner_tab_state();
    scanner_tab_state(const scanner_tab_state&) = delete;
    scanner_tab_state& operator=(const scanner_tab_state&) = delete;

    const std::string& tab_id() const { return tab_id_; }
    void set_output_sink(command_output_sink* sink) { sink_ = sink; }
    // Buttons are shown only while their tab is the active one.
    void set_active(bool active);
    bool active() const { return active_; }

    // How wide a label is in the button font; the action column widens to fit every label.
    void set_label_width(std::function<int(std::string_view)> measure) { label_width_ = std::move(measure); }

    // Stores the rectangle and lays the tab out.
    void set_rectangle(const tab_rect& rect);
    // Places the three parts and rebuilds the action buttons for the current state.
    void lay_out();
    const tab_layout& layout() const { return layout_; }
    // After a ship moved: lays out again only when the button set may have changed (the in-system
    // centre or the location type). True when it laid out.
    bool lay_out_if_buttons_stale();

    // Null (and a log line) for an index above 1000.
    action_button_state* get_or_create_action_button(int index, const std::string& label,
                                                     const std::string& command, const char* tab_id,
                                                     bool is_mode_toggle);
    // Empties every entry from index k on; the list keeps its length.
    void delete_action_buttons_from(size_t k);
    // Entries may be null.
    const std::vector<std::unique_ptr<action_button_state>>& buttons() const { return buttons_; }
    // Counts every change of the button list, so the window knows when to mirror it.
    unsigned buttons_generation() const { return buttons_generation_; }
    // A press on the button at `index`: sends its command, or switches the in-system mode.
    void click_action_button(size_t index);

    int use_scanners() const { return use_scanners_; }
    int last_location_type() const { return last_location_type_; }
    const std::string& last_center() const { return last_center_; }

    void clear_output();
    // Clears the output area and deletes every action button (the list is emptied).
    void disconnect_clear();

    // Replaces what the output area shows with `text` when `tab_id` is this tab's id. False otherwise.
    bool take_command_output(std::string_view tab_id, std::string_view text);
    static void reset_tab_counter_for_tests();

  private:
    void rebuild_action_buttons();

    game_model& model_;
    game_server_port* port_;
    command_output_sink* sink_ = nullptr;
    std::string tab_id_;
    bool active_ = true;
    tab_rect rect_;
    tab_layout layout_;
    int use_scanners_ = 0;
    int last_location_type_ = -1;
    std::string last_center_;
    std::vector<std::unique_ptr<action_button_state>> buttons_;
    unsigned buttons_generation_ = 0;
    std::function<int(std::string_view)> label_width_;
};

// Shows `text` in the output area of the one of `tabs` whose id is `tab_id`; logs and drops it when
// none has that id. False when dropped.
bool route_command_output(std::span<scanner_tab_state* const> tabs, std::string_view tab_id,
                          std::string_view text);

// Sends "command" with the text and, when not empty, the tab id that the output should come back to.
bool send_game_command(game_server_port* port, std::string_view command, std::string_view tab_id);
