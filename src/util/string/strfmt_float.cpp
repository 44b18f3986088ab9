// The floating-point directive ('f'): exact decimal digits of a double, the
// fraction rounded half up at its last digit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "util/string/strfmt_internal.h"

namespace {

// A fraction of a double is a multiple of 2^-1074, so it is held exactly as
// a fixed-point number of this many bits; after as many digits it is 0.
constexpr int kFractionWords = 34;
constexpr int kFractionBits = 32 * kFractionWords;
constexpr int kExactFractionDigits = kFractionBits;

constexpr double kTwoTo63 = 9223372036854775808.0;

class ExactFraction {
public:
    explicit ExactFraction(double fraction) {
        std::fill(words_, words_ + kFractionWords, 0u);
        if (fraction == 0) return;
        int exponent;
        double normal = std::frexp(fraction, &exponent);  // fraction = normal * 2^exponent
        uint64_t mantissa = static_cast<uint64_t>(std::ldexp(normal, 53));
        // fraction * 2^kFractionBits = mantissa * 2^shift; a negative shift
        // only drops zero bits.
        int shift = exponent - 53 + kFractionBits;
        if (shift < 0) {
            mantissa >>= -shift;
            shift = 0;
        }
        int word = shift / 32, bit = shift % 32;
        words_[word] |= static_cast<uint32_t>(mantissa << bit);
        if (word + 1 < kFractionWords) words_[word + 1] |= static_cast<uint32_t>((mantissa << bit) >> 32);
        if (bit != 0 && word + 2 < kFractionWords) words_[word + 2] |= static_cast<uint32_t>(mantissa >> (64 - bit));
    }

    // The next decimal digit: the fraction times ten, its integer part taken off.
    int NextDigit() {
        uint64_t carry = 0;
        for (uint32_t& w : words_) {
            uint64_t product = static_cast<uint64_t>(w) * 10 + carry;
            w = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        return static_cast<int>(carry);
    }

private:
    uint32_t words_[kFractionWords];
};

// Adds one unit of the last digit; answers whether it carried out of them all.
bool RoundUp(char* digits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Integer parts from 2^63 up: the double is m * 2^k exactly; its decimal
// digits come from a number in base 10^9.
void WriteLargeIntegral(FormatSink& sink, double magnitude) {
    constexpr uint32_t kBase = 1000000000;
    uint32_t limbs[40] = {};
    int used = 0;
    int exponent;
    double normal = std::frexp(magnitude, &exponent);
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(normal, 53));
    for (; mantissa != 0; mantissa /= kBase) limbs[used++] = static_cast<uint32_t>(mantissa % kBase);
    for (int shift = exponent - 53; shift > 0;) {
        int step = std::min(shift, 29);
        uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            uint64_t product = (static_cast<uint64_t>(limbs[i]) << step) + carry;
            limbs[i] = static_cast<uint32_t>(product % kBase);
            carry = product / kBase;
        }
        if (carry != 0) limbs[used++] = static_cast<uint32_t>(carry);
        shift -= step;
    }
    WriteInteger(sink, limbs[used - 1], 10, -1, -1, 0);
    for (int i = used - 2; i >= 0; --i) WriteInteger(sink, limbs[i], 10, -1, 9, 0);
}

}  // namespace

void WriteFloat(FormatSink& sink, double value, const FormatSpec& spec) {
    size_t start = sink.count;
    // Padding always follows the number; '#', ':' and '0' do not apply.
    int fractionDigits = spec.precision >= 0 ? spec.precision : 6;
    if (std::isnan(value)) {
        PutNarrow(sink, "nan", 3);
        PadAfter(sink, start, spec.width);
        return;
    }
    if (value < 0) PutNarrow(sink, "-", 1);
    else if (spec.flags & kFlagPlus) PutNarrow(sink, "+", 1);
    else if (spec.flags & kFlagSpace) PutNarrow(sink, " ", 1);
    double magnitude = std::fabs(value);

    if (std::isinf(magnitude)) {
        PutNarrow(sink, "inf", 3);
    } else if (magnitude >= kTwoTo63) {
        // No fraction at this size: every fraction digit is 0.
        WriteLargeIntegral(sink, magnitude);
        if (fractionDigits > 0) PutNarrow(sink, ".", 1);
        WritePadding(sink, '0', fractionDigits);
    } else {
        uint64_t integral = static_cast<uint64_t>(magnitude);
        ExactFraction fraction(magnitude - static_cast<double>(integral));
        char digits[kExactFractionDigits];
        int exact = std::min(fractionDigits, kExactFractionDigits);
        for (int i = 0; i < exact; ++i) digits[i] = static_cast<char>('0' + fraction.NextDigit());
        // Beyond the exact digits the fraction is 0: nothing to round.
        if (fractionDigits == exact && fraction.NextDigit() >= 5 && RoundUp(digits, exact)) ++integral;
        WriteInteger(sink, integral, 10, -1, -1, 0);
        if (fractionDigits > 0) PutNarrow(sink, ".", 1);
        PutNarrow(sink, digits, exact);
        WritePadding(sink, '0', fractionDigits - exact);
    }
    PadAfter(sink, start, spec.width);
}
