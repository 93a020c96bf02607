// A part of a window the keyboard can be in, holding items it moves between (tabs, buttons, rows).
// The window that owns the items answers for them, so the main window's keys ask and never reach
// into a window's insides.
#pragma once

#include <cstddef>
#include <string>

class wxWindow;

class keyboard_region {
  public:
    static constexpr size_t no_item = static_cast<size_t>(-1);

    virtual ~keyboard_region() = default;
    // Shown now (it may still hold no items).
    virtual bool region_shown() const = 0;
    virtual size_t item_count() const = 0;
    // What is said when the keyboard comes to the item.
    virtual std::string item_words(size_t item) const = 0;
    // The window that takes the toolkit's focus for the item, so that a screen reader follows it
    // (null: none shown).
    virtual wxWindow* item_window(size_t item) const = 0;
    // The visible keyboard mark on the item and on no other (no_item: on none).
    virtual void mark_item(size_t item) = 0;
    // As a click on the item.
    virtual void press_item(size_t item) = 0;
};
