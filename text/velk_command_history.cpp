/*
 * Keeps named command lists and implements Enter, Up and Down over a line-edit target. submit
 * records the sent text and resets browsing to position 1. history_up and history_down move that
 * position through the slots, saving the typed line in slot 1 when leaving it. With the cursor
 * inside the text, Up and Down move between its lines instead.
 */
#include "text/velk_command_history.h"

#include <cstdio>

#include "foundation/log.h"

void velk_history_list::record(const std::string& text) {
    if (slots_.size() < 3)
        return;
    if (slots_[2] == text)
        return;
    // Shifts from the end downwards, so the last slot, the oldest command, is overwritten and
    // every other command moves one slot older.
    for (size_t i = slots_.size() - 1; i > 2; --i) slots_[i] = std::move(slots_[i - 1]);
    slots_[2] = text;
    ++revision_;
}

std::vector<std::string> velk_history_list::commands() const {
    std::vector<std::string> out;
    // Stops at the first empty slot, so commands after a gap are not returned.
    for (int index = 2; filled(index); ++index) out.push_back(slots_[size_t(index)]);
    return out;
}

velk_command_history::velk_command_history(int capacity) : capacity_(capacity < 1 ? 1 : capacity) {
    select_history("default");
}

velk_history_list& velk_command_history::get_history(const std::string& name) {
    auto& slot = lists_[name];
    if (!slot)
        slot = std::make_unique<velk_history_list>(capacity_);
    return *slot;
}

void velk_command_history::replace_history(const std::string& name, const std::vector<std::string>& newest_first,
                                           int capacity) {
    auto list = std::make_unique<velk_history_list>(capacity < 1 ? 1 : capacity);
    int slot = 2;
    for (const std::string& command : newest_first) {
        if (slot >= list->slot_count())
            break;
        // Empty and over-long commands are skipped without taking a slot, matching what submit
        // would record.
        if (command.empty() || command.size() >= record_limit)
            continue;
        list->set_slot(slot++, command);
    }
    auto& held = lists_[name];
    // Checked before the move: the assignment destroys the old list, and current_ must then point
    // at the new one.
    const bool was_current = held && held.get() == current_;
    held = std::move(list);
    if (was_current)
        current_ = held.get();
}

void velk_command_history::select_history(const std::string& name) {
    // Each list keeps its own position, so switching back resumes where the player was.
    current_ = &get_history(name);
    current_name_ = name;
}

void velk_command_history::history_up(velk_line_edit_target& target) {
    std::string text = target.text();
    size_t cursor = target.cursor();
    if (cursor < text.size()) {
        // With "ab\ncd" and the cursor at 4, rfind from 3 finds the newline at 2 and the cursor
        // goes there; from 2 there is none earlier, so it goes to 0.
        size_t before = cursor == 0 ? std::string::npos : text.rfind('\n', cursor - 1);
        target.set_cursor(before == std::string::npos ? 0 : before);
        return;
    }
    velk_history_list& list = *current_;
    int next = list.position + 1;
    // From position 0 (a cleared line) Up goes back to slot 1, the line that was being typed.
    if (next >= list.slot_count() || (next >= 2 && !list.filled(next)))
        return;
    if (list.position == 1) {
        if (list.slot_count() < 2) {
            log_printf("Error in history_up(), entry 1 null?\n");
            return;
        }
        // The typed line is saved before it is replaced, so Down back to position 1 restores it.
        list.set_slot(1, text);
    }
    list.position = next;
    target.set_text(list.slot(next));
    target.set_cursor(list.slot(next).size());
}

void velk_command_history::history_down(velk_line_edit_target& target) {
    std::string text = target.text();
    size_t cursor = target.cursor();
    if (cursor < text.size()) {
        size_t after = text.find('\n', cursor);
        target.set_cursor(after == std::string::npos ? text.size() : after + 1);
        return;
    }
    velk_history_list& list = *current_;
    // At position 0 there is nothing newer, so Down only clears the line.
    if (list.position <= 0) {
        target.set_text("");
        return;
    }
    if (list.position == 1)
        list.set_slot(1, text);
    --list.position;
    target.set_text(list.slot(list.position));
    target.set_cursor(list.slot(list.position).size());
}

std::string velk_command_history::submit(velk_line_edit_target& target, bool push_through, bool masked) {
    std::string text = target.text();
    if (text.size() > submit_limit)
        text.resize(submit_limit);
    // Masked text is never recorded and, below, is always cleared rather than kept selected.
    if (!text.empty() && text.size() < record_limit && !masked) {
        current_->record(text);
        current_->position = 1;
        current_->set_slot(1, "");
    }
    if (push_through && !masked) {
        target.select_all();
    } else {
        target.set_text("");
    }
    return text;
}

std::string velk_command_history::history_listing() const {
    std::string out = "\nRecent Command History:";
    char number[16];
    for (int n = 20; n >= 2; --n) {
        if (!current_->filled(n))
            continue;
        // Slot n is numbered n - 1, so slot 20 lists as 19 and the newest, slot 2, lists as 1.
        snprintf(number, sizeof number, "\n%2d - ", n - 1);
        out += number;
        out += current_->slot(n);
    }
    out += "\n";
    return out;
}
