/*
 * Tracks tab order and each tab's page in two index-aligned vectors of equal length, plus the
 * current and previous tab and the page shown. Adding, removing, selecting and toggling leave
 * current_ and previous_ naming listed tabs or null; layout() derives the strip geometry from the
 * tabs on the shown page.
 */
#include "widgets/core/velk_tab_list.h"

#include <algorithm>
#include <cstddef>

int velk_tab_list::index_of(tab_id tab) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i] == tab)
            return int(i);
    return -1;
}

int velk_tab_list::page_of(tab_id tab) const {
    int i = index_of(tab);
    return i < 0 ? -1 : pages_[size_t(i)];
}

bool velk_tab_list::add_after(tab_id tab, int page, tab_id reference) {
    // Removing first lets re-adding move a tab, which also drops it as current or previous. If the
    // reference is the tab itself it is gone by now, so the tab goes to the end and false is
    // returned.
    remove(tab);
    int at = reference ? index_of(reference) : -1;
    bool found = !reference || at >= 0;
    size_t pos = at >= 0 ? size_t(at) + 1 : tabs_.size();
    tabs_.insert(tabs_.begin() + std::ptrdiff_t(pos), tab);
    pages_.insert(pages_.begin() + std::ptrdiff_t(pos), page);
    return found;
}

bool velk_tab_list::add_before(tab_id tab, int page, tab_id reference) {
    remove(tab);
    int at = reference ? index_of(reference) : -1;
    bool found = !reference || at >= 0;
    size_t pos = at >= 0 ? size_t(at) : 0;
    tabs_.insert(tabs_.begin() + std::ptrdiff_t(pos), tab);
    pages_.insert(pages_.begin() + std::ptrdiff_t(pos), page);
    return found;
}

void velk_tab_list::remove(tab_id tab) {
    int i = index_of(tab);
    if (i < 0)
        return;
    tabs_.erase(tabs_.begin() + i);
    pages_.erase(pages_.begin() + i);
    if (current_ == tab)
        current_ = nullptr;
    if (previous_ == tab)
        previous_ = nullptr;
}

void velk_tab_list::clear() {
    tabs_.clear();
    pages_.clear();
    current_ = previous_ = nullptr;
}

void velk_tab_list::select(tab_id tab) {
    if (contains(tab))
        current_ = tab;
}

void velk_tab_list::toggle_page() {
    // The swapped-in tab may sit on the other page; settle_current then picks the new page's first
    // tab, or null.
    std::swap(current_, previous_);
    page_ = 1 - page_;
    settle_current();
}

void velk_tab_list::flip_tab_page(tab_id tab) {
    int i = index_of(tab);
    if (i >= 0)
        pages_[size_t(i)] = 1 - pages_[size_t(i)];
}

void velk_tab_list::settle_current() {
    if (current_ && page_of(current_) == page_)
        return;
    std::vector<tab_id> on_page = tabs_on_page(page_);
    current_ = on_page.empty() ? nullptr : on_page.front();
}

std::vector<velk_tab_list::tab_id> velk_tab_list::tabs_on_page(int page) const {
    std::vector<tab_id> out;
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (pages_[i] == page)
            out.push_back(tabs_[i]);
    return out;
}

velk_tab_list::layout_result velk_tab_list::layout(int x, int y, int width, int height, int text_width,
                                                   int text_height) const {
    layout_result r;
    // Example: width 400, text 150 x 12, three tabs: row 16, available 381, buttons min(150, 381/3
    // - 2) = 125 wide at x+1, x+128, x+255; paging button 12 x 12 at x+384, y+2.
    r.row_height = text_height + 4;
    int available = std::max(1, width - (text_height + 7));
    int count = std::max(1, int(tabs_on_page(page_).size()));
    r.button_width = std::min(text_width, available / count - 2);
    r.paging_button = velk_rect{x + available + 3, y + 2, r.row_height - 4, r.row_height - 4};
    r.panel_parent = velk_rect{x, y + r.row_height, width, height - r.row_height};
    r.default_button = velk_rect{x + 1, y, r.button_width, r.row_height};
    // Content is relative to the panel parent, inset 2 pixels at the sides and 1 at top and
    // bottom.
    r.content = velk_rect{2, 1, r.panel_parent.width - 4, r.panel_parent.height - 2};
    int bx = x + 1;
    for (size_t i = 0; i < tabs_on_page(page_).size(); ++i) {
        r.buttons.push_back(velk_rect{bx, y, r.button_width, r.row_height});
        bx += r.button_width + 2;
    }
    return r;
}

std::string tab_spoken_words(const std::string& name, bool selected, bool new_text) {
    return name + (selected ? " (selected)" : "") + (new_text ? ", new text" : "");
}
