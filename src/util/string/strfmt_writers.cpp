// The formatter's basic writers: cut text, padding and integers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "core/StdAfx.h"
#include "util/string/strfmt_internal.h"
#include "util/string/strfmt_scan.h"

namespace {

// Digits of one integer, with the point and its leading '0' in decimal-point
// mode, are built here.
constexpr int kDigitArea = 100;

// Indexed by a remainder below the base, so 36 entries cover the largest base WriteInteger
// accepts.
const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Cuts the text to the room left, calls the sink's writer and advances sink.count by the units
// written. PadAfter relies on that count. With no room, or an empty text, the writer is not
// called.
template <typename CharT>
size_t PutCut(FormatSink& sink, const CharT* text, size_t length,
              void (*writer)(FormatSink&, const CharT*, size_t)) {
    size_t cut = std::min(length, RoomLeft(sink));
    if (cut == 0) return 0;
    writer(sink, text, cut);
    sink.count += cut;
    return cut;
}

template <typename CharT>
void WriteTextOf(FormatSink& sink, const CharT* text, size_t length, int width, uint32_t flags,
                 size_t (*put)(FormatSink&, const CharT*, size_t)) {
    size_t cut = std::min(length, RoomLeft(sink));
    // This also catches an empty text, which therefore gets no padding even when a width is given.
    if (cut == 0) return;
    int64_t pad = static_cast<int64_t>(width) - static_cast<int64_t>(cut);
    // A text exactly as long as the width gets no padding even if the sink cuts it: with length 8,
    // width 8 and room for 5, pad would otherwise be 3.
    if (static_cast<int64_t>(length) == width || pad < 0) pad = 0;
    int padding = static_cast<int>(pad);  // below width, so it fits an int
    if (!(flags & kFlagLeft)) WritePadding(sink, ' ', padding);
    put(sink, text, cut);
    if (flags & kFlagLeft) WritePadding(sink, ' ', padding);
}

}  // namespace

size_t PutNarrow(FormatSink& sink, const char* text, size_t length) {
    return PutCut(sink, text, length, sink.writeNarrow);
}

size_t PutWide(FormatSink& sink, const wchar_t* text, size_t length) {
    return PutCut(sink, text, length, sink.writeWide);
}

void WritePadding(FormatSink& sink, char character, int n) {
    TERVANE_ASSERT(n >= 0, kFormatterSource, kNegativePaddingLine);
    size_t left = std::min(static_cast<size_t>(n), RoomLeft(sink));
    // Most texts and numbers have no padding: the block is filled only for one.
    if (left == 0) return;
    char block[64];
    std::fill(block, block + sizeof block, character);
    // Goes out in pieces of at most 64: a padding of 150 is written as 64, 64 and 22.
    while (left > 0) {
        size_t piece = std::min(left, sizeof block);
        PutNarrow(sink, block, piece);
        left -= piece;
    }
}

// Left-aligns output made of several writes: the caller saves sink.count before the first, and the
// difference is what they wrote. With 7 units written and width 10, three spaces follow.
void PadAfter(FormatSink& sink, size_t startCount, int width) {
    size_t written = sink.count - startCount;
    if (width > 0 && written < static_cast<size_t>(width))
        WritePadding(sink, ' ', width - static_cast<int>(written));
}

void WriteText(FormatSink& sink, const char* text, size_t length, int width, uint32_t flags) {
    WriteTextOf(sink, text, length, width, flags, PutNarrow);
}

void WriteText(FormatSink& sink, const wchar_t* text, size_t length, int width, uint32_t flags) {
    WriteTextOf(sink, text, length, width, flags, PutWide);
}

void WriteInteger(FormatSink& sink, uint64_t value, int base, int width, int precision,
                  uint32_t flags) {
    if (base < 2 || base > 36) return;
    char sign = 0;
    uint64_t magnitude = value;
    if ((flags & kFlagSigned) && static_cast<int64_t>(value) < 0) {
        sign = '-';
        // Negating in unsigned arithmetic is defined for the smallest int64_t too, giving 2^63.
        magnitude = 0 - value;
    } else if (flags & kFlagSigned) {
        if (flags & kFlagPlus) sign = '+';
        else if (flags & kFlagSpace) sign = ' ';
    }

    // Decimal-point mode needs a precision; ".0" leaves no digit after a point.
    bool point = (flags & kFlagPoint) && precision > 0;
    // Two places are kept free in point mode for the '.' and a leading '0'. A precision of -1
    // stays -1, so no zeros are filled in.
    int digitsWanted = std::min(precision, point ? kDigitArea - 2 : kDigitArea);

    char area[kDigitArea];
    char* end = area + kDigitArea;
    char* first = end;
    const char* alphabet = (flags & kFlagUpper) ? kUpperDigits : kLowerDigits;
    // Digits are built backwards from the end of the area. The body runs at least once, so zero
    // yields "0".
    do {
        *--first = alphabet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    while (end - first < digitsWanted) *--first = '0';
    // With precision 2, 1234 becomes "12.34". 5 is first filled to "05", leaving no digit before
    // the point, so ".05" gets its leading '0' and becomes "0.05".
    if (point) {
        // Move the digits before the point one place left and put the point
        // in front of the last `digitsWanted` digits.
        size_t before = static_cast<size_t>(end - first) - digitsWanted;
        std::copy(first, first + before, first - 1);
        --first;
        first[before] = '.';
        if (before == 0) *--first = '0';
    }
    int digitCount = static_cast<int>(end - first);

    int used = (sign ? 1 : 0) + ((flags & kFlagHash) ? 2 : 0) + digitCount;
    int pad = width > used ? width - used : 0;
    // Spaces go outside the sign and "0x", zeros between them and the digits: -42 in width 6 gives
    // "   -42" or "-00042". The zero flag wins over left alignment.
    bool zeros = (flags & kFlagZero) != 0;
    bool left = (flags & kFlagLeft) != 0;
    if (!left && !zeros) WritePadding(sink, ' ', pad);
    if (sign) PutNarrow(sink, &sign, 1);
    if (flags & kFlagHash) PutNarrow(sink, "0x", 2);
    if (zeros) WritePadding(sink, '0', pad);
    PutNarrow(sink, first, digitCount);
    if (left && !zeros) WritePadding(sink, ' ', pad);
}

// With a precision, the text is read no further than that many units, so it needs no terminator
// within them. Only a negative precision uses the block scan, which requires one.
size_t TextLength(const char* text, int precision) {
    return precision < 0 ? TerminatedLength(text)
                         : strnlen(text, static_cast<size_t>(precision));
}

size_t TextLength(const wchar_t* text, int precision) {
    return precision < 0 ? TerminatedLength(text)
                         : wcsnlen(text, static_cast<size_t>(precision));
}
