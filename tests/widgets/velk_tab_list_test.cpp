/*
 * Checks velk_tab_list through its public calls: placing a tab before or after a reference tab,
 * and where it goes when the reference is not in the list. It checks moving tabs between the two
 * pages and which tab is current afterwards, and the pixel layout of one page's strip of buttons.
 */
#include "widgets/core/velk_tab_list.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses of these constants are used, as tab ids.
const int a = 1, b = 2, c = 3;

TEST(velk_tab_list, inserts_by_reference_and_reports_a_missing_one) {
    velk_tab_list tabs;
    EXPECT_TRUE(tabs.add_after(&a, 0, nullptr));
    EXPECT_TRUE(tabs.add_before(&b, 0, &a));
    EXPECT_FALSE(tabs.add_after(&c, 0, &c + 100));  // not in the list: goes to the end
    EXPECT_EQ(tabs.tabs(), (std::vector<velk_tab_list::tab_id>{&b, &a, &c}));
    EXPECT_FALSE(tabs.add_before(&c, 0, &c + 100));  // not in the list: goes to the front
    EXPECT_EQ(tabs.tabs().front(), &c);
}

TEST(velk_tab_list, pages_swap_selection_and_an_empty_page_has_no_current_tab) {
    velk_tab_list tabs;
    tabs.add_after(&a, 0, nullptr);
    tabs.add_after(&b, 0, nullptr);
    tabs.select(&b);
    // Page 1 holds no tab yet, so no tab is current there; toggling back brings b back as current.
    tabs.toggle_page();
    EXPECT_EQ(tabs.page(), 1);
    EXPECT_EQ(tabs.current(), nullptr);
    EXPECT_TRUE(tabs.page_empty(1));
    tabs.toggle_page();
    EXPECT_EQ(tabs.current(), &b);
    tabs.flip_tab_page(&b);
    tabs.settle_current();
    EXPECT_EQ(tabs.current(), &a);
    tabs.flip_tab_page(&a);
    tabs.settle_current();
    EXPECT_EQ(tabs.current(), nullptr);  // every tab moved away: the default panel shows
}

TEST(velk_tab_list, layout_divides_the_strip_among_the_tabs_of_the_page) {
    velk_tab_list tabs;
    tabs.add_after(&a, 0, nullptr);
    tabs.add_after(&b, 0, nullptr);
    velk_tab_list::layout_result r = tabs.layout(10, 20, 400, 200, 160, 12);
    EXPECT_EQ(r.row_height, 16);
    // Worked: (400 - 19) / 2 - 2 = 188, so the 160 cap wins here.
    EXPECT_EQ(r.button_width, std::min(160, (400 - 19) / 2 - 2));
    EXPECT_EQ(r.paging_button, (velk_rect{10 + 381 + 3, 22, 12, 12}));
    EXPECT_EQ(r.panel_parent, (velk_rect{10, 36, 400, 184}));
    EXPECT_EQ(r.content, (velk_rect{2, 1, 396, 182}));
    ASSERT_EQ(r.buttons.size(), 2u);
    EXPECT_EQ(r.buttons[1].x, 11 + r.button_width + 2);
}

}  // namespace
