// Tab bookkeeping of the tabbed windows without the toolkit: tab order, the page of each tab, the
// current and previous selection, which tabs and contents are shown, and the layout arithmetic.
// Tabs are named by an opaque id (the window layer uses its panel pointers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What is said of a tab when the keyboard comes to it: "Chat (selected), new text".
std::string tab_spoken_words(const std::string& name, bool selected, bool new_text);

struct velk_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const velk_rect&) const = default;
};

class velk_tab_list {
  public:
    using tab_id = const void*;

    // Inserts after / before `reference` (none: at the end / the front). False when the reference
    // is not in the list; the tab then goes to the end / the front.
    bool add_after(tab_id tab, int page, tab_id reference);
    bool add_before(tab_id tab, int page, tab_id reference);
    void remove(tab_id tab);
    void clear();

    void select(tab_id tab);
    // Swaps current and previous and flips the page shown.
    void toggle_page();
    // Moves one tab to the other page.
    void flip_tab_page(tab_id tab);
    // When the current tab is not on the page shown, the page's first tab becomes current.
    void settle_current();

    int page() const { return page_; }
    tab_id current() const { return current_; }
    tab_id previous() const { return previous_; }
    int page_of(tab_id tab) const;
    bool contains(tab_id tab) const { return index_of(tab) >= 0; }
    const std::vector<tab_id>& tabs() const { return tabs_; }
    std::vector<tab_id> tabs_on_page(int page) const;
    bool page_empty(int page) const { return tabs_on_page(page).empty(); }

    // Layout of the strip for an area (x, y, width, height) whose button font measures the text
    // "01234567890123456789" as text_width x text_height.
    struct layout_result {
        int row_height = 0;
        int button_width = 0;
        velk_rect paging_button;
        velk_rect panel_parent;
        velk_rect content;               // inside the panel parent
        std::vector<velk_rect> buttons;  // for tabs_on_page(page()), left to right
        velk_rect default_button;
    };
    layout_result layout(int x, int y, int width, int height, int text_width, int text_height) const;

  private:
    int index_of(tab_id tab) const;

    std::vector<tab_id> tabs_;
    std::vector<int> pages_;
    tab_id current_ = nullptr;
    tab_id previous_ = nullptr;
    int page_ = 0;
};
