// The formatting loop: literal runs, directive specs and the directive table.
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "util/string/SocketAddress.h"
#include "util/string/strfmt_internal.h"
#include "util/string/strfmt_scan.h"

namespace {

// Walks a format string in either character width and sends its output to a sink. Each round
// copies the literal run up to the next '%', reads the directive's spec, and hands the letter on:
// those whose meaning depends on the format's width are handled here, other ASCII letters go to
// the shared switch in DispatchDirective. Arguments are taken from one va_list in format order, so
// a '*' width comes before a '*' precision, and both before the value. The two FormatLoop
// overloads differ only in the character type and the function that puts literals.
template <typename CharT>
bool IsDigit(CharT c) { return c >= '0' && c <= '9'; }

// A run of decimal digits; a value beyond INT_MAX saturates there.
template <typename CharT>
int32_t ParseCount(const CharT*& p) {
    // The value is clamped after every digit, so the 64-bit product cannot overflow however many
    // digits follow: from INT_MAX the next step reaches at most about 2.1e10 and is clamped again.
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int32_t>(value);
}

// Reads flags, width, precision and length modifier behind a '%'.
template <typename CharT>
const CharT* ParseFormatSpec(const CharT* p, FormatSpec& spec, FormatArgs& args) {
    spec = FormatSpec{0, -1, -1, 0};
    // Flags may come in any order and repeat. A '0' is taken as a flag here, so in "%08d" the
    // width parsed later is 8.
    for (;; ++p) {
        if (*p == '-') spec.flags |= kFlagLeft;
        else if (*p == '+') spec.flags |= kFlagPlus;
        else if (*p == ' ') spec.flags |= kFlagSpace;
        else if (*p == '#') spec.flags |= kFlagHash;
        else if (*p == '0') spec.flags |= kFlagZero;
        else if (*p == ':') spec.flags |= kFlagPoint;
        else break;
    }
    if (*p == '*') {
        ++p;
        int value = va_arg(args.list, int);
        // A negative '*' width means left alignment with its magnitude: -12 becomes width 12 plus
        // kFlagLeft. INT_MIN has no positive int counterpart, so it becomes INT_MAX.
        if (value < 0) {
            spec.flags |= kFlagLeft;
            value = value == INT_MIN ? INT_MAX : -value;
        }
        spec.width = value;
    } else if (IsDigit(*p)) {
        spec.width = ParseCount(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            int value = va_arg(args.list, int);
            // A negative '*' precision becomes 0, not "none given". A '.' followed by neither '*'
            // nor a digit leaves the precision at -1.
            spec.precision = value < 0 ? 0 : value;
        } else if (IsDigit(*p)) {
            spec.precision = ParseCount(p);
        }
    }
    if (*p == 'L' || *p == 'l') spec.lengthModifier = static_cast<char>(*p++);
    return p;
}

// 's' and 'S': a string of either width; its stand-in texts keep its width.
template <typename TextT>
void WriteString(FormatSink& sink, const TextT* text, const FormatSpec& spec) {
    if (const char* standIn = UnreadablePointerText(text)) {
        TextT copy[8];
        size_t n = std::strlen(standIn);
        for (size_t i = 0; i <= n; ++i) copy[i] = static_cast<TextT>(standIn[i]);
        WriteText(sink, copy, TextLength(copy, spec.precision), spec.width, spec.flags);
        return;
    }
    WriteText(sink, text, TextLength(text, spec.precision), spec.width, spec.flags);
}

// The width the format does not have: wchar_t for a narrow format, char for a wide one. 'S' reads
// its string in this type, 's' in the format's own.
template <typename CharT>
using OtherChar = typename std::conditional<sizeof(CharT) == 1, wchar_t, char>::type;

// The letters that depend on the format's width.
template <typename CharT>
void HandleLoopLetter(FormatSink& sink, CharT letter, const FormatSpec& spec, FormatArgs& args) {
    if (letter == 'c') {
        // Character arguments arrive promoted to int through the variable argument list, so they
        // are read as int and narrowed afterwards.
        CharT c = static_cast<CharT>(va_arg(args.list, int));
        WriteText(sink, &c, 1, spec.width, spec.flags);
    } else if (letter == 's') {
        WriteString(sink, va_arg(args.list, const CharT*), spec);
    } else if (letter == 'S') {
        WriteString(sink, va_arg(args.list, const OtherChar<CharT>*), spec);
    }
}

template <typename CharT>
void FormatLoopOf(FormatSink& sink, const CharT* format, FormatArgs& args,
                  size_t (*putLiteral)(FormatSink&, const CharT*, size_t)) {
    // A full sink ends the work before any argument is read; the check at the end of each round
    // does the same between directives.
    if (format == nullptr || SinkFull(sink)) return;
    const CharT* p = format;
    for (;;) {
        const CharT* run = p;
        p = LiteralRunEnd(p);
        if (p != run) putLiteral(sink, run, static_cast<size_t>(p - run));
        // LiteralRunEnd stops at a '%' or the terminator, so whatever is not the terminator here
        // is a '%', and p + 1 is the first unit of its spec.
        if (*p == 0) return;
        FormatSpec spec;
        p = ParseFormatSpec(p + 1, spec, args);
        CharT letter = *p;
        // The format ended inside a directive, as in "abc%5": the literal text is already out and
        // the unfinished directive prints nothing. Stepping past the terminator would read beyond
        // the format.
        if (letter == 0) return;
        ++p;
        // Only ASCII letters are directives; a wider unit is dropped rather
        // than mistaken for the letter of its low byte.
        if (letter == 's' || letter == 'S' || letter == 'c')
            HandleLoopLetter(sink, letter, spec, args);
        else if (static_cast<uint32_t>(letter) < 0x80)
            DispatchDirective(sink, static_cast<char>(letter), spec, args);
        if (SinkFull(sink)) return;
    }
}

// Only 'L' takes 64 bits; 'l' reads an int like no modifier at all. Signedness decides the
// widening: an int of -1 becomes 0xFFFFFFFFFFFFFFFF when signed, but 0xFFFFFFFF when unsigned, so
// "%x" shows eight digits and not sixteen.
uint64_t IntegerArgument(const FormatSpec& spec, bool isSigned, FormatArgs& args) {
    if (spec.lengthModifier == 'L') return va_arg(args.list, uint64_t);
    int value = va_arg(args.list, int);
    return isSigned ? static_cast<uint64_t>(static_cast<int64_t>(value))
                    : static_cast<uint64_t>(static_cast<uint32_t>(value));
}

void WriteIntegerDirective(FormatSink& sink, uint64_t value, int base, const FormatSpec& spec,
                           uint32_t extraFlags) {
    WriteInteger(sink, value, base, spec.width, spec.precision, spec.flags | extraFlags);
}

}  // namespace

