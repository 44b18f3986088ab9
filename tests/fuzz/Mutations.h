// Byte-level mutations shared by every reader's fuzz target: bit flips, byte
// inserts and deletions, cut-offs, copied ranges, huge and negative numbers
// (as binary words and as decimal text), deep nesting and invalid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzRandom.h"

namespace fuzz {

// What a format adds to the generic mutations.
struct FormatHints {
    std::vector<std::string> tokens;  // inserted or written over bytes as they are
    // Opener and closer of one level of nesting ("l" and "e"); the closer may be empty.
    std::vector<std::pair<std::string, std::string>> nests;
};

const uint64_t kInterestingNumbers[] = {
    0, 1, 2, 4, 5, 7, 8, 13, 14, 16, 31, 32, 46, 63, 64, 100, 101, 127, 128, 255, 256, 259, 260,
    1023, 1024, 4095, 4096, 32767, 32768, 65534, 65535, 65536, 0x7FFFFFFFull, 0x80000000ull,
    0xFFFFFFFEull, 0xFFFFFFFFull, 0x100000000ull, 0x40000000ull, 0x7FFFFFFFFFFFFFFFull,
    0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull,
};

// Decimal texts of the same kind, and some no 64-bit number holds.
const char* const kInterestingDecimals[] = {
    "0", "00", "-0", "1", "-1", "5", "13", "14", "100", "255", "256", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "4294967295", "4294967296", "4294967298", "9223372036854775807",
    "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
    "18446744073709551616", "99999999999999999999", "000000000000000000000000007", "-", "",
};

// Overlong forms, lone continuation bytes, encoded surrogates, code points
// above U+10FFFF, sequences cut short, and bytes that never occur in UTF-8.
const char* const kInvalidUtf8[] = {
    "\xC0\x80", "\xC1\xBF", "\x80", "\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80",
    "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", "\xFF\xFE", "\xE2\x82", "\xF0\x9F\x98", "\xC3",
    "\xE0\x80\xAF", "\xEF\xBB\xBF",
};

inline uint64_t InterestingNumber(FuzzRandom& random) {
    uint64_t n = random.Pick(kInterestingNumbers);
    // Sometimes one off, either way.
    switch (random.Below(4)) {
    case 0: return n + 1;
    case 1: return n - 1;
    default: return n;
    }
}

// A position inside `bytes`, ends included.
inline size_t Position(FuzzRandom& random, const std::string& bytes) { return random.Below(bytes.size() + 1); }

inline void FlipBit(FuzzRandom& random, std::string& bytes) {
    if (bytes.empty()) return;
    bytes[random.Below(bytes.size())] ^= char(1u << random.Below(8));
}

inline void SetByte(FuzzRandom& random, std::string& bytes) {
    if (bytes.empty()) return;
    static const char kBytes[] = {'\0', '\x01', '\x7F', '\x80', '\xFF', '\r', '\n', '\\', '|', '*', ':',
                                  'e',  'i',    'l',    'd',    '-',    '0',  '9',  '!',  '.', ' '};
    bytes[random.Below(bytes.size())] = random.OneIn(2) ? char(random.Below(256)) : random.Pick(kBytes);
}

inline void InsertBytes(FuzzRandom& random, std::string& bytes) {
    std::string insert;
    if (random.OneIn(4)) {
        insert.assign(random.Skewed(4096), char(random.Below(256)));
    } else {
        const size_t count = random.Between(1, 16);
        for (size_t i = 0; i < count; ++i) insert += char(random.Below(256));
    }
    bytes.insert(Position(random, bytes), insert);
}

inline void DeleteRange(FuzzRandom& random, std::string& bytes) {
    if (bytes.empty()) return;
    const size_t at = random.Below(bytes.size());
    bytes.erase(at, random.Skewed(bytes.size() - at));
}

inline void CutOff(FuzzRandom& random, std::string& bytes) { bytes.resize(random.Below(bytes.size() + 1)); }

// A range copied over or in front of another place: repeated structure.
inline void CopyRange(FuzzRandom& random, std::string& bytes) {
    if (bytes.empty()) return;
    const size_t from = random.Below(bytes.size());
    const std::string range = bytes.substr(from, random.Skewed(bytes.size() - from));
    const size_t to = Position(random, bytes);
    if (random.OneIn(2)) {
        bytes.insert(to, range);
    } else {
        bytes.replace(to, range.size(), range);
    }
}

// A little-endian word of 1, 2, 4 or 8 bytes written over the bytes.
inline void WriteWord(std::string& bytes, size_t at, size_t width, uint64_t value) {
    for (size_t i = 0; i < width && at + i < bytes.size(); ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

inline void OverwriteWord(FuzzRandom& random, std::string& bytes) {
    if (bytes.empty()) return;
    static const size_t kWidths[] = {1, 2, 4, 8};
    WriteWord(bytes, random.Below(bytes.size()), random.Pick(kWidths), InterestingNumber(random));
}

// The run of decimal digits (with a '-' in front) around a random place,
// replaced by another number: huge and negative counts and lengths.
inline void ReplaceDecimal(FuzzRandom& random, std::string& bytes) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t at = Position(random, bytes);
    // Look ahead for digits, then back to the start of their run.
    while (at < bytes.size() && !isDigit(bytes[at])) ++at;
    if (at == bytes.size()) {
        bytes.insert(Position(random, bytes), random.Pick(kInterestingDecimals));
        return;
    }
    size_t begin = at, end = at;
    while (begin > 0 && (isDigit(bytes[begin - 1]) || bytes[begin - 1] == '-')) --begin;
    while (end < bytes.size() && isDigit(bytes[end])) ++end;
    bytes.replace(begin, end - begin, random.Pick(kInterestingDecimals));
}

inline void InsertInvalidUtf8(FuzzRandom& random, std::string& bytes) {
    bytes.insert(Position(random, bytes), random.Pick(kInvalidUtf8));
}

inline void InsertToken(FuzzRandom& random, std::string& bytes, const FormatHints& hints) {
    if (hints.tokens.empty()) return;
    const std::string& token = hints.tokens[random.Below(hints.tokens.size())];
    const size_t at = Position(random, bytes);
    if (random.OneIn(3)) {
        bytes.replace(at, token.size(), token);
    } else {
        bytes.insert(at, token);
    }
}

// Thousands of levels of nesting, closed or left open.
inline void DeepNesting(FuzzRandom& random, std::string& bytes, const FormatHints& hints) {
    if (hints.nests.empty()) return;
    const auto& level = hints.nests[random.Below(hints.nests.size())];
    const size_t depth = random.Skewed(20000);
    std::string nest;
    nest.reserve(depth * (level.first.size() + level.second.size()));
    for (size_t i = 0; i < depth; ++i) nest += level.first;
    if (random.OneIn(2)) {
        for (size_t i = 0; i < depth; ++i) nest += level.second;
    }
    bytes.insert(Position(random, bytes), nest);
}

// One to eight generic mutations of the bytes.
inline void MutateBytes(FuzzRandom& random, std::string& bytes, const FormatHints& hints) {
    const size_t count = random.Skewed(8);
    for (size_t i = 0; i < count; ++i) {
        switch (random.Below(13)) {
        case 0:
        case 1: FlipBit(random, bytes); break;
        case 2: SetByte(random, bytes); break;
        case 3: InsertBytes(random, bytes); break;
        case 4: DeleteRange(random, bytes); break;
        case 5: CutOff(random, bytes); break;
        case 6: CopyRange(random, bytes); break;
        case 7: OverwriteWord(random, bytes); break;
        case 8:
        case 9: ReplaceDecimal(random, bytes); break;
        case 10: InsertInvalidUtf8(random, bytes); break;
        case 11: InsertToken(random, bytes, hints); break;
        default:
            // Rare: deep inputs cost time to run.
            if (random.OneIn(4)) DeepNesting(random, bytes, hints); else InsertToken(random, bytes, hints);
            break;
        }
    }
}

}  // namespace fuzz
