// The frames' CRC-32 (zlib's polynomial and conditioning). Whole frames of game text pass through it
// twice, once per side: with carry-less multiplication the bulk of a buffer is folded 64 bytes at a
// time (Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ", Intel 2009, in
// the bit-reflected form), and a byte table finishes what is left (zlib serves processors without
// the instructions).
#include "velk_rpc/velk_line_framer_basic.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELK_CRC32_FOLDING 1
#endif

namespace {

#ifdef VELK_CRC32_FOLDING
// One 128-bit fold: `into` multiplied forward past the next block, added to it.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold_into(__m128i into, __m128i next, __m128i k) {
    __m128i low = _mm_clmulepi64_si128(into, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(into, k, 0x11), next), low);
}

// Takes and returns the register form (not inverted); size is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t fold_crc32(const unsigned char* p, size_t size,
                                                              uint32_t crc) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    size -= 64;
    while (size >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k, 0x00), x6 = _mm_clmulepi64_si128(x2, k, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, k, 0x00), x8 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), x5), load(p));
        x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k, 0x11), x6), load(p + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k, 0x11), x7), load(p + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k, 0x11), x8), load(p + 48));
        p += 64;
        size -= 64;
    }
    // Four lanes into one, then the remaining 16-byte blocks.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold_into(x1, x2, k);
    x1 = fold_into(x1, x3, k);
    x1 = fold_into(x1, x4, k);
    while (size >= 16) {
        x1 = fold_into(x1, load(p), k);
        p += 16;
        size -= 16;
    }
    // 128 bits to 64, then Barrett reduction to 32.
    __m128i x2r = _mm_clmulepi64_si128(x1, k, 0x10);
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2r);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2r = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10), mask);
    x2r = _mm_clmulepi64_si128(x2r, k, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool folding_available() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}
#endif

// The shortest inputs (frame headers, the tail after folding) are most of the calls: a byte table
// costs less than zlib's set-up for them. From 16 bytes on zlib's word-wise loop is the faster.
struct byte_table {
    uint32_t entry[256];
    constexpr byte_table() : entry() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
constexpr byte_table crc_table;
constexpr uint32_t table_below = 16;
constexpr uint32_t fold_from = 64;

// Takes and returns the register form (not inverted).
inline uint32_t table_crc32(const unsigned char* p, uint32_t size, uint32_t crc) {
    for (uint32_t i = 0; i < size; ++i) crc = crc_table.entry[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

}  // namespace

uint32_t velk_crc32(const void* data, uint32_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (size < table_below)
        return ~table_crc32(p, size, ~0u);
#ifdef VELK_CRC32_FOLDING
    if (size >= fold_from && folding_available()) {
        const uint32_t folded = size & ~15u;
        const uint32_t crc = fold_crc32(p, folded, ~0u);
        return ~table_crc32(p + folded, size - folded, crc);
    }
#endif
    return static_cast<uint32_t>(crc32(0, p, size));
}
