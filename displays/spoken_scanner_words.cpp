/*
 * Puts the scanner's measures into words for a speech engine. Two helpers format numbers: grouped
 * gives whole numbers with thousands separators, and short_number gives two figures. A third
 * helper gives the mathematical angle of an offset. Distances switch from kilometres to
 * astronomical units at a hundredth of one. Bearings are read on a twelve-hour clock turned with
 * the heading, or on an eight-point compass.
 */
#include "displays/spoken_scanner_words.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double metres_per_au = 1.495978707e11;
constexpr double pi = 3.14159265358979323846;

// "42,000" for 42000.4: whole numbers with thousands separated, as a speech engine reads them well.
std::string grouped(double value) {
    // Rounds to the nearest whole number first, so 999.6 gives "1,000". The sign is taken off
    // before grouping and put back after.
    const long long whole = std::llround(value);
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return whole < 0 ? "-" + out : out;
}

// Two significant figures at most, without trailing zeros: 1.3, 0.05, 12.
std::string short_number(double value) {
    char text[32];
    // The number of decimals follows the size: 12.4 gives "12", 1.30 gives "1.3", 0.50 gives
    // "0.5". Zeros are trimmed only when a point is present, so "10" keeps its zero.
    if (value >= 10)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (value >= 1)
        std::snprintf(text, sizeof text, "%.1f", value);
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

// Degrees of (dx, dy) counter-clockwise from east.
double angle_of(double dx, double dy) {
    return std::atan2(dy, dx) * 180.0 / pi;
}

}  // namespace

std::string system_distance_words(double metres) {
    if (!std::isfinite(metres))
        return "far away";
    if (metres < 1000)
        return "here";
    if (metres < metres_per_au / 100)
        return grouped(metres / 1000) + " km";
    return short_number(metres / metres_per_au) + " AU";
}

std::string interstellar_distance_words(double light_years) {
    if (!std::isfinite(light_years))
        return "far away";
    if (light_years < 0.1)
        return "here";
    const std::string number = short_number(light_years);
    return number + (number == "1" ? " light-year" : " light-years");
}

double relative_bearing(double dx, double dy, int heading) {
    // Clockwise from the heading: the server's angles run counter-clockwise.
    double turn = std::fmod(double(heading) - angle_of(dx, dy), 360.0);
    if (turn < 0)
        turn += 360;
    return turn;
}

int clock_hour(double dx, double dy, int heading) {
    // Rounds to the nearest 30 degrees, so 105 gives 4. From 345 up the result rounds to 12, which
    // %12 turns to 0 and the next line names 12.
    const int hour = int(std::lround(relative_bearing(dx, dy, heading) / 30.0)) % 12;
    return hour == 0 ? 12 : hour;
}

std::string clock_bearing_words(double dx, double dy, int heading) {
    if (dx == 0 && dy == 0)
        return "here";
    return std::to_string(clock_hour(dx, dy, heading)) + " o'clock";
}

std::string compass_bearing_words(double dx, double dy) {
    if (dx == 0 && dy == 0)
        return "here";
    static const char* const points[8] = {"east", "north-east", "north", "north-west",
                                          "west", "south-west", "south", "south-east"};
    double angle = std::fmod(angle_of(dx, dy), 360.0);
    if (angle < 0)
        angle += 360;
    // Eight 45-degree sectors centred on the points: 22 degrees is east and 23 north-east. 337.5
    // and up rounds to 8, which % 8 wraps to east.
    return points[int(std::lround(angle / 45.0)) % 8];
}

// Classes 10 and 16 share one phrase; any class not listed here falls back to "planet".
const char* planet_class_words(int planet_class) {
    switch (planet_class) {
        case 1:
            return "gas giant";
        case 2:
            return "deep atmosphere";
        case 10:
        case 16:
            return "desert world";
        case 11:
            return "molten world";
        case 21:
            return "small molten world";
        case 12:
            return "hothouse world";
        case 13:
            return "frozen world";
        case 22:
            return "small frozen world";
        case 14:
            return "ocean world";
        case 15:
            return "temperate world";
        case 20:
            return "small rocky world";
        default:
            return "planet";
    }
}
