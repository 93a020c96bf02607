/*
 * Builds the button and background themes from packed colour tables on first use, and keeps which
 * of each is current plus one background style shared by all background themes. The setters look a
 * theme up by index, log and fall back when it is unknown; only a button change is broadcast.
 * draw_background() paints a bitmap in the current or a given theme, reseeding its own generator
 * per row band so a bitmap of a given size always gets the same pattern.
 */
#include "widgets/core/velk_theme.h"

#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/test_resets.h"
#include "widgets/core/color_contrast.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_widget_registry.h"

// The menu's nine indices, in the order of the tables' first nine rows.
const int velk_theme_indices[velk_theme_count] = {0, 1, 2, 40, 50, 60, 70, 80, 90};

namespace {

// Packed 0xRRGGBB colours, one per theme slot, turned into velk_color when the tables are built.
struct button_theme_row {
    int index;
    const char* name;
    uint32_t slots[theme_slot_count];
};

constexpr int table_size = velk_theme_count + 1;  // the menu's nine, then high contrast

constexpr button_theme_row button_theme_rows[table_size] = {
    {0, "yellow", {0xc0c000, 0x606060, 0xffffff, 0xc0c000, 0x404040, 0xffffff, 0x303030,
                   0xffffff, 0xffff00, 0x404040, 0xffffff, 0x808000, 0x303030, 0xc0c0c0,
                   0x303030, 0xffffff, 0xc0c000, 0x202020, 0xffffff, 0x202020, 0x606060}},
    {1, "blue", {0x3030c0, 0x000050, 0xffff00, 0x3030c0, 0x000040, 0xffff00, 0x000030,
                 0xffff00, 0x4040ff, 0x000040, 0xffff00, 0x000080, 0x000030, 0xc0c0c0,
                 0x000030, 0xffff00, 0x0000c0, 0x000020, 0xffff00, 0x000020, 0x606060}},
    {2, "red", {0xc00000, 0x500000, 0xffffff, 0x606060, 0x400000, 0xffffff, 0x300000,
                0xffffff, 0x808080, 0x400000, 0xffffff, 0x404040, 0x300000, 0xc0c0c0,
                0x300000, 0xffffff, 0x606060, 0x200000, 0xffffff, 0x200000, 0x606060}},
    {40, "brown", {0xa06040, 0x503020, 0xffffff, 0x606060, 0x403020, 0xffffff, 0x302010,
                   0xffffff, 0x808080, 0x403020, 0xffffff, 0x404040, 0x302010, 0xc0c0c0,
                   0x302010, 0xffffff, 0x606060, 0x201810, 0xffffff, 0x201810, 0x606060}},
    {50, "ygreen", {0x90c000, 0x486000, 0xffffff, 0x90c000, 0x304000, 0xffffff, 0x203000,
                    0xffffff, 0xc0ff00, 0x304000, 0xffffff, 0x608000, 0x203000, 0xc0c0c0,
                    0x203000, 0xffffff, 0x90c000, 0x102000, 0xffffff, 0x102000, 0x606060}},
    {60, "green", {0x00c000, 0x005000, 0xffffff, 0x306030, 0x004000, 0xffffff, 0x003000,
                   0xffffff, 0x408040, 0x004000, 0xffffff, 0x204020, 0x003000, 0xc0c0c0,
                   0x003000, 0xffffff, 0x306030, 0x002000, 0xffffff, 0x002000, 0x606060}},
    {70, "cyan", {0x3090c0, 0x004050, 0xffffff, 0x3090c0, 0x003040, 0xffffff, 0x002030,
                  0xffffff, 0x40c0ff, 0x003040, 0xffffff, 0x006080, 0x002030, 0xc0c0c0,
                  0x002030, 0xffffff, 0x0090c0, 0x001820, 0xffffff, 0x001820, 0x606060}},
    {80, "purple", {0xc060c0, 0x500050, 0xffffff, 0x603060, 0x400040, 0xffffff, 0x300030,
                    0xffffff, 0x804080, 0x400040, 0xffffff, 0x402040, 0x300030, 0xc0c0c0,
                    0x300030, 0xffffff, 0x603060, 0x200020, 0xffffff, 0x200020, 0x606060}},
    {90, "grey", {0xc0c0c0, 0x505050, 0xffffff, 0x808080, 0x404040, 0xffffff, 0x303030,
                  0xffffff, 0x808080, 0x404040, 0xffffff, 0x404040, 0x202020, 0xc0c0c0,
                  0x303030, 0xffffff, 0x606060, 0x202020, 0xffffff, 0x202020, 0x606060}},
    // White and yellow on black; pressed buttons turn black on yellow; disabled ones stay legible.
    {velk_high_contrast_theme, "contrast", {0xffff00, 0x000000, 0xffffff, 0xffff00, 0x000000, 0xffff00,
                                            0x000000, 0xffff00, 0xffffff, 0x000000, 0xffffff, 0xffffff,
                                            0xffff00, 0x000000, 0xffff00, 0x000000, 0xffffff, 0xffff00,
                                            0x000000, 0x000000, 0xb0b0b0}},
};

// Three packed colours: draw_background fills solid with c, draws mazes in a and b, and bubbles in
// c, b then a.
struct background_theme_row {
    int index;
    const char* name;
    uint32_t a, b, c;
};

constexpr background_theme_row background_theme_rows[table_size] = {
    {0, "yellow", 0x505000, 0x383800, 0x202000},
    {1, "blue", 0x000060, 0x000040, 0x000020},
    {2, "red", 0x500000, 0x380000, 0x200000},
    {40, "brown", 0x502010, 0x381810, 0x201008},
    {50, "ygreen", 0x305000, 0x203800, 0x102000},
    {60, "green", 0x005000, 0x003000, 0x002000},
    {70, "cyan", 0x003850, 0x002840, 0x001830},
    {80, "purple", 0x500050, 0x380038, 0x200020},
    {90, "grey", 0x404040, 0x202020, 0x101010},
    {velk_high_contrast_theme, "contrast", 0x000000, 0x000000, 0x000000},
};

// The default for reset() and for an unknown button theme index.
constexpr int default_theme_index = 90;

// current_button points into `button`, a fixed array inside a static object, so the pointer stays
// valid for the program's life.
struct theme_tables {
    velk_button_theme button[table_size];
    velk_background_theme background[table_size];
    const velk_button_theme* current_button = nullptr;
    int current_background = 0;   // position in `background`
    int style = background_none;  // shared by all background themes

