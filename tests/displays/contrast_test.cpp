// Low vision: the marks a player looks for keep a readable contrast (4.5:1) against what they are drawn
// on, on every theme: the new-text mark of a tab, and the star map's cell cursor over anything the map
// may draw beneath it.

#include <gtest/gtest.h>

#include "displays/star_map_cells.h"
#include "widgets/core/color_contrast.h"
#include "widgets/core/velk_theme.h"

TEST(color_contrast, ratios_of_known_pairs) {
    const struct {
        velk_color a, b;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},      {{255, 255, 255}, {0, 0, 0}, 21.0},
        {{128, 128, 128}, {128, 128, 128}, 1.0}, {{255, 0, 0}, {255, 255, 255}, 4.0},
        {{0, 0, 255}, {255, 255, 255}, 8.59},    {{118, 118, 118}, {255, 255, 255}, 4.54},
    };
    for (const auto& c : cases) EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01);
    EXPECT_EQ(first_readable({255, 255, 255}, {{255, 255, 0}, {0, 0, 128}}), velk_color(0, 0, 128));
    EXPECT_EQ(first_readable({128, 128, 128}, {{120, 120, 120}}), velk_color(0, 0, 0));
}

TEST(color_contrast, a_tabs_new_text_mark_reads_on_every_theme) {
    std::vector<int> themes(velk_theme_indices, velk_theme_indices + velk_theme_count);
    themes.push_back(velk_high_contrast_theme);
    for (int index : themes) {
        const velk_button_theme* theme = find_button_theme(index);
        ASSERT_NE(theme, nullptr) << index;
        const tab_behind_labels labels = tab_labels_behind(*theme);
        const velk_color fill = theme->colors[theme_toggle_pressed_fill];
        EXPECT_GE(contrast_ratio(labels.marked, fill), readable_contrast) << theme->name;
        EXPECT_NE(labels.marked, labels.other) << theme->name << ": the mark must differ from the other tabs";
        EXPECT_GT(labels.marked.red, labels.marked.green) << theme->name << ": still a red";
    }
}

TEST(color_contrast, the_star_map_cursor_reads_on_anything_beneath_it) {
    // The cursor is two colours side by side: one of them must read on each colour the map can draw
    // (cells, nebulae, their blends, stars, fluxes, ships), so every colour is tried.
    double worst = 21;
    velk_color worst_at;
    for (int r = 0; r <= 255; r += 5)
        for (int g = 0; g <= 255; g += 5)
            for (int b = 0; b <= 255; b += 5) {
                const velk_color under(r, g, b);
                const double best = std::max(contrast_ratio(star_map_cell::cursor_light, under),
                                             contrast_ratio(star_map_cell::cursor_dark, under));
                if (best < worst) {
                    worst = best;
                    worst_at = under;
                }
            }
    EXPECT_GE(worst, readable_contrast)
        << "(" << worst_at.red << ", " << worst_at.green << ", " << worst_at.blue << ")";
}
