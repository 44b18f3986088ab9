/*
 * Tests the text and time helpers: conversion between UTF-8 and UTF-16, the last component of a
 * path, the log time format and Unix seconds. Fixed inputs are compared with literal results; the
 * clock test, which can have none, brackets the answer between two readings of std::time.
 */
#include "util/utilexternal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/Scoped.h"

namespace {

TEST(Utf8ToWide, Conversions) {
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        size_t length;  // (size_t)-1: up to the NUL
        std::wstring text;
        // Leaves out a NUL that was converted with the text: ab\0 with length 3 gives three
        // characters but reports 2. Units are UTF-16, so the four-byte sequence counts as 2, a
        // surrogate pair.
        size_t outLength;
    } cases[] = {
        {"empty", 0, "", 0, L"", 0},
        {"up to the NUL", 0, "abc", static_cast<size_t>(-1), L"abc", 3},
        {"explicit length", 0, "abcdef", 2, L"ab", 2},
        {"two-byte sequence", 0, "\xC3\xA9", 2, L"\u00E9", 1},
        {"four-byte sequence", 0, "\xF0\x9F\x98\x80", 4, L"\U0001F600", 2},
        {"malformed byte", 0, "a\xFF", 2, L"a\uFFFD", 2},
        {"length counts the NUL", 0, std::string("ab\0", 3), 3, std::wstring(L"ab\0", 3), 2},
        {"code page 65001", 65001, "\xC3\xA9", 2, L"\u00E9", 1},
        {"code page 1252", 1252, "\xE9", 1, L"\u00E9", 1},
        {"unknown code page retries as ANSI", 12345, "abc", 3, L"abc", 3},
    };
    for (const Case& c : cases) {
        // No case expects 999, so a length that is not written would show.
        size_t outLength = 999;
        HeapPtr<wchar_t> result(Utf8ToWide(c.codePage, c.bytes.c_str(), c.length, &outLength));
        ASSERT_NE(result, nullptr) << c.name;
        // The characters converted, then the terminator added behind them.
        EXPECT_EQ(std::wstring(result.get(), c.text.size()), c.text) << c.name;
        EXPECT_EQ(result.get()[c.text.size()], L'\0') << c.name;
        EXPECT_EQ(outLength, c.outLength) << c.name;
        HeapPtr<wchar_t> withoutLength(Utf8ToWide(c.codePage, c.bytes.c_str(), c.length, nullptr));
        EXPECT_NE(withoutLength, nullptr) << c.name;
    }
}

TEST(Utf8ToWide, NullTextAndOversizedLengthGiveNull) {
    size_t outLength = 999;
    EXPECT_EQ(Utf8ToWide(0, nullptr, 3, &outLength), nullptr);
    EXPECT_EQ(outLength, 999u);
    // The platform takes a signed 32-bit count: 2^31 bytes and more are refused
    // before anything is read.
    const char text[] = "abc";
    EXPECT_EQ(Utf8ToWide(0, text, static_cast<size_t>(0x80000000u), &outLength), nullptr);
    EXPECT_EQ(Utf8ToWide(0, text, static_cast<size_t>(-2), &outLength), nullptr);
    EXPECT_EQ(outLength, 999u);
}

TEST(WideToUtf8, Conversions) {
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(L"abc"), "abc");
    EXPECT_EQ(WideToUtf8(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    // The length comes from the string object, so a NUL inside does not end the text.
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(GetLastPathComponent, PointsBehindTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        size_t offset;
    } cases[] = {
        {L"a/b\\c", 4}, {L"abc", 0}, {L"a\\", 2}, {L"", 0}, {L"/x", 1}, {L"C:\\dir/sub\\file.txt", 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLastPathComponent(c.path), c.path + c.offset) << c.path;
    }
}

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD milliseconds) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores.
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, milliseconds};
}

TEST(FormatLogTime, DateTimeAndMilliseconds) {
    struct Case {
        SYSTEMTIME time;
        const char* text;
    } cases[] = {
        {Time(2019, 6, 13, 14, 5, 9, 0), "2019-06-13 14:05:09.000"},
        {Time(2019, 6, 13, 14, 5, 9, 7), "2019-06-13 14:05:09.007"},
        {Time(2001, 2, 3, 4, 5, 6, 999), "2001-02-03 04:05:06.999"},
        {Time(1999, 12, 31, 23, 59, 59, 42), "1999-12-31 23:59:59.042"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLogTime(c.time), c.text) << c.text;
    }
}

// Fractions are dropped: 1.999 seconds give 1. The largest result is 0xFFFFFFFF, at 06:28:15 on
// 2106-02-07; a second later gives 0, and a second before 1970 gives 0 instead of wrapping to
// 0xFFFFFFFF. A result of 0 can therefore mean the epoch or a time out of range.
TEST(FileTimeToUnixSeconds, RangeOfAnUnsigned32BitCount) {
    struct Case {
        SYSTEMTIME time;
        uint32_t seconds;
    } cases[] = {
        {Time(1970, 1, 1, 0, 0, 0, 0), 0},
        {Time(1970, 1, 1, 0, 0, 1, 999), 1},
        {Time(2019, 6, 13, 14, 5, 9, 0), 1560434709u},
        {Time(2106, 2, 7, 6, 28, 15, 0), 0xFFFFFFFFu},
        {Time(2106, 2, 7, 6, 28, 16, 0), 0},
        {Time(1969, 12, 31, 23, 59, 59, 0), 0},
    };
    for (const Case& c : cases) {
        FILETIME fileTime;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime));
        EXPECT_EQ(FileTimeToUnixSeconds(fileTime), c.seconds) << c.time.wYear << "-" << c.time.wSecond;
    }
}

TEST(NowUnixSeconds, FollowsTheSystemClock) {
    const long long before = static_cast<long long>(std::time(nullptr));
    // Taken between the two readings, so the test holds even if the second changes while it runs.
    const long long now = NowUnixSeconds();
    const long long after = static_cast<long long>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

}  // namespace