    theme_tables() {
        for (int i = 0; i < table_size; ++i) {
            button[i].index = button_theme_rows[i].index;
            // Only the high-contrast row gets strong borders.
            button[i].strong_borders = button_theme_rows[i].index == velk_high_contrast_theme;
            button[i].name = button_theme_rows[i].name;
            for (int s = 0; s < theme_slot_count; ++s) {
                button[i].colors[s] = velk_color::from_rgb(button_theme_rows[i].slots[s]);
            }
            background[i].index = background_theme_rows[i].index;
            background[i].name = background_theme_rows[i].name;
            background[i].a = velk_color::from_rgb(background_theme_rows[i].a);
            background[i].b = velk_color::from_rgb(background_theme_rows[i].b);
            background[i].c = velk_color::from_rgb(background_theme_rows[i].c);
        }
        // Run here so a default theme is current before any setter is called.
        reset();
    }
    void reset() {
        current_button = find_button(default_theme_index);
        current_background = find_background(default_theme_index);
        style = background_none;
    }
    const velk_button_theme* find_button(int index) const {
        for (const auto& t : button) {
            if (t.index == index) {
                return &t;
            }
        }
        return nullptr;
    }
    int find_background(int index) const {
        for (int i = 0; i < table_size; ++i) {
            if (background[i].index == index) {
                return i;
            }
        }
        return -1;
    }
    const velk_background_theme& current_background_theme() {
        // The style is stored once and copied into the entry on each read, so the returned theme
        // reflects the latest set_background_style().
        background[current_background].style = style;
        return background[current_background];
    }
};

theme_tables& tables() {
    // Built on the first call; C++ initialises this static exactly once, even under concurrent
    // first calls.
    static theme_tables instance;
    return instance;
}

}  // namespace

const velk_button_theme& get_button_theme() {
    // Never null: reset() runs in construction and the default index has a row.
    return *tables().current_button;
}

const velk_button_theme* find_button_theme(int index) {
    return tables().find_button(index);
}

void set_button_theme_color(int index) {
    theme_tables& t = tables();
    const velk_button_theme* theme = t.find_button(index);
    if (!theme) {
        if (log_level > 1) {
            log_printf("Error in set_button_theme_color() - null theme for index %d.\n", index);
        }
        theme = t.find_button(default_theme_index);
    }
    // Re-selecting the current theme sends no broadcast.
    if (theme == t.current_button) {
        return;
    }
    t.current_button = theme;
    broadcast_theme_changed();
}

const velk_background_theme& get_background_theme() {
    return tables().current_background_theme();
}

const velk_background_theme* find_background_theme(int index) {
    theme_tables& t = tables();
    int at = t.find_background(index);
    if (at < 0) {
        return nullptr;
    }
    // Stamps the shared style, as get_background_theme() does.
    t.background[at].style = t.style;
    return &t.background[at];
}

void set_background_theme_color(int index) {
    theme_tables& t = tables();
    int at = t.find_background(index);
    if (at < 0) {
        if (log_level > 1) {
            log_printf("Error in set_background_theme_color() - null theme for index %d.\n", index);
        }
        // An unknown background index falls back to index 1, not to the default reset() uses.
        at = t.find_background(1);
    }
    t.current_background = at;
}

void set_background_style(int style) {
    // Tied to no theme: it applies to whichever background theme is read next.
    tables().style = style;
}

void velk_themes_reset_for_tests() {
    tables().reset();
}

// --- background patterns ---

