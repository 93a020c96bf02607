// A colour as the owner-drawn widgets use it: three channels, each 0 to 255.
#pragma once

#include <cstdint>

struct velk_color {
    int red = 0;
    int green = 0;
    int blue = 0;

    constexpr velk_color() = default;
    constexpr velk_color(int r, int g, int b) : red(r), green(g), blue(b) {}

    // From a packed 0xRRGGBB value, the form the colour tables are written in.
    static constexpr velk_color from_rgb(uint32_t rgb) {
        return velk_color(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
    }
    constexpr uint32_t to_rgb() const {
        return (uint32_t(red & 0xff) << 16) | (uint32_t(green & 0xff) << 8) | uint32_t(blue & 0xff);
    }
    // The 32-bit pixel (bytes blue, green, red, alpha in memory) with the given alpha.
    constexpr uint32_t to_pixel(uint32_t alpha = 255) const { return (alpha << 24) | to_rgb(); }
    static constexpr velk_color from_pixel(uint32_t pixel) { return from_rgb(pixel & 0xffffff); }

    constexpr bool operator==(const velk_color&) const = default;
};
