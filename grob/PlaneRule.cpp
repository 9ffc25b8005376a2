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
    // Swaps neighbouring bits, then pairs, then nibbles. The masks keep a bit from crossing into
    // the next byte, so the order of the bytes in the word doesn't matter. A byte 0x01 goes 0x02,
    // 0x08, 0x80.
    bits = ((bits >> 1) & 0x5555555555555555u) | ((bits & 0x5555555555555555u) << 1);
    bits = ((bits >> 2) & 0x3333333333333333u) | ((bits & 0x3333333333333333u) << 2);
    return ((bits >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((bits & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

}  // namespace

// Tries all 16 choices of planes to complement and keeps the one whose two formulas together need
// the fewest products. The choice is shared because SetPixels flips the planes once for both
// bitmaps.
PlaneRule::PlaneRule(uint32_t firstSetColours, uint32_t secondSetColours) {
    const uint32_t sets[2] = {firstSetColours, secondSetColours};
    // One more than the 32 products two bitmaps can need, so the first choice is accepted whatever
    // its count and the members are filled.
    int fewest = 2 * 16 + 1;
    for (unsigned complemented = 0; complemented < 16; ++complemented) {
        // Each rule over the planes as taken, then its products by the Moebius transform.
        uint8_t forms[2][16];
        int count = 0;
        for (int bitmap = 0; bitmap < 2; ++bitmap) {
            uint8_t* form = forms[bitmap];
            // `taken` is what the planes read after flipping, so the colour behind it is taken ^
            // complemented. For a set of colour 0 alone with complemented = 15, only form[15] is
            // 1, and it stays the only one after the transform: one product. With complemented =
            // 0, form[0] spreads to all 16 entries.
            for (unsigned taken = 0; taken < 16; ++taken)
                form[taken] = (sets[bitmap] >> (taken ^ complemented)) & 1u;
            // Works in place: form[s ^ plane] lacks the plane's bit, so this pass doesn't change
            // it before it is used. Afterwards form[s] is 1 when the product of the planes in s
            // belongs to the formula.
            for (unsigned plane = 1; plane < 16; plane <<= 1)
                for (unsigned s = 0; s < 16; ++s)
                    if ((s & plane) != 0) form[s] ^= form[s ^ plane];
            for (unsigned s = 0; s < 16; ++s) count += form[s];
        }
        // Equal counts keep the earlier choice. A better one overwrites the flips and restarts
        // each product list, and entries left beyond the new count are not read.
        if (count >= fewest) continue;
        fewest = count;
        for (unsigned plane = 0; plane < 4; ++plane)
            flips_[plane] = ((complemented >> plane) & 1u) != 0 ? ~uint64_t{0} : 0;
        for (int bitmap = 0; bitmap < 2; ++bitmap) {
            productCount_[bitmap] = 0;
            for (unsigned s = 0; s < 16; ++s) {
                if (forms[bitmap][s] == 0) continue;
                // A plane outside the product gets all ones, which makes its factor 1 when ORed
                // in. For s = 0 every factor is 1, so that product is the constant 1 and inverts
                // the whole sum.
                for (unsigned plane = 0; plane < 4; ++plane)
                    products_[bitmap][productCount_[bitmap]][plane] =
                        ((s >> plane) & 1u) != 0 ? 0 : ~uint64_t{0};
                ++productCount_[bitmap];
            }
        }
    }
}

// Evaluates both formulas on 64 pixels with bitwise operations alone. A bitmap with an empty
// colour set has no products and comes out as 0.
void PlaneRule::SetPixels(const uint64_t planes[4], uint64_t set[2]) const {
    const uint64_t taken[4] = {planes[0] ^ flips_[0], planes[1] ^ flips_[1], planes[2] ^ flips_[2],
                               planes[3] ^ flips_[3]};
    for (int bitmap = 0; bitmap < 2; ++bitmap) {
        uint64_t bits = 0;
        for (int n = 0; n < productCount_[bitmap]; ++n) {
            const uint64_t* absent = products_[bitmap][n];
            // The products are summed by exclusive or, so a pixel is set when an odd number of
            // them hold. A plain OR would be wrong wherever two products overlap.
            bits ^= (taken[0] | absent[0]) & (taken[1] | absent[1]) & (taken[2] | absent[2]) &
                    (taken[3] | absent[3]);
        }
        set[bitmap] = ReverseBitsOfBytes(bits);
    }
}

#if defined(__SSE2__)
namespace {

// The masks of a row's formulas for two words at once.
struct WideRule {
    __m128i flips[4];
    // Only the first productCount[bitmap] entries of each list are filled in by PackRow; the rest
    // are uninitialised and must not be read.
    __m128i absent[2][16][4];
    int productCount[2];
};

// Packs the row's bytes sixteen at a time while sixteen are left, by `Planes` plane lines into
// `Bitmaps` rows (the plane and bitmap loops unrolled); gives how many bytes it packed.
template <int Planes, int Bitmaps>
std::size_t PackSixteens(const WideRule& rule, const uint8_t* const lines[4], std::size_t count,
                         uint8_t* const rows[2]) {
    const __m128i ones = _mm_set1_epi8(0x55);
    const __m128i twos = _mm_set1_epi8(0x33);
    const __m128i fours = _mm_set1_epi8(0x0F);
    // Kept here, where the rows' stores cannot change them, each loop written out.
    const uint8_t* const line0 = lines[0];
    const uint8_t* const line1 = lines[1];
    const uint8_t* const line2 = lines[2];
    const uint8_t* const line3 = lines[3];
    const __m128i flip0 = rule.flips[0];
    const __m128i flip1 = rule.flips[1];
    const __m128i flip2 = rule.flips[2];
    const __m128i flip3 = rule.flips[3];
    uint8_t* const first = rows[0];
    uint8_t* const second = rows[1];
    const int firstCount = rule.productCount[0];
    const int secondCount = rule.productCount[1];
    const auto load = [](const uint8_t* bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    std::size_t b = 0;
    // Stops before a block that would pass `count`, so neither loads nor stores run beyond the
    // rows.
    for (; b + 16 <= count; b += 16) {
        const __m128i taken0 = _mm_xor_si128(load(line0 + b), flip0);
        // A plane past `Planes` counts as 0, and 0 ^ flip is the flip itself. Its line pointer is
        // copied above but not read through.
        const __m128i taken1 = Planes > 1 ? _mm_xor_si128(load(line1 + b), flip1) : flip1;
        const __m128i taken2 = Planes > 2 ? _mm_xor_si128(load(line2 + b), flip2) : flip2;
        const __m128i taken3 = Planes > 3 ? _mm_xor_si128(load(line3 + b), flip3) : flip3;
        const auto bitsOf = [&](const __m128i(*products)[4], int productCount) {
            __m128i bits = _mm_setzero_si128();
            for (int n = 0; n < productCount; ++n) {
                const __m128i* out = products[n];
                const __m128i low =
                    _mm_and_si128(_mm_or_si128(taken0, out[0]), _mm_or_si128(taken1, out[1]));
                const __m128i high =
                    _mm_and_si128(_mm_or_si128(taken2, out[2]), _mm_or_si128(taken3, out[3]));
                bits = _mm_xor_si128(bits, _mm_and_si128(low, high));
            }
            // The same three swaps as ReverseBitsOfBytes. The shifts work on 64-bit lanes, so
            // right shifts are masked afterwards and left shifts beforehand to drop bits from a
            // neighbouring byte.
            bits = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 1), ones),
                                _mm_slli_epi64(_mm_and_si128(bits, ones), 1));
            bits = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 2), twos),
                                _mm_slli_epi64(_mm_and_si128(bits, twos), 2));
            return _mm_or_si128(_mm_and_si128(_mm_srli_epi64(bits, 4), fours),
                                _mm_slli_epi64(_mm_and_si128(bits, fours), 4));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + b), bitsOf(rule.absent[0], firstCount));
        // With one bitmap `second` is null, so this store must stay behind the test.
        if (Bitmaps > 1)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second + b),
                             bitsOf(rule.absent[1], secondCount));
    }
    // A multiple of 16, from which PackRow goes on: of 43 bytes, 32 are packed here, 8 as one word
    // and 3 as the rest.
    return b;
}

