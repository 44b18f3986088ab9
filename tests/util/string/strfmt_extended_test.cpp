/*
 * Checks how the formatter prints floats, addresses, byte counts, escapes and hex dumps, in narrow
 * and wide output. Most tests give RunFormatCases a table in which each lambda runs one format
 * beside the text it must give, and a trailing %d in some rows shows that the directive before it
 * took exactly its own argument. The size tests share the LocalizedStrings table, which a fixture
 * fills and restores. The last tests cover input that ends at an inaccessible page, sinks too
 * small for the text, and lengths that must stop the process.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "util/LocalizedStrings.h"
#include "util/string/FormatCases.h"
#include "util/string/GuardedBytes.h"
#include "util/string/SocketAddress.h"
#include "util/string/strfmt.h"

namespace {

// Rounding works on the exact binary value, with an exact half going away from zero: 0.125 gives
// 0.13, while 2.005 is stored slightly low and gives 2.00. A carry may lengthen the integer part,
// as when 99.96 becomes 100.0. Width pads on the right with or without '-', and a negative value
// that rounds to zero keeps its sign.
TEST(FormatterFloat, DigitsRoundingAndCarry) {
    const double inf = std::numeric_limits<double>::infinity();
    RunFormatCases({
        {"%f of 1.5", [] { return FormatToString("%f", 1.5); }, "1.500000"},
        {"%.2f of 3.14159", [] { return FormatToString("%.2f", 3.14159); }, "3.14"},
        {"%.2f of 2.005 (just below)", [] { return FormatToString("%.2f", 2.005); }, "2.00"},
        {"%.2f of 9.995 (just below)", [] { return FormatToString("%.2f", 9.995); }, "9.99"},
        {"%.3f of 0.9995 (just above)", [] { return FormatToString("%.3f", 0.9995); }, "1.000"},
        {"%.2f of 0.125 (exact half)", [] { return FormatToString("%.2f", 0.125); }, "0.13"},
        {"%f of 1.9999999", [] { return FormatToString("%f", 1.9999999); }, "2.000000"},
        {"%.1f of 99.96", [] { return FormatToString("%.1f", 99.96); }, "100.0"},
        {"%.2f of 1.05", [] { return FormatToString("%.2f", 1.05); }, "1.05"},
        {"%.1f of -0.5", [] { return FormatToString("%.1f", -0.5); }, "-0.5"},
        {"%.2f of -1e-300", [] { return FormatToString("%.2f", -1e-300); }, "-0.00"},
        {"%8.2f|", [] { return FormatToString("%8.2f|", 1.5); }, "1.50    |"},
        {"%-8.2f|", [] { return FormatToString("%-8.2f|", 1.5); }, "1.50    |"},
        {"%+.1f", [] { return FormatToString("%+.1f", 2.0); }, "+2.0"},
        {"% .1f", [] { return FormatToString("% .1f", 2.0); }, " 2.0"},
        {"%#:08.1f ignores #, : and 0", [] { return FormatToString("%#:08.1f|", 1.25); }, "1.3     |"},
        {"%.0f of 2.5", [] { return FormatToString("%.0f", 2.5); }, "3"},
        {"%.0f of 0.4", [] { return FormatToString("%.0f", 0.4); }, "0"},
        {"%.25f of 0.1 (exact digits)", [] { return FormatToString("%.25f", 0.1); }, "0.1000000000000000055511151"},
        {"%.1f of 2^63", [] { return FormatToString("%.1f", 9223372036854775808.0); }, "9223372036854775808.0"},
        {"%.2f of -1e19", [] { return FormatToString("%.2f", -1e19); }, "-10000000000000000000.00"},
        {"%.0f of DBL_MAX", [] { return FormatToString("%.0f", DBL_MAX); },
         "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
         "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
         "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
         "168738177180919299881250404026184124858368"},
        {"%f of NaN", [] { return FormatToString("%5f|", std::nan("")); }, "nan  |"},
        {"%f of inf", [=] { return FormatToString("%f", inf); }, "inf"},
        {"%f of -inf", [=] { return FormatToString("%f", -inf); }, "-inf"},
        {"%.2f|%d keeps the argument order", [] { return FormatToString("%.2f|%d", 0.5, 3); }, "0.50|3"},
    });
}

// The smallest double has 1074 exact fraction digits, the last a 5; more
// digits than that are zeros.
TEST(FormatterFloat, ExactToTheLastDigit) {
    // The value is 2^-1074, about 4.94e-324, so 323 zeros follow the point before the first
    // nonzero digit. The 2 in each index below skips the leading "0.".
    std::string text = FormatToString("%.1100f", std::ldexp(1.0, -1074));
    ASSERT_EQ(text.size(), 2u + 1100u);
    EXPECT_EQ(text.substr(0, 2 + 323), "0." + std::string(323, '0'));
    EXPECT_EQ(text.substr(2 + 323, 13), "4940656458412");
    EXPECT_EQ(text[2 + 1073], '5');
    EXPECT_EQ(text.substr(2 + 1074), std::string(26, '0'));
}

// Packs the first part into the top byte: Ip(192, 168, 0, 1) is 0xC0A80001. Each part is made
// unsigned before its shift, because 192 << 24 does not fit a signed int.
uint32_t Ip(int a, int b, int c, int d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
           static_cast<uint32_t>(d);
}

// A 0 flag or a precision pads each of the four parts, so %03I and %.3I give the same text. At
// width 16 the 0 flag gives three-digit parts and one space after the 15 characters. Without it
// the width pads the whole text on the right, even when '-' is absent.
TEST(FormatterAddress, IPv4) {
    const uint32_t a = Ip(192, 168, 0, 1);
    RunFormatCases({
        {"%I", [=] { return FormatToString("%I", a); }, "192.168.0.1"},
        {"%03I", [=] { return FormatToString("%03I", a); }, "192.168.000.001"},
        {"%05I", [=] { return FormatToString("%05I", a); }, "00192.00168.00000.00001"},
        {"%-016I|", [=] { return FormatToString("%-016I|", a); }, "192.168.000.001 |"},
        {"%16I|", [=] { return FormatToString("%16I|", a); }, "192.168.0.1     |"},
        {"%-16I|", [=] { return FormatToString("%-16I|", a); }, "192.168.0.1     |"},
        {"%.3I", [=] { return FormatToString("%.3I", a); }, "192.168.000.001"},
        {"%I of 255.255.255.255", [] { return FormatToString("%I|%d", 0xFFFFFFFFu, 4); }, "255.255.255.255|4"},
    });
}

// Puts the IPv4 address in the last four of the sixteen address bytes, behind two 0xFF bytes; the
// empty initializer leaves the first ten zero. The mapped case below uses this layout under family
// 23.
SocketAddress V4(int a, int b, int c, int d, uint16_t port) {
    SocketAddress s{};
    s.family = 2;
    s.address[10] = s.address[11] = 0xFF;
    s.address[12] = static_cast<uint8_t>(a);
    s.address[13] = static_cast<uint8_t>(b);
    s.address[14] = static_cast<uint8_t>(c);
    s.address[15] = static_cast<uint8_t>(d);
    s.port = port;
    return s;
}

SocketAddress V6(std::vector<uint8_t> bytes, uint16_t port) {
    SocketAddress s{};
    s.family = 23;
    // Copies a fixed 16 bytes, so the vector must hold at least that many.
    std::memcpy(s.address, bytes.data(), 16);
    s.port = port;
    return s;
}

// %A adds the port, and brackets around an address in colon form; %a leaves both out. Precision
// differs by directive: %.3A fills each number with zeros, port included (80 becomes 080), while
// %.6V cuts the text to six characters. %V takes a pointer to the sixteen raw bytes and, unlike
// %a, pads on the left unless '-' is given.
TEST(FormatterAddress, IPv6AndSocketAddresses) {
    const SocketAddress v4 = V4(10, 0, 0, 1, 80);
    const SocketAddress loopback = V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 443);
    const SocketAddress mapped = V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3, 4}, 8080);
    const SocketAddress doc = V6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1);
    const SocketAddress* none = nullptr;
    RunFormatCases({
        {"%A of 10.0.0.1:80", [&] { return FormatToString("%A", &v4); }, "10.0.0.1:80"},
        {"%a of 10.0.0.1", [&] { return FormatToString("%a", &v4); }, "10.0.0.1"},
        {"%12a| of 10.0.0.1", [&] { return FormatToString("%12a|", &v4); }, "10.0.0.1    |"},
        {"%.3A of 10.0.0.1:80", [&] { return FormatToString("%.3A", &v4); }, "010.000.000.001:080"},
        {"%A of [::1]:443", [&] { return FormatToString("%A", &loopback); }, "[::1]:443"},
        {"%-12A| of [::1]:443", [&] { return FormatToString("%-12A|", &loopback); }, "[::1]:443   |"},
        {"%a of ::1", [&] { return FormatToString("%a", &loopback); }, "::1"},
        {"%a of 2001:db8::1", [&] { return FormatToString("%a", &doc); }, "2001:db8::1"},
        {"%a of mapped", [&] { return FormatToString("%a", &mapped); }, "1.2.3.4"},
        {"%A of mapped", [&] { return FormatToString("%A", &mapped); }, "1.2.3.4:8080"},
        {"%A of null", [&] { return FormatToString("%A|%d", none, 5); }, "<NULL>|5"},
        {"%V of ::1", [&] { return FormatToString("%V", loopback.address); }, "::1"},
        {"%6V|", [&] { return FormatToString("%6V|", loopback.address); }, "   ::1|"},
        {"%-6V|", [&] { return FormatToString("%-6V|", loopback.address); }, "::1   |"},
        {"%.6V", [&] { return FormatToString("%.6V", doc.address); }, "2001:d"},
        {"%V of null", [] { return FormatToString("%V", static_cast<const void*>(nullptr)); }, "<NULL>"},
    });
}

// Supplies the unit words that %Z looks up in the shared LocalizedStrings table. The old entries
// must come back after each test, because FormatterSizeEmptyTable expects entry 3 to be empty.
class FormatterSize : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is alphabetical, not by size: entry 1 is EB, entry 3 kB and entry 6 TB.
        const wchar_t* words[] = {L"EB", L"GB", L"kB", L"MB", L"PB", L"TB"};
        for (size_t id = 1; id <= 6; ++id) {
            saved_[id - 1] = LocalizedStrings[id];
            LocalizedStrings[id] = words[id - 1];
        }
    }
    void TearDown() override {
        for (size_t id = 1; id <= 6; ++id) LocalizedStrings[id] = saved_[id - 1];
    }

private:
    std::wstring saved_[6];
};

// Digits are cut, not rounded: 1000 / 1024 = 0.976... shows as 0.9 or 0.97 kB, and 1048575 stays
// at 1023.9 kB. With '#' the decimals shrink as the value grows, as in 1.50, 15.0 and 976. A
// negative count loses its sign when nothing but zeros remains, as with -5.
TEST_F(FormatterSize, UnitsAndDigits) {
    struct SizeCase {
        int64_t count;
        const char* plain;  // "%Z"
        const char* hash;   // "%#Z"
    } cases[] = {
        {0, "0.0 kB", "0.0 kB"},
        {1000, "0.9 kB", "0.97 kB"},
        {1536, "1.5 kB", "1.50 kB"},
        {1000000, "976.5 kB", "976 kB"},
        {1048575, "1023.9 kB", "1023 kB"},
        {1048576, "1.0 MB", "1.00 MB"},
        {15728640, "15.0 MB", "15.0 MB"},
        {int64_t{3} << 30, "3.0 GB", "3.00 GB"},
        {(int64_t{1} << 40) + (int64_t{1} << 39), "1.5 TB", "1.50 TB"},
        {int64_t{1} << 50, "1.0 PB", "1.00 PB"},
        // PB up to 1 EB, also where count x 100 no longer fits an int64.
        {46116860184273880, "40.9 PB", "40.9 PB"},
        {92233720368547759, "81.9 PB", "81.9 PB"},
        {(int64_t{1} << 60) - 1, "1023.9 PB", "1023 PB"},
        {int64_t{1} << 60, "1.0 EB", "1.00 EB"},
        {int64_t{1} << 62, "4.0 EB", "4.00 EB"},
        {INT64_MAX, "7.9 EB", "7.99 EB"},
        {-1536, "-1.5 kB", "-1.50 kB"},
        {-5, "0.0 kB", "0.0 kB"},
        {INT64_MIN, "-8.0 EB", "-8.00 EB"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(FormatToString("%Z", c.count), c.plain) << c.count;
        EXPECT_EQ(FormatToString("%#Z", c.count), c.hash) << c.count;
    }
    // On x86 the 7 comes out right only if each %Z takes a 64-bit argument. The filler goes on the
    // right even without '-'.
    EXPECT_EQ(FormatToString("%10Z|%+Z|%d", int64_t{1536}, int64_t{1536}, 7), "1.5 kB    |+1.5 kB|7");
    EXPECT_EQ(FormatToString(L"%-8Z|", int64_t{1048576}), L"1.0 MB  |");
}

// Runs without the fixture, so the assertion states the precondition that no unit word is set. The
// space before the missing word stays.
TEST(FormatterSizeEmptyTable, UnitWordIsEmpty) {
    ASSERT_TRUE(LocalizedStrings[3].empty());
    EXPECT_EQ(FormatToString("%Z|", int64_t{1536}), "1.5 |");
}

// %U keeps letters, digits and - . _ ~ / as they are, while %e escapes every byte. Precision
// counts input bytes, not output characters, and replaces the search for a terminator, so four
// bytes of "a\0bc" give a%00bc. A null pointer reads as <NULL>, is escaped like other text, and
// ends after six characters even at precision 50.
TEST(FormatterBytes, Escapes) {
    const char* none = nullptr;
    RunFormatCases({
        {"%U of 'a b/c~'", [] { return FormatToString("%U", "a b/c~"); }, "a%20b/c~"},
        {"%U keeps the URL set", [] { return FormatToString("%U", "AZaz09-._~/"); }, "AZaz09-._~/"},
        {"%U of 0xE9", [] { return FormatToString("%U", "\xE9"); }, "%e9"},
        {"%.3U of 'abcdef'", [] { return FormatToString("%.3U", "abcdef"); }, "abc"},
        {"%.4U reads a NUL", [] { return FormatToString("%.4U", "a\0bc"); }, "a%00bc"},
        {"%-10U| ignores width and flags", [] { return FormatToString("%-10U|", "a"); }, "a|"},
        {"%e of 'ab'", [] { return FormatToString("%e", "ab"); }, "%61%62"},
        {"%.0e", [] { return FormatToString("%.0e|", "ab"); }, "|"},
        {"%U of null", [=] { return FormatToString("%U", none); }, "%3cNULL%3e"},
        {"%.3U of null", [=] { return FormatToString("%.3U", none); }, "%3cNU"},
        {"%.50U of null", [=] { return FormatToString("%.50U", none); }, "%3cNULL%3e"},
        {"%.50e of null", [=] { return FormatToString("%.50e", none); }, "%3c%4e%55%4c%4c%3e"},
        {"%e|%d", [] { return FormatToString("%e|%d", "\x01", 2); }, "%01|2"},
    });

    std::string ff(1000, '\xFF');
    std::string escaped = FormatToString("%e", ff.c_str());
    ASSERT_EQ(escaped.size(), 3000u);
    for (size_t i = 0; i < escaped.size(); i += 3) ASSERT_EQ(escaped.substr(i, 3), "%ff") << i;

    // Five characters fit before the terminator, so the second escape is cut in the middle and %d
    // adds nothing.
    char small[6];
    EXPECT_EQ(FormatToBuffer(small, sizeof small, "%e%d", "ab", 1), 5);
    EXPECT_STREQ(small, "%61%6");
}

// %m takes its length from the precision; without one it reads nothing but still uses up its
// argument. %B takes a pointer to a vector, which may be empty or null. %h and %H read 20 bytes, a
// length the caller does not pass.
TEST(FormatterBytes, ByteRangeAndHex) {
    std::vector<uint8_t> twoBytes = {0x01, 0xAB};
    std::vector<uint8_t> empty;
    std::vector<uint8_t> large(2000, 0x5C);
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(i);
    uint8_t highDigest[20];
    for (int i = 0; i < 20; ++i) highDigest[i] = static_cast<uint8_t>(0xF0 + i % 16);
    const std::vector<uint8_t>* noVector = nullptr;
    const uint8_t* noDigest = nullptr;
    RunFormatCases({
        {"%.2m of 'abc'", [] { return FormatToString("%.2m", "abc"); }, "ab"},
        {"%5.2m", [] { return FormatToString("%5.2m", "abc"); }, "   ab"},
        {"%-5.2m|", [] { return FormatToString("%-5.2m|", "abc"); }, "ab   |"},
        {"%m without precision reads nothing", [] { return FormatToString("%m|%d", "abc", 7); }, "|7"},
        {"%.3m of null", [] { return FormatToString("%.3m", static_cast<const char*>(nullptr)); }, "<NU"},
        {"%B of 01 AB", [&] { return FormatToString("%B", &twoBytes); }, "01AB"},
        {"%B of nothing", [&] { return FormatToString("%B|%B|", &empty, noVector); }, "||"},
        {"%h of 00..13", [&] { return FormatToString("%h", digest); }, "000102030405060708090a0b0c0d0e0f10111213"},
        {"%H", [&] { return FormatToString("%H", highDigest); }, "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFFF0F1F2F3"},
        {"%h of null", [&] { return FormatToString("%h|%d", noDigest, 1); }, "|1"},
    });
    // At most 1,024 bytes of a vector are shown.
    std::string hex = FormatToString("%B", &large);
    ASSERT_EQ(hex.size(), 2048u);
    for (size_t i = 0; i < hex.size(); i += 2) ASSERT_EQ(hex.substr(i, 2), "5C") << i;
}

// The byte directives read exactly what they are given: one byte past it faults.
TEST(FormatterBytes, ReadsNoFurtherThanGiven) {
    // The three bytes have no terminator, so a scan for one would run into the inaccessible page.
    GuardedBytes bytes("a b", 3);
    ASSERT_TRUE(bytes.valid());
    EXPECT_EQ(FormatToString("%.3U|%.3e|%.3m", bytes.get(), bytes.get(), bytes.get()), "a%20b|%61%20%62|a b");
}

// %U takes narrow text even in a wide format; its result is widened on output.
TEST(FormatterWide, ExtendedDirectivesWidenTheirText) {
    std::vector<uint8_t> twoBytes = {0x01, 0xAB};
    EXPECT_EQ(FormatToString(L"%I|%U|%B|%.1f", Ip(1, 2, 3, 4), "a b", &twoBytes, 0.25), L"1.2.3.4|a%20b|01AB|0.3");
}

// The size of 5 includes the terminator, so four characters are written and 4 is returned. The cut
// may fall inside an escape, as in "%78%". The '#' at index 5 must survive, since it lies just
// past the sink.
TEST(FormatterLimits, ExtendedDirectivesStopAtTheSink) {
    const SocketAddress v4 = V4(10, 0, 0, 1, 80);
    std::vector<uint8_t> bytes = {0x12, 0x34, 0x56};
    struct LimitCase {
        const char* name;
        std::function<int(char*, size_t)> run;
        const char* expected;
    } cases[] = {
        {"%f", [](char* b, size_t n) { return FormatToBuffer(b, n, "%f%d", 1.5, 9); }, "1.50"},
        {"%I", [](char* b, size_t n) { return FormatToBuffer(b, n, "%I%d", Ip(1, 2, 3, 4), 9); }, "1.2."},
        {"%A", [&](char* b, size_t n) { return FormatToBuffer(b, n, "%A%d", &v4, 9); }, "10.0"},
        {"%B", [&](char* b, size_t n) { return FormatToBuffer(b, n, "%B%d", &bytes, 9); }, "1234"},
        {"%20f", [](char* b, size_t n) { return FormatToBuffer(b, n, "%20f", 1.5); }, "1.50"},
        {"%.1100f", [](char* b, size_t n) { return FormatToBuffer(b, n, "%.1100f", 0.5); }, "0.50"},
        {"%e", [](char* b, size_t n) { return FormatToBuffer(b, n, "%e", "xy"); }, "%78%"},
    };
    for (const LimitCase& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.run(buffer, 5), 4) << c.name;
        EXPECT_STREQ(buffer, c.expected) << c.name;
        EXPECT_EQ(buffer[5], '#') << c.name;
    }
}

void EscapeTooLong(const char* format) { FormatToString(format, "abc"); }

// An escaped byte takes three characters, and 715827883 x 3 = 2147483649 is the first such product
// above INT_MAX; 715827882 x 3 = 2147483646 still fits. %U is held to the same bound although
// "abc" needs no escaping. GoogleTest runs suites whose names end in DeathTest ahead of the
// others.
TEST(FormatterBytesDeathTest, EscapedTextOver2GiBStops) {
    // The check comes before any byte is read.
    EXPECT_DEATH(EscapeTooLong("%.715827883U"), "assert failed strfmt:561 \\(34013186\\)");
    // The pattern includes the number after strfmt, so each directive must stop at its own
    // assertion, and a change to that number fails the test.
    EXPECT_DEATH(EscapeTooLong("%.715827883e"), "assert failed strfmt:590 \\(34013186\\)");
}

}  // namespace
