/*
 * Checks integers, texts, characters and pointers, then the ways the formatter delivers its
 * output: returned strings, fixed buffers, allocated blocks and appends to a byte buffer. Tables
 * of cases go through RunFormatCases, which compares each result with the expected text.
 * GuardedBytes puts formats and texts right before an inaccessible page, so that reading too far
 * faults instead of passing unnoticed. The remaining tests fix where each kind of output is cut
 * off, what is returned then, and that negative padding stops the process.
 */
#include "util/string/strfmt.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/ByteBuffer.h"
#include "util/string/FormatCases.h"
#include "util/string/GuardedBytes.h"
#include "util/string/strfmt_internal.h"

namespace {

// The expected %p text has two digits per pointer byte: twelve zeros before 1234 with 8-byte
// pointers, four with 4-byte ones.
std::string Pointer1234() {
    return "0x" + std::string(2 * sizeof(void*) - 4, '0') + "1234";
}

// Several rules differ from printf: %#o writes a 0x prefix, %-05d still fills with zeros on the
// left, and %.0d of 0 prints 0. The ':' flag sets a decimal point as many digits from the right as
// the precision says, adding zeros where needed: 12345 with .2 is 123.45 and 5 is 0.05. Width
// counts the sign and the prefix, so %05d of -42 is -0042.
TEST(Formatter, Integers) {
    RunFormatCases({
        {"%d", [] { return FormatToString("%d", -5); }, "-5"},
        {"%+d", [] { return FormatToString("%+d", 5); }, "+5"},
        {"% d", [] { return FormatToString("% d", 5); }, " 5"},
        {"%+u", [] { return FormatToString("%+u", 5); }, "5"},
        {"%u", [] { return FormatToString("%u", -1); }, "4294967295"},
        {"%Lu", [] { return FormatToString("%Lu", int64_t{-1}); }, "18446744073709551615"},
        {"%Ld", [] { return FormatToString("%Ld", INT64_MIN); }, "-9223372036854775808"},
        {"%5d", [] { return FormatToString("%5d", 42); }, "   42"},
        {"%-5d|", [] { return FormatToString("%-5d|", 42); }, "42   |"},
        {"%05d", [] { return FormatToString("%05d", -42); }, "-0042"},
        {"%-05d", [] { return FormatToString("%-05d", 42); }, "00042"},
        {"%+#06x", [] { return FormatToString("%+#06x", 10); }, "0x000a"},
        {"%x", [] { return FormatToString("%x", 255); }, "ff"},
        {"%X", [] { return FormatToString("%X", 255); }, "FF"},
        {"%#x", [] { return FormatToString("%#x", 255); }, "0xff"},
        {"%#5x", [] { return FormatToString("%#5x", 255); }, " 0xff"},
        {"%#o", [] { return FormatToString("%#o", 8); }, "0x10"},
        {"%b", [] { return FormatToString("%b", 5); }, "101"},
        {"%Lb", [] { return FormatToString("%Lb", UINT64_MAX); }, std::string(64, '1')},
        {"%.3d", [] { return FormatToString("%.3d", 7); }, "007"},
        {"%5.3d", [] { return FormatToString("%5.3d", 7); }, "  007"},
        {"%.0d", [] { return FormatToString("%.0d", 0); }, "0"},
        {"%:.2d", [] { return FormatToString("%:.2d", 12345); }, "123.45"},
        {"%:.2d", [] { return FormatToString("%:.2d", 5); }, "0.05"},
        {"%:.2d", [] { return FormatToString("%:.2d", -5); }, "-0.05"},
        {"%:.2d", [] { return FormatToString("%:.2d", 100); }, "1.00"},
        {"%:.1d", [] { return FormatToString("%:.1d", 0); }, "0.0"},
        {"%:7.1d", [] { return FormatToString("%:7.1d", 15); }, "    1.5"},
        {"%:d", [] { return FormatToString("%:d", 15); }, "15"},
        {"%:.0d", [] { return FormatToString("%:.0d", 15); }, "15"},
        {"%ld", [] { return FormatToString("%ld", -7); }, "-7"},
        {"%lx", [] { return FormatToString("%lx", -1); }, "ffffffff"},
        {"%Lx", [] { return FormatToString("%Lx", int64_t{-1}); }, "ffffffffffffffff"},
        // Precisions beyond the digit area are clamped to it.
        {"%.200d", [] { return FormatToString("%.200d", 7); }, std::string(99, '0') + "7"},
        {"%:.200d", [] { return FormatToString("%:.200d", 7); }, "0." + std::string(97, '0') + "7"},
    });
}

// Each directive must take exactly its own argument width: on x86 a 64-bit
// argument read as 32 bits (or the reverse) shifts every later argument.
TEST(Formatter, ArgumentWidths) {
    // The directive after the one under test is the probe: it prints its own value only if the
    // first took the right width. A negative '*' width aligns left, so -5 pads 42 to "42   ". A
    // '*' precision of -1 yields no text at all, and the width then adds no padding either.
    RunFormatCases({
        {"%z|%d", [] { return FormatToString("%z|%d", uint64_t{5000000000}, 7); }, "5000000000|7"},
        {"%t|%d", [] { return FormatToString("%t|%d", uint64_t{1} << 40, 8); }, "1099511627776|8"},
        {"%Lz|%lz", [] { return FormatToString("%Lz|%lz", uint64_t{1}, uint64_t{2}); }, "1|2"},
        {"%ld|%d", [] { return FormatToString("%ld|%d", -1, 9); }, "-1|9"},
        {"%lu|%d", [] { return FormatToString("%lu|%d", 4000000000u, 9); }, "4000000000|9"},
        {"%Ld|%d", [] { return FormatToString("%Ld|%d", int64_t{-3}, 4); }, "-3|4"},
        {"%p|%d", [] { return FormatToString("%p|%d", reinterpret_cast<void*>(0x1234), 5); },
         Pointer1234() + "|5"},
        {"%c%c", [] { return FormatToString("%c%c", 'a' + 0x100, 'b'); }, "ab"},
        {"%*d|%.*s", [] { return FormatToString("%*d|%.*s", -5, 42, 2, "xyz"); }, "42   |xy"},
        {"%5.*s|", [] { return FormatToString("%5.*s|", -1, "abc"); }, "|"},
    });
}

// An unknown letter such as y writes nothing and takes no argument, and a format that ends inside
// a directive drops that directive. A dot without digits sets no limit, whereas .0 allows no
// characters. The 0 flag fills texts with spaces, and an empty text gets no padding. Null prints
// <NULL>, cut by the precision, and the low address 0x1234 prints <ERROR>.
TEST(Formatter, TextsAndLetters) {
    RunFormatCases({
        {"%%", [] { return FormatToString("%%"); }, "%"},
        {"%5%", [] { return FormatToString("%5%"); }, "%"},
        {"%y%d", [] { return FormatToString("%y%d", 7); }, "7"},
        {"%.s", [] { return FormatToString("%.s", "abc"); }, "abc"},
        {"%.2s", [] { return FormatToString("%.2s", "abc"); }, "ab"},
        {"%.0s", [] { return FormatToString("%.0s|", "abc"); }, "|"},
        {"%ls", [] { return FormatToString("%ls", "abc"); }, "abc"},
        {"%5s", [] { return FormatToString("%5s", "ab"); }, "   ab"},
        {"%-5s|", [] { return FormatToString("%-5s|", "ab"); }, "ab   |"},
        {"%05s", [] { return FormatToString("%05s", "ab"); }, "   ab"},
        {"%5s of empty", [] { return FormatToString("%5s|", ""); }, "|"},
        {"%s of null", [] { return FormatToString("%s", static_cast<const char*>(nullptr)); }, "<NULL>"},
        {"%.3s of null", [] { return FormatToString("%.3s", static_cast<const char*>(nullptr)); }, "<NU"},
        {"%s of 0x1234", [] { return FormatToString("%s", reinterpret_cast<const char*>(0x1234)); }, "<ERROR>"},
        {"%S of null", [] { return FormatToString("%S", static_cast<const wchar_t*>(nullptr)); }, "<NULL>"},
        {"%S of U+0101", [] { return FormatToString("%S", L"\u0101z"); }, "\x01z"},
        {"%-3c|", [] { return FormatToString("%-3c|", 'x'); }, "x  |"},
        {"a%cb", [] { return FormatToString("a%cb", 0); }, "a"},
        {"ends in %", [] { return FormatToString("ab%"); }, "ab"},
        {"ends in %-5", [] { return FormatToString("ab%-5"); }, "ab"},
        {"ends in %.", [] { return FormatToString("ab%.", 1); }, "ab"},
        {"ends in %L", [] { return FormatToString("ab%L", 1); }, "ab"},
    });
}

// %S takes text of the other character width. Widening must not extend the sign, so byte 0xE9
// becomes U+00E9; narrowing keeps the low byte, so U+0101 becomes 0x01. In a wide format %c keeps
// all 16 bits, as U+20AC shows.
TEST(Formatter, WideFormats) {
    EXPECT_EQ(FormatToString(L"%S", "\xE9"), L"\u00E9");
    EXPECT_EQ(FormatToString(L"%s|%5d|%c", L"\u0101b", -3, 0x20AC), L"\u0101b|   -3|\u20AC");
    EXPECT_EQ(FormatToString(L"%.3S", static_cast<const char*>(nullptr)), L"<NU");
    // A unit above the ASCII letters is no directive, even when its low byte
    // is one: nothing is written and no argument taken.
    EXPECT_EQ(FormatToString(L"%\u0164%d", 7), L"7");

    wchar_t buffer[8];
    EXPECT_EQ(FormatToBuffer(buffer, 8, L"%S|%s", "\xE9", L"\u0101"), 3);
    EXPECT_EQ(std::wstring(buffer), L"\u00E9|\u0101");
    char narrow[8];
    EXPECT_EQ(FormatToBuffer(narrow, 8, "%S", L"\u0101\u00E9"), 2);
    EXPECT_EQ(std::string(narrow), "\x01\xE9");
}

// Precision bounds the read: the text needs no terminator.
TEST(Formatter, PrecisionReadsNoFurther) {
    GuardedBytes bytes("abcdef", 6);
    ASSERT_TRUE(bytes.valid());
    EXPECT_EQ(FormatToString("%.6s", bytes.get()), "abcdef");
    // Each of the two texts ends exactly at the inaccessible page, three and two bytes after its
    // start.
    EXPECT_EQ(FormatToString("%.3s|%.2s", bytes.get() + 3, bytes.get() + 4), "def|ef");
}

// Literal runs and texts are scanned in blocks: a '%' or a terminator at any
// place and alignment is found, and nothing is read past a page that the
// format or the text does not reach. Each is placed with `slack` units behind
// its terminator before an inaccessible page, which moves the terminator
// through every place of a block.
template <typename CharT>
void CheckRunsAtEveryPlace() {
    using Text = std::basic_string<CharT>;
    // Spelled out unit by unit because a string literal has one fixed character type and this code
    // runs for both.
    const CharT directive[] = {'%', 'd', 0}, value[] = {'7', 0};
    const CharT stringDirective[] = {'<', '%', 's', '>', 0}, open[] = {'<', 0}, close[] = {'>', 0};
    // Places the text, its terminator and `slack` letters z against the page. A scan that misses
    // the terminator shows up as z in the result, or as a fault when slack is 0.
    auto guard = [](const Text& text, size_t slack) {
        const Text placed = text + CharT(0) + Text(slack, CharT('z'));
        return std::make_unique<GuardedBytes>(placed.data(), placed.size() * sizeof(CharT));
    };
    for (size_t before = 0; before <= 40; ++before) {
        const Text run(before, CharT('a'));
        for (size_t slack = 0; slack <= 16; ++slack) {
            // With 0 the format ends right after the directive; with 9 another literal run must be
            // picked up behind it. For before = 2 and after = 0, "aa%d" gives "aa7".
            for (size_t after : {0, 9}) {
                const Text tail(after, CharT('b'));
                const auto format = guard(run + directive + tail, slack);
                ASSERT_TRUE(format->valid());
                EXPECT_EQ(FormatToString(reinterpret_cast<const CharT*>(format->get()), 7),
                          run + value + tail)
                    << "before " << before << ", after " << after << ", slack " << slack;
            }
            const auto text = guard(run, slack);
            ASSERT_TRUE(text->valid());
            EXPECT_EQ(FormatToString(stringDirective, reinterpret_cast<const CharT*>(text->get())),
                      open + run + close)
                << "text of " << before << ", slack " << slack;
        }
    }
}

TEST(Formatter, RunsAndTextsEndAnywhere) {
    CheckRunsAtEveryPlace<char>();
    CheckRunsAtEveryPlace<wchar_t>();
}

// The size includes the terminator, and the answer counts the characters written, not the full
// length as snprintf would: 1234567 in size 6 leaves "12345" and returns 5. Padding and prefixes
// are cut like other text.
TEST(Formatter, FixedSinkLimits) {
    struct Case {
        size_t size;
        const char* format;
        int value;
        const char* expected;
        int answer;
    } cases[] = {
        {4, "abcdef", 0, "abc", 3},
        {1, "abcdef", 0, "", 0},
        {6, "%d", 1234567, "12345", 5},
        {5, "%10d", 1, "    ", 4},
        {5, "%-8d|", 1, "1   ", 4},
        {5, "x%#08x", 1, "x0x0", 4},
        {4, "%:.2d", 12345, "123", 3},
        {3, "%s", 0, "<N", 2},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // The table holds int values, but %s needs a pointer argument, so the row with 's' as its
        // second character passes a null pointer instead.
        int answer = c.format[1] == 's' ? FormatToBuffer(buffer, c.size, c.format, static_cast<char*>(nullptr))
                                        : FormatToBuffer(buffer, c.size, c.format, c.value);
        EXPECT_EQ(answer, c.answer) << c.format << " size " << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.format << " size " << c.size;
        EXPECT_EQ(buffer[c.size], '#') << c.format << " size " << c.size;
    }

    // With size 0 not even a terminator may be written.
    char untouched[2] = {'#', '#'};
    EXPECT_EQ(FormatToBuffer(untouched, 0, "abc"), 0);
    EXPECT_EQ(untouched[0], '#');

    // For a wide buffer the size counts characters, not bytes: 3 leaves room for two letters and
    // the terminator, and wide[3] must stay as it was.
    wchar_t wide[4];
    wide[3] = L'#';
    EXPECT_EQ(FormatToBuffer(wide, 3, L"%S", "abc"), 2);
    EXPECT_EQ(std::wstring(wide), L"ab");
    EXPECT_EQ(wide[3], L'#');
}

// The two halves make 1,200,000 characters, more than the sink holds, so the result is cut to the
// limit without an error. Indexes 599999 and 600000 are the seam between the wide text and the
// widened narrow one.
TEST(Formatter, GrowableSinkLimits) {
    std::string half(600000, 'a');
    std::string narrow = FormatToString("%s%s%d", half.c_str(), half.c_str(), 1);
    EXPECT_EQ(narrow.size(), kGrowableSinkLimit);

    std::wstring wideHalf(600000, L'\u0101');
    std::wstring wide = FormatToString(L"%s%S", wideHalf.c_str(), half.c_str());
    ASSERT_EQ(wide.size(), kGrowableSinkLimit);
    EXPECT_EQ(wide[599999], L'\u0101');
    EXPECT_EQ(wide[600000], L'a');

    EXPECT_EQ(FormatToString("%2000000d", 5).size(), kGrowableSinkLimit);
    // A width beyond the int range saturates rather than wrapping.
    EXPECT_EQ(FormatToString("%99999999999d", 5).size(), kGrowableSinkLimit);
}

// Turns variable arguments into the va_list that FormatAllocV takes. The block is kept in a local
// so that va_end runs before the return; the caller releases it with std::free.
char* AllocNarrow(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* block = FormatAllocV(format, arguments);
    va_end(arguments);
    return block;
}

wchar_t* AllocWide(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    wchar_t* block = FormatAllocV(format, arguments);
    va_end(arguments);
    return block;
}

// Even an empty format gives a block with a terminator. _msize reports bytes, so the minimum of 16
// characters is multiplied by the character size for the wide block.
TEST(Formatter, AllocatedBlocks) {
    char* empty = AllocNarrow("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    EXPECT_GE(_msize(empty), 16u);
    std::free(empty);

    wchar_t* wide = AllocWide(L"%d-%s", 12, L"x");
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide, L"12-x");
    EXPECT_GE(_msize(wide), 16 * sizeof(wchar_t));
    std::free(wide);
}

TEST(Formatter, AppendFormat) {
    ScopedByteBuffer buffer;
    buffer->AppendFormat("%s=%d", "a", 1);
    buffer->AppendFormat("|%X", 0xAB);
    // Built from data and length, so the check covers the stored length and the second call must
    // continue where the first ended.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), buffer->length), "a=1|AB");

    std::string big(40000, 'z');
    ScopedByteBuffer large;
    large->AppendFormat("%s", big.c_str());
    // One call appends at most 32767 characters, so the rest of the 40000 is dropped.
    EXPECT_EQ(large->length, 32767u);
}

// The sink has null pointers and zero sizes, so the process has to stop on the count of -1 itself.
void PadNegative() {
    FormatSink sink{nullptr, nullptr, 0, 0, {}};
    WritePadding(sink, ' ', -1);
}

TEST(FormatterDeathTest, NegativePaddingStops) {
    EXPECT_DEATH(PadNegative(), "assert failed strfmt:254 \\(34013186\\)");
}

}  // namespace
