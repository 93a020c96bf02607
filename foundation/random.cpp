/*
 * Generates 32-bit values by a lag-8 multiply-with-carry step over eight state words, and turns
 * them into bounded integers, fractions and random text. Each instance records its built-in start,
 * so reset returns there and not to the last seed. The seed functions XOR values into the state
 * and then run the generator. velk_random seeds one shared instance once.
 */
#include "foundation/random.h"

#include <cstring>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "platform/entropy.h"
#include "platform/time.h"

namespace {

constexpr uint64_t multiplier = 809430660u;  // 0x303EEE84

const uint32_t built_in_state[8] = {0x7A3B91C5u, 0x1F04D8E3u, 0xC66A2F17u, 0x52E9B04Du,
                                    0x0D8F3A69u, 0xE1B7C52Bu, 0x3C4E6F81u, 0x9B2D1E57u};
constexpr uint32_t built_in_carry = 0x2F1C6B3Du;

}  // namespace

Random::Random() {
    memcpy(state_, built_in_state, sizeof state_);
    carry_ = built_in_carry;
    index_ = 0;
    memcpy(initial_state_, state_, sizeof state_);
    initial_index_ = index_;
    initial_carry_ = carry_;
}

uint32_t Random::next() {
    // The 64-bit product plus the carry cannot overflow. Its high half becomes the next carry, its
    // low half both the output and the new state word, and index_ cycles from 0 to 7.
    uint64_t t = static_cast<uint64_t>(state_[index_]) * multiplier + carry_;
    carry_ = static_cast<uint32_t>(t >> 32);
    uint32_t output = static_cast<uint32_t>(t);
    state_[index_] = output;
    index_ = (index_ + 1) & 7;
    return output;
}

int Random::rnd(int range) {
    if (range <= 1)
        return 1;
    if (range > (1 << 30)) {
        string_buffer report;
        report.appendf(
            "Error in Random::rnd(sint31 range), range %u was greater than 1<<30, probable negative "
            "input value.",
            static_cast<unsigned>(range));
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
    }
    // Small ranges scale the top 16 bits. For range 6 and x >> 16 = 65535, 6 * 65535 / 65536 = 5,
    // so the result is 6; the product stays below 2^32 because 10000 * 65535 does.
    if (range <= 10000) {
        uint32_t x = next();
        return static_cast<int>(static_cast<uint32_t>(range) * (x >> 16) / 65536u) + 1;
    }
    uint32_t x = next();
    uint32_t y = next();
    // The 32-bit mix times range, shifted down by 32, lies in 0 .. range - 1, so the result is 1
    // .. range.
    uint64_t mixed = static_cast<uint64_t>((x >> 16) ^ y);
    return 1 + static_cast<int>((mixed * static_cast<uint64_t>(range)) >> 32);
}

double Random::uniform() {
    // A 31-bit value times 2^-31, so the largest output is just below 1.
    return static_cast<double>(next() >> 1) * (1.0 / 2147483648.0);
}

void Random::base32_text(string_buffer& out, int n) {
    for (int i = 0; i < n; i++) {
        uint32_t d = next() >> 27;
        out.append(static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10)));
    }
}

void Random::uuid_text(string_buffer& out, int n) {
    char previous = 0;
    for (int i = 0; i < n; i++) {
        // This scales the top 16 bits to 0 .. 35. Letters that land on h, j or s move to the next
        // letter, and a g after a g becomes l, so i, k, t and l turn up more often than the other
        // letters.
        uint32_t d = ((next() >> 16) * 36u) >> 16;
        char c;
        if (d < 10) {
            c = static_cast<char>('0' + d);
        } else {
            c = static_cast<char>('a' + (d - 10));
            if (c == 'h' || c == 'j' || c == 's')
                c++;
            if (c == 'g' && previous == 'g')
                c = 'l';
        }
        out.append(c);
        previous = c;
    }
}

void Random::reset() {
    memcpy(state_, initial_state_, sizeof state_);
    index_ = initial_index_;
    carry_ = initial_carry_;
}

void Random::seed(uint32_t value) {
    uint32_t s = value;
    for (int word = 0; word < 8; word++) {
        s = s * 1664525u + 1013904223u;
        state_[word] ^= s;
    }
    // The eight generator steps carry the XOR-ed bits through the carry into the following words.
    for (int step = 0; step < 8; step++) next();
}

void Random::seed_bytes(const uint8_t bytes[16]) {
    for (int i = 0; i < 16; i++) seed(bytes[i]);
}

void Random::seed_from_clock() {
    // All 16 bytes are mixed in, the zero bytes past the clock value included, so each seed_bytes
    // call runs 16 seed rounds.
    uint8_t bytes[16] = {};
    uint64_t usec = get_time_usec();
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>(usec >> (8 * i));
    seed_bytes(bytes);
    uint8_t tick_bytes[16] = {};
    uint32_t tick = platform_tick_ms();
    for (int i = 0; i < 4; i++) tick_bytes[i] = static_cast<uint8_t>(tick >> (8 * i));
    seed_bytes(tick_bytes);
}

bool Random::seed_from_entropy() {
    // The clock goes in first, so a failed entropy read still leaves a state that differs from run
    // to run.
    seed_from_clock();
    uint32_t words[8];
    if (!platform_entropy(words, sizeof words)) {
        log_printf("Warning in Random::seed_from_entropy(), the system gave no entropy; seeded from the "
                   "clock only.\n");
        return false;
    }
    for (uint32_t word : words) seed(word);
    return true;
}

// reset() on this instance goes back to the unseeded built-in state, because initial_state_ is
// captured in the constructor before seeding.
Random& velk_random() {
    // Unseeded, every installation would create the same uuid and the same temporary names.
    static Random generator = [] {
        Random r;
        r.seed_from_entropy();
        return r;
    }();
    return generator;
}
