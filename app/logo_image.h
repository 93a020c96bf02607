// The built-in logo, a 172 x 43 PNG image carried in the program.
#pragma once

constexpr int LOGO_WIDTH = 172;
constexpr int LOGO_HEIGHT = 43;
extern const unsigned char LOGO_PNG[];
extern const unsigned int LOGO_PNG_SIZE;
