// PlaneRule.cpp — the bitmaps' colour rules as formulas of a picture's plane lines: the formulas
// worked out once, and rows packed by them sixteen bytes at a time (SSE2) or eight.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grob/private/ColourRows.h"

namespace {

// Each byte's bits in the other order: a plane line's leftmost pixel is its top bit, the object's
// its lowest.
uint64_t ReverseBitsOfBytes(uint64_t bits) {
    bits = ((bits >> 1) & 0x5555555555555555u) | ((bits & 0x5555555555555555u) << 1);
    bits = ((bits >> 2) & 0x3333333333333333u) | ((bits & 0x3333333333333333u) << 2);
    return ((bits >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((bits & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

}  // namespace

PlaneRule::PlaneRule(uint32_t firstSetColours, uint32_t secondSetColours) {
    const uint32_t sets[2] = {firstSetColours, secondSetColours};
    int fewest = 2 * 16 + 1;
    for (unsigned complemented = 0; complemented < 16; ++complemented) {
        // Each rule over the planes as taken, then its products by the Moebius transform.
        uint8_t forms[2][16];
        int count = 0;
        for (int bitmap = 0; bitmap < 2; ++bitmap) {
            uint8_t* form = forms[bitmap];
            for (unsigned taken = 0; taken < 16; ++taken)
                form[taken] = (sets[bitmap] >> (taken ^ complemented)) & 1u;
            for (unsigned plane = 1; plane < 16; plane <<= 1)
                for (unsigned s = 0; s < 16; ++s)
                    if ((s & plane) != 0) form[s] ^= form[s ^ plane];
            for (unsigned s = 0; s < 16; ++s) count += form[s];
        }
        if (count >= fewest) continue;
        fewest = count;
        for (unsigned plane = 0; plane < 4; ++plane)
            flips_[plane] = ((complemented >> plane) & 1u) != 0 ? ~uint64_t{0} : 0;
        for (int bitmap = 0; bitmap < 2; ++bitmap) {
            productCount_[bitmap] = 0;
            for (unsigned s = 0; s < 16; ++s) {
                if (forms[bitmap][s] == 0) continue;
                for (unsigned plane = 0; plane < 4; ++plane)
                    products_[bitmap][productCount_[bitmap]][plane] =
                        ((s >> plane) & 1u) != 0 ? 0 : ~uint64_t{0};
                ++productCount_[bitmap];
            }
        }
    }
}

void PlaneRule::SetPixels(const uint64_t planes[4], uint64_t set[2]) const {
    const uint64_t taken[4] = {planes[0] ^ flips_[0], planes[1] ^ flips_[1], planes[2] ^ flips_[2],
                               planes[3] ^ flips_[3]};
    for (int bitmap = 0; bitmap < 2; ++bitmap) {
        uint64_t bits = 0;
        for (int n = 0; n < productCount_[bitmap]; ++n) {
            const uint64_t* absent = products_[bitmap][n];
            bits ^= (taken[0] | absent[0]) & (taken[1] | absent[1]) & (taken[2] | absent[2]) &
                    (taken[3] | absent[3]);
        }
        set[bitmap] = ReverseBitsOfBytes(bits);
    }
}

void PlaneRule::PackRow(const uint8_t* const lines[4], int planes, std::size_t count,
                        uint8_t* first, uint8_t* second) const {
    uint8_t* const rows[2] = {first, second};
    const int bitmaps = second != nullptr ? 2 : 1;
    std::size_t b = 0;
#if defined(__SSE2__)
    // The same formulas on two words at once, their masks worked out for the row.
    __m128i flips[4];
    for (int plane = 0; plane < 4; ++plane)
        flips[plane] = _mm_set1_epi64x(static_cast<long long>(flips_[plane]));
    __m128i absent[2][16][4];
    for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
        for (int n = 0; n < productCount_[bitmap]; ++n)
            for (int plane = 0; plane < 4; ++plane)
                absent[bitmap][n][plane] =
                    _mm_set1_epi64x(static_cast<long long>(products_[bitmap][n][plane]));
    const __m128i ones = _mm_set1_epi8(0x55);
    const __m128i twos = _mm_set1_epi8(0x33);
    const __m128i fours = _mm_set1_epi8(0x0F);
    for (; b + 16 <= count; b += 16) {
        __m128i taken[4];
        for (int plane = 0; plane < 4; ++plane)
            taken[plane] =
                plane < planes
                    ? _mm_xor_si128(
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[plane] + b)),
                          flips[plane])
                    : flips[plane];
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap) {
            __m128i bits = _mm_setzero_si128();
            for (int n = 0; n < productCount_[bitmap]; ++n) {
                const __m128i* out = absent[bitmap][n];
                const __m128i low =
                    _mm_and_si128(_mm_or_si128(taken[0], out[0]), _mm_or_si128(taken[1], out[1]));
                const __m128i high =
                    _mm_and_si128(_mm_or_si128(taken[2], out[2]), _mm_or_si128(taken[3], out[3]));
                bits = _mm_xor_si128(bits, _mm_and_si128(low, high));
            }
            bits = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 1), ones),
                                _mm_slli_epi64(_mm_and_si128(bits, ones), 1));
            bits = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 2), twos),
                                _mm_slli_epi64(_mm_and_si128(bits, twos), 2));
            bits = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 4), fours),
                                _mm_slli_epi64(_mm_and_si128(bits, fours), 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[bitmap] + b), bits);
        }
    }
#endif
    // Eight bytes of each line at a time, then the rest together.
    uint64_t words[4] = {0, 0, 0, 0};
    uint64_t set[2];
    for (; b + 8 <= count; b += 8) {
        for (int plane = 0; plane < planes; ++plane)
            std::memcpy(&words[plane], lines[plane] + b, 8);
        SetPixels(words, set);
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
            std::memcpy(rows[bitmap] + b, &set[bitmap], 8);
    }
    if (b < count) {
        const std::size_t rest = count - b;
        uint64_t last[4] = {0, 0, 0, 0};
        for (int plane = 0; plane < planes; ++plane)
            std::memcpy(&last[plane], lines[plane] + b, rest);
        SetPixels(last, set);
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
            std::memcpy(rows[bitmap] + b, &set[bitmap], rest);
    }
}