template <int Bitmaps>
std::size_t PackSixteens(const WideRule& rule, const uint8_t* const lines[4], int planes,
                         std::size_t count, uint8_t* const rows[2]) {
    // Turns the plane count, known only at run time, into a template argument. The default serves
    // four planes, so a count outside 1 to 4 would read all four lines.
    switch (planes) {
        case 1:
            return PackSixteens<1, Bitmaps>(rule, lines, count, rows);
        case 2:
            return PackSixteens<2, Bitmaps>(rule, lines, count, rows);
        case 3:
            return PackSixteens<3, Bitmaps>(rule, lines, count, rows);
        default:
            return PackSixteens<4, Bitmaps>(rule, lines, count, rows);
    }
}

}  // namespace
#endif

void PlaneRule::PackRow(const uint8_t* const lines[4], int planes, std::size_t count,
                        uint8_t* first, uint8_t* second) const {
    uint8_t* const rows[2] = {first, second};
    const int bitmaps = second != nullptr ? 2 : 1;
    std::size_t b = 0;
#if defined(__SSE2__)
    // Below sixteen bytes the wide loop would pack nothing, so the masks are not widened for it.
    if (count >= 16) {
        WideRule rule;
        for (int plane = 0; plane < 4; ++plane)
            rule.flips[plane] = _mm_set1_epi64x(static_cast<long long>(flips_[plane]));
        for (int bitmap = 0; bitmap < 2; ++bitmap) {
            rule.productCount[bitmap] = productCount_[bitmap];
            for (int n = 0; n < productCount_[bitmap]; ++n)
                for (int plane = 0; plane < 4; ++plane)
                    rule.absent[bitmap][n][plane] =
                        _mm_set1_epi64x(static_cast<long long>(products_[bitmap][n][plane]));
        }
        b = bitmaps == 2 ? PackSixteens<2>(rule, lines, planes, count, rows)
                         : PackSixteens<1>(rule, lines, planes, count, rows);
    }
#endif
    // Eight bytes of each line at a time, then the rest together.
    uint64_t words[4] = {0, 0, 0, 0};
    uint64_t set[2];
    for (; b + 8 <= count; b += 8) {
        for (int plane = 0; plane < planes; ++plane)
            std::memcpy(&words[plane], lines[plane] + b, 8);
        // Computes both bitmaps even when only one is wanted; the loop below then stores just the
        // first.
        SetPixels(words, set);
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
            std::memcpy(rows[bitmap] + b, &set[bitmap], 8);
    }
    if (b < count) {
        const std::size_t rest = count - b;
        // The 1 to 7 bytes left are padded with zeros to a full word. The padding also yields
        // result bytes, but only `rest` of them are copied out, so the row ends exactly at
        // `count`.
        uint64_t last[4] = {0, 0, 0, 0};
        for (int plane = 0; plane < planes; ++plane)
            std::memcpy(&last[plane], lines[plane] + b, rest);
        SetPixels(last, set);
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
            std::memcpy(rows[bitmap] + b, &set[bitmap], rest);
    }
}
