// Command history of the input line, and the line-editing logic of Enter, Up and Down, without the
// toolkit. The input line (text/wx/velk_command_line_input.h) adapts a native text entry to
// velk_line_edit_target and calls these.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// One named list: slot 0 is always empty, slot 1 holds the line being edited while browsing,
// slots 2 and up hold commands, newest in slot 2.
class velk_history_list {
  public:
    explicit velk_history_list(int capacity) : slots_(size_t(capacity) + 2) {}
    int slot_count() const { return int(slots_.size()); }
    const std::string& slot(int index) const { return slots_[size_t(index)]; }
    void set_slot(int index, const std::string& text) { slots_[size_t(index)] = text; }
    bool filled(int index) const {
        return index >= 2 && index < slot_count() && !slots_[size_t(index)].empty();
    }
    // Inserts at slot 2 unless slot 2 holds the same text; the oldest falls off the end.
    void record(const std::string& text);
    // The commands, newest first.
    std::vector<std::string> commands() const;
    // Counts the commands recorded, so that a keeper can tell the list changed since it last looked.
    unsigned revision() const { return revision_; }
    int position = 1;

  private:
    std::vector<std::string> slots_;
    unsigned revision_ = 0;
};

// What the logic needs of the text entry. Positions are byte offsets into text().
class velk_line_edit_target {
  public:
    virtual ~velk_line_edit_target() = default;
    virtual std::string text() const = 0;
    virtual void set_text(const std::string& text) = 0;
    virtual size_t cursor() const = 0;
    virtual void set_cursor(size_t position) = 0;
    virtual void select_all() = 0;
};

class velk_command_history {
  public:
    static constexpr size_t record_limit = 10000;  // longer commands are sent but not recorded
    static constexpr size_t submit_limit = 100000;

    explicit velk_command_history(int capacity = 100);

    velk_history_list& get_history(const std::string& name);
    // Makes the named list one of `capacity` commands holding `newest_first` (those beyond the
    // capacity dropped), at position 1; the current list stays current.
    void replace_history(const std::string& name, const std::vector<std::string>& newest_first, int capacity);
    void select_history(const std::string& name);
    const std::string& current_name() const { return current_name_; }
    velk_history_list& current() { return *current_; }

    // Up and Down as the input line does them (cursor not at the end: move between lines).
    void history_up(velk_line_edit_target& target);
    void history_down(velk_line_edit_target& target);
    // Enter: records, then clears the line or (push-through, not masked) keeps it selected.
    // Returns the text to hand to command_entered.
    std::string submit(velk_line_edit_target& target, bool push_through, bool masked);

    // "\nRecent Command History:" and the 19 newest commands, oldest first, numbered 19 down to 1.
    std::string history_listing() const;

  private:
    std::map<std::string, std::unique_ptr<velk_history_list>> lists_;
    velk_history_list* current_ = nullptr;
    std::string current_name_;
    int capacity_;
};
