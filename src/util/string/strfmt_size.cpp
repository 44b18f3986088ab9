// The size directive ('Z'): a byte count with a unit word.
#include <cstdint>
#include <string>

#include "util/LocalizedStrings.h"
#include "util/string/strfmt_internal.h"

namespace {

struct SizeUnit {
    int shift;      // the unit is 2^shift bytes
    size_t wordId;  // its word in LocalizedStrings
};

// kB below 1 MB, then each unit from one whole of it up to the next;
// EB from 1 EB on.
const SizeUnit kSizeUnits[] = {{10, 3}, {20, 4}, {30, 2}, {40, 6}, {50, 5}, {60, 1}};
constexpr size_t kSizeUnitCount = sizeof kSizeUnits / sizeof kSizeUnits[0];

// floor(a * b / 2^shift) for 0 < shift < 64, exact for every a; the result
// must fit 64 bits.
uint64_t MultiplyShift(uint64_t a, uint32_t b, int shift) {
    uint64_t low = (a & 0xFFFFFFFFu) * b;
    uint64_t high = (a >> 32) * b;
    uint64_t sumLow = low + (high << 32);
    uint64_t sumHigh = (high >> 32) + (sumLow < low ? 1 : 0);
    return (sumLow >> shift) | (sumHigh << (64 - shift));
}

}  // namespace

void WriteSize(FormatSink& sink, int64_t count, uint32_t flags, int width) {
    size_t start = sink.count;
    bool negative = count < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    size_t unit = 0;
    while (unit + 1 < kSizeUnitCount && magnitude >= (uint64_t{1} << kSizeUnits[unit + 1].shift)) ++unit;

    // Hundredths of the unit, truncated; a negative count shows its
    // magnitude's text with a '-'.
    uint64_t hundredths = MultiplyShift(magnitude, 100, kSizeUnits[unit].shift);
    uint64_t number = hundredths / 10;
    int decimals = 1;
    if ((flags & kFlagHash) && hundredths != 0) {
        if (hundredths >= 10000) {
            number = hundredths / 100;
            decimals = -1;
        } else if (hundredths < 1000) {
            number = hundredths;
            decimals = 2;
        }
    }
    uint64_t value = negative ? 0 - number : number;
    uint32_t numberFlags = (flags & ~static_cast<uint32_t>(kFlagHash)) | kFlagSigned;
    if (decimals > 0) numberFlags |= kFlagPoint;
    WriteInteger(sink, value, 10, -1, decimals, numberFlags);

    PutNarrow(sink, " ", 1);
    const std::wstring& word = LocalizedStrings[kSizeUnits[unit].wordId];
    WriteText(sink, word.c_str(), word.size(), -1, 0);
    PadAfter(sink, start, width);
}
