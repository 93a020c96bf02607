#pragma once
// The colour tables of stars (by star type 1..9) and planets (by planet class). Lookups return false
// for a type or class outside the tables and leave the output alone; Body reports those.

struct color_rgb {
    int r = 0, g = 0, b = 0;
};

struct gl_color {
    float r = 0, g = 0, b = 0;
};

// 'R', 'N', 'M', 'K', 'G', 'F', 'A', 'B', 'O'; 'X' outside 1..9.
char star_class_letter(int star_type);
// The markup that colours the letter in text ("~H~Y" for G); empty outside 1..9.
const char* star_class_markup(int star_type);

bool star_insystem_color(int star_type, gl_color* out);
bool star_starmap_color(int star_type, color_rgb* out);
bool star_saturation_color(int star_type, color_rgb* out);
// The saturation colour with each channel times k / 256 (k by type).
bool star_ring_color(int star_type, color_rgb* out);

bool planet_class_color(int planet_class, gl_color* out);
