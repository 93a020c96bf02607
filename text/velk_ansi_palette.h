// The four ANSI colour palettes and the process-wide choice between them.
#pragma once

#include <cstdint>

// Entry order of every palette.
enum velk_palette_entry : int {
    pal_dwhite,
    pal_white,
    pal_bwhite,
    pal_dred,
    pal_red,
    pal_bred,
    pal_dyellow,
    pal_yellow,
    pal_byellow,
    pal_dgreen,
    pal_green,
    pal_bgreen,
    pal_dcyan,
    pal_cyan,
    pal_bcyan,
    pal_dblue,
    pal_blue,
    pal_bblue,
    pal_dpurple,
    pal_purple,
    pal_bpurple,
    pal_ddefault,
    pal_default,
    pal_bdefault,
    pal_entry_count
};

// Class names of the HTML export, dwhite to bpurple.
extern const char* const velk_palette_class_names[21];

// 0 default, 1 bright, 2 ZMud-style, 3 GMud-style; other modes select the default palette.
const uint32_t* velk_palette_for_mode(int mode);
const uint32_t* velk_current_palette();
void velk_set_palette_mode(int mode);
int velk_palette_mode();
