// The two scans of a format run: the end of a literal run (the next '%' or
// the terminator) and the length of a terminated text. Unit by unit, as
// msvcrt's wcslen goes under Wine, a 20-unit prefix and a path cost as much
// as all the rest of a short run; sixteen bytes at a time, with SSE2 (every
// x64 build), they cost a fraction of that. Builds without SSE2 go unit by
// unit.
//
// The block scans read whole aligned 16-byte blocks, also the bytes of the
// first block before the text and those of the last behind the unit found.
// An aligned block never crosses a page, so no page is read that the text
// does not touch itself. A text that must not be read beyond a count (a
// precision) is not scanned here.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

// Bit i set: byte i of the block is part of a unit equal to `a` or `b`.
template <typename CharT>
inline unsigned UnitMatchMask(const void* block, CharT a, CharT b) {
    const __m128i units = _mm_load_si128(static_cast<const __m128i*>(block));
    if (sizeof(CharT) == 1) {
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(units, _mm_set1_epi8(char(a))),
                                          _mm_cmpeq_epi8(units, _mm_set1_epi8(char(b))));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(short(a))),
                                      _mm_cmpeq_epi16(units, _mm_set1_epi16(short(b))));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The first unit from `p` on that equals `a` or `b`; one of them must come.
template <typename CharT>
inline const CharT* FindEitherUnit(const CharT* p, CharT a, CharT b) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address % sizeof(CharT) != 0) {
        // A unit that straddles two blocks: unit by unit.
        while (*p != a && *p != b) ++p;
        return p;
    }
    const unsigned skipped = static_cast<unsigned>(address & 15);
    const char* block = reinterpret_cast<const char*>(address - skipped);
    // The bytes before `p` in its block are read, never matched.
    unsigned mask = UnitMatchMask<CharT>(block, a, b) >> skipped << skipped;
    while (mask == 0) {
        block += 16;
        mask = UnitMatchMask<CharT>(block, a, b);
    }
    return reinterpret_cast<const CharT*>(block + __builtin_ctz(mask));
}

#else

template <typename CharT>
inline const CharT* FindEitherUnit(const CharT* p, CharT a, CharT b) {
    while (*p != a && *p != b) ++p;
    return p;
}

#endif

// The next '%' of a format, or its terminator. Most runs of the formats in
// use are empty (a directive follows a directive, or ends the format): those
// are answered without a block.
template <typename CharT>
inline const CharT* LiteralRunEnd(const CharT* p) {
    if (*p == '%' || *p == 0) return p;
    return FindEitherUnit<CharT>(p + 1, CharT('%'), CharT(0));
}

// The units before the terminator.
template <typename CharT>
inline size_t TerminatedLength(const CharT* text) {
    return static_cast<size_t>(FindEitherUnit<CharT>(text, CharT(0), CharT(0)) - text);
}