namespace {

void draw_maze_row(velk_bitmap& bitmap, Random& generator, int y, int width, int style,
                   const velk_background_theme& theme) {
    // One random value per 5-pixel cell. Style 3 draws a diagonal whose direction is bit 0 and
    // colour (b or a) bit 1. The others draw a 5-pixel line from the cell corner in one of four
    // directions by r % 4, in b; style 2 uses a when bits 2, 3 and 4 are all clear.
    for (int x = 0; x < width; x += 5) {
        const uint32_t r = generator.next();
        if (style == background_maze3) {
            const velk_color color = (r & 2) ? theme.b : theme.a;
            if (r & 1) {
                bitmap.draw_line(x, y, x + 5, y + 5, color);
            } else {
                bitmap.draw_line(x + 5, y, x, y + 5, color);
            }
            continue;
        }
        velk_color color = theme.b;
        if (style == background_maze2 && (r & (4 | 8 | 16)) == 0) {
            color = theme.a;
        }
        switch (r % 4) {
            case 0:
                bitmap.draw_line(x, y, x + 5, y, color);
                break;
            case 1:
                bitmap.draw_line(x, y, x, y + 5, color);
                break;
            case 2:
                bitmap.draw_line(x, y, x - 5, y, color);
                break;
            default:
                bitmap.draw_line(x, y, x, y - 5, color);
                break;
        }
    }
}

void draw_bubbles(velk_bitmap& bitmap, Random& generator, const velk_background_theme& theme) {
    const int width = bitmap.width(), height = bitmap.height();
    const velk_color black(0, 0, 0);
    // Four passes over 16 x 16 cells in c, c, b and a, each drawing over the last. Pass 0 seeds
    // its first band with 1097233 and adds 128144 per band; each later pass starts 137 higher and
    // adds 16 more per band.
    for (int pass = 0; pass < 4; ++pass) {
        const velk_color color = pass < 2 ? theme.c : (pass == 2 ? theme.b : theme.a);
        uint32_t seed = 1097233u + 137u * uint32_t(pass);
        const uint32_t row_step = 128144u + 16u * uint32_t(pass);
        for (int y0 = 0; y0 < height; y0 += 16) {
            generator.reset();
            generator.seed(seed);
            seed += row_step;
            // Columns start at -16 so bubbles from a cell off the left edge can reach into the
            // bitmap.
            for (int x0 = -16; x0 < width; x0 += 16) {
                const uint32_t r1 = generator.next(), r2 = generator.next(), r3 = generator.next();
                const int cx = x0 + int(r1 % 16), cy = y0 + int(r2 % 16);
                const int radius = 2 + int((r3 / 4) % 4);
                bitmap.DrawFilledCircle(cx, cy, float(radius), color);
                // Blacking out radius - 1 leaves a ring; radius is 2 to 5, centred anywhere in the
                // cell.
                bitmap.DrawFilledCircle(cx, cy, float(radius - 1), black);
            }
        }
    }
}

}  // namespace

void draw_background(velk_bitmap& bitmap, const velk_background_theme& theme, int style) {
    if (!bitmap.is_ok()) {
        return;
    }
    // The pattern generator belongs to the background code alone, so drawing never disturbs the
    // process-wide sequence.
    static Random generator;
    const velk_color black(0, 0, 0);
    switch (style) {
        case background_solid:
            bitmap.Clear(theme.c);
            return;
        case background_maze1:
        case background_maze2:
        case background_maze3:
            bitmap.Clear(black);
            // Rows are 5 pixels apart, each reseeded with its y, so a row looks the same at every
            // redraw and a wider bitmap only extends it.
            for (int y = 0; y < bitmap.height(); y += 5) {
                generator.reset();
                generator.seed(uint32_t(y));
                draw_maze_row(bitmap, generator, y, bitmap.width(), style, theme);
            }
            return;
        case background_bubbles:
            bitmap.Clear(black);
            draw_bubbles(bitmap, generator, theme);
            return;
        // Any other style gives plain black.
        default:
            bitmap.Clear(black);
            return;
    }
}

void draw_background(velk_bitmap& bitmap) {
    const velk_background_theme& theme = get_background_theme();
    // Uses the shared style stamped into the current theme.
    draw_background(bitmap, theme, theme.style);
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// Runs during static initialisation and only registers the reset function.
[[maybe_unused]] const bool velk_themes_reset_registered =
    register_reset_for_tests(reset_layer::widgets, "velk_themes", &velk_themes_reset_for_tests);
}  // namespace

tab_behind_labels tab_labels_behind(const velk_button_theme& theme) {
    // Both labels are chosen for the toggle's pressed fill.
    const velk_color fill = theme.colors[theme_toggle_pressed_fill];
    tab_behind_labels labels;
    // Red says "new text" on every theme; where the fill is too close to it, a darker or lighter red.
    labels.marked =
        first_readable(fill, {velk_color(255, 0, 0), velk_color(192, 0, 0), velk_color(255, 112, 112),
                              velk_color(128, 0, 0), velk_color(255, 176, 176), velk_color(96, 0, 0)});
    // High contrast takes its pressed-label colour; other themes use a fixed light grey.
    labels.other =
        theme.strong_borders ? theme.colors[theme_toggle_pressed_label] : velk_color(192, 192, 192);
    return labels;
}
