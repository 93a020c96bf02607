#pragma once
// The spoken scanner's measures in words: distances (kilometres and astronomical units inside a
// system, light-years between the stars), bearings (a clock face turned with the ship's heading, or
// the compass for someone on foot) and the planet classes the model derives from a body's figures.

#include <string>

// Metres inside a system: "42,000 km" below a hundredth of an astronomical unit, else "1.3 AU"
// ("0.05 AU", "12 AU"); "here" below one kilometre.
std::string system_distance_words(double metres);
// "2.2 light-years", "1 light-year"; "here" below a tenth.
std::string interstellar_distance_words(double light_years);

// The bearing of (dx, dy) (x east, y north) seen from a ship with `heading` (degrees, 0 east, 90
// north, as the server gives it): "12 o'clock" dead ahead, "3 o'clock" to the right.
std::string clock_bearing_words(double dx, double dy, int heading);
// For someone without a heading: "north", "north-east", ... .
std::string compass_bearing_words(double dx, double dy);
// The hour (1..12) clock_bearing_words names.
int clock_hour(double dx, double dy, int heading);
// Degrees clockwise from the heading to (dx, dy), 0 to 360 (the hour times 30, unrounded).
double relative_bearing(double dx, double dy, int heading);

// "gas giant", "ocean world", ... for Body::planet_class(); "planet" for a class it does not know.
const char* planet_class_words(int planet_class);
