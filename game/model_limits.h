#pragma once

#include <cstddef>
#include <string>
// How much the model holds at most, so that a server that sends too much (or garbage) cannot make the
// client grow without end. Each is far above what a game needs; what passes a limit is logged and
// skipped.

constexpr int MOST_BODIES = 65536;
constexpr int MOST_BODIES_PER_MESSAGE = 4096;
constexpr int MOST_SHIPS = 4096;
constexpr int MOST_CREW = 4096;
constexpr int MOST_SECTORS = 65536;  // about 70 MB of star map
constexpr int MOST_FLUXES = 65536;
constexpr int MOST_MINING_CLAIMS = 1024;
constexpr int MOST_MINING_BLOCKS = 262144;  // over all claims, about 25 MB
constexpr int MOST_STARPORTS = 4096;
constexpr long long MOST_SURFACE_POINTS = 8 * 1024 * 1024;   // over all bodies, 64 MB of heights and colours
constexpr int MOST_PER_REQUEST = 256;                        // sectors or blocks in one request packet
constexpr int BATCH_DELAY_MS = 100;                          // between request packets of one cache
constexpr size_t MOST_LOCATION_TEXT = 255;                   // a real one is under 60 characters
constexpr size_t MOST_NAME_TEXT = 255;                       // ship and crew names are cut there
constexpr long long MOST_GLOBE_BYTES = 256 * 1024 * 1024;    // over all globes built
constexpr long long MOST_STARPORT_BYTES = 32 * 1024 * 1024;  // over all starport copies

// A name of at most MOST_NAME_TEXT bytes: a longer one is cut before the first UTF-8 character that
// would not fit whole.
inline std::string cut_name(const std::string& text) {
    if (text.size() <= MOST_NAME_TEXT)
        return text;
    size_t end = MOST_NAME_TEXT;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
    return text.substr(0, end);
}
