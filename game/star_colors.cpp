/*
 * Answers star and planet colour lookups from two constant tables. Stars use a nine-row table
 * indexed by star type minus one, and each lookup goes through star(), which rejects types outside
 * 1..9. Planets are found by a linear search on class. The ring colour is derived from the
 * saturation colour rather than stored.
 */
#include "game/star_colors.h"

namespace {

// The insystem colour is in floats, the starmap and saturation colours are integer channels, and
// ring_scale is a factor over 256.
struct star_row {
    char letter;
    const char* markup;
    gl_color insystem;
    color_rgb starmap;
    color_rgb saturation;
    int ring_scale;
};

const star_row star_rows[9] = {
    {'R', "~R", {1.0f, 0.0f, 0.0f}, {255, 0, 0}, {255, 0, 0}, 128},
    {'N', "~R", {1.0f, 0.25f, 0.0f}, {255, 63, 0}, {255, 63, 0}, 128},
    {'M', "~H~R", {1.0f, 0.5f, 0.0f}, {255, 127, 0}, {255, 127, 0}, 128},
    {'K', "~Y", {1.0f, 0.75f, 0.0f}, {255, 191, 0}, {255, 191, 0}, 128},
    {'G', "~H~Y", {1.0f, 0.88f, 0.0f}, {255, 224, 0}, {255, 224, 0}, 128},
    {'F', "~H~W", {1.0f, 1.0f, 0.5f}, {255, 255, 127}, {255, 255, 127}, 128},
    {'A', "~H~W", {1.0f, 1.0f, 1.0f}, {255, 255, 255}, {204, 229, 255}, 153},
    {'B', "~H~C", {1.0f, 1.0f, 1.0f}, {255, 255, 255}, {127, 191, 255}, 230},
    {'O', "~H~C", {1.0f, 1.0f, 1.0f}, {255, 255, 255}, {0, 127, 255}, 256},
};

// Maps type 1..9 to rows 0..8; any other type gives null, and each public lookup checks for that.
const star_row* star(int star_type) {
    return (star_type >= 1 && star_type <= 9) ? &star_rows[star_type - 1] : nullptr;
}

struct planet_row {
    int planet_class;
    gl_color color;
};

// Each class appears once, so the first match is the only match and the order of the rows does not
// matter.
const planet_row planet_rows[] = {
    {1, {0.9f, 0.4f, 0.7f}},    {2, {0.8f, 0.4f, 0.8f}},  {10, {0.9f, 0.68f, 0.45f}},
    {16, {0.9f, 0.68f, 0.45f}}, {11, {1.0f, 0.0f, 0.0f}}, {21, {1.0f, 0.0f, 0.0f}},
    {12, {0.9f, 0.3f, 0.0f}},   {13, {1.0f, 1.0f, 1.0f}}, {22, {1.0f, 1.0f, 1.0f}},
    {14, {0.0f, 0.5f, 1.0f}},   {15, {1.0f, 1.0f, 0.0f}}, {20, {0.7f, 0.7f, 0.7f}},
};

}  // namespace

char star_class_letter(int star_type) {
    const star_row* row = star(star_type);
    return row ? row->letter : 'X';
}

const char* star_class_markup(int star_type) {
    const star_row* row = star(star_type);
    return row ? row->markup : "";
}

// out is written only when the type is known, so the caller's value survives a false return.
bool star_insystem_color(int star_type, gl_color* out) {
    const star_row* row = star(star_type);
    if (row)
        *out = row->insystem;
    return row != nullptr;
}

bool star_starmap_color(int star_type, color_rgb* out) {
    const star_row* row = star(star_type);
    if (row)
        *out = row->starmap;
    return row != nullptr;
}

bool star_saturation_color(int star_type, color_rgb* out) {
    const star_row* row = star(star_type);
    if (row)
        *out = row->saturation;
    return row != nullptr;
}

bool star_ring_color(int star_type, color_rgb* out) {
    const star_row* row = star(star_type);
    if (!row)
        return false;
    int k = row->ring_scale;
    *out = color_rgb{row->saturation.r * k / 256, row->saturation.g * k / 256, row->saturation.b * k / 256};
    return true;
}

// A class missing from the table returns false and leaves out untouched.
bool planet_class_color(int planet_class, gl_color* out) {
    for (const planet_row& row : planet_rows)
        if (row.planet_class == planet_class) {
            *out = row.color;
            return true;
        }
    return false;
}