void FormatLoop(FormatSink& sink, const char* format, FormatArgs& args) {
    FormatLoopOf(sink, format, args, PutNarrow);
}

void FormatLoop(FormatSink& sink, const wchar_t* format, FormatArgs& args) {
    FormatLoopOf(sink, format, args, PutWide);
}

// Returns false for an unknown letter without taking an argument or writing anything. FormatLoopOf
// ignores the result, so such a directive vanishes from the output and later directives still find
// their own arguments.
bool DispatchDirective(FormatSink& sink, char letter, const FormatSpec& spec, FormatArgs& args) {
    switch (letter) {
    case '%':
        PutNarrow(sink, "%", 1);
        return true;
    case 'd':
    case 'i':
        WriteIntegerDirective(sink, IntegerArgument(spec, true, args), 10, spec, kFlagSigned);
        return true;
    case 'u':
        WriteIntegerDirective(sink, IntegerArgument(spec, false, args), 10, spec, 0);
        return true;
    case 'x':
        WriteIntegerDirective(sink, IntegerArgument(spec, false, args), 16, spec, 0);
        return true;
    case 'X':
        WriteIntegerDirective(sink, IntegerArgument(spec, false, args), 16, spec, kFlagUpper);
        return true;
    case 'o':
        WriteIntegerDirective(sink, IntegerArgument(spec, false, args), 8, spec, 0);
        return true;
    case 'b':
        WriteIntegerDirective(sink, IntegerArgument(spec, false, args), 2, spec, 0);
        return true;
    case 't':
    case 'z':
        // These two read 64 bits whatever the length modifier says, so callers must pass a 64-bit
        // value.
        WriteIntegerDirective(sink, va_arg(args.list, uint64_t), 10, spec, 0);
        return true;
    case 'p': {
        uintptr_t address = reinterpret_cast<uintptr_t>(va_arg(args.list, void*));
        // Without a precision the address is zero-filled to its full size: 16 digits with 8-byte
        // pointers, 18 characters with the "0x" that kFlagHash adds.
        int precision = spec.precision >= 0 ? spec.precision : 2 * static_cast<int>(sizeof(void*));
        WriteInteger(sink, address, 16, spec.width, precision, spec.flags | kFlagHash);
        return true;
    }
    case 'f':
        WriteFloat(sink, va_arg(args.list, double), spec);
        return true;
    case 'I':
        WriteIPv4(sink, va_arg(args.list, uint32_t), spec.flags, spec.width, spec.precision);
        return true;
    case 'V':
        WriteIPv6(sink, va_arg(args.list, const void*), spec);
        return true;
    case 'a':
        WriteSocketAddress(sink, va_arg(args.list, const SocketAddress*), spec);
        return true;
    case 'A': {
        // The spec is shared as const, so the port flag is set on a copy; apart from that flag,
        // 'A' and 'a' do the same.
        FormatSpec withPort = spec;
        withPort.flags |= kFlagWithPort;
        WriteSocketAddress(sink, va_arg(args.list, const SocketAddress*), withPort);
        return true;
    }
    case 'Z':
        WriteSize(sink, va_arg(args.list, int64_t), spec.flags | kFlagFromKilo, spec.width);
        return true;
    case 'U':
        WriteUrlEscaped(sink, va_arg(args.list, const char*), spec.precision);
        return true;
    case 'e':
        WriteAllEscaped(sink, va_arg(args.list, const char*), spec.precision);
        return true;
    case 'm':
        WriteByteRange(sink, va_arg(args.list, const char*), spec);
        return true;
    case 'B':
        WriteByteVector(sink, va_arg(args.list, const std::vector<uint8_t>*), spec.flags);
        return true;
    case 'H':
        WriteDigest(sink, va_arg(args.list, const uint8_t*), spec.flags | kFlagUpper);
        return true;
    case 'h':
        WriteDigest(sink, va_arg(args.list, const uint8_t*), spec.flags);
        return true;
    case 'D':
        WriteValueDumpDirective(sink, va_arg(args.list, const void*));
        return true;
    default:
        return false;
    }
}
