// The overlay switch and the extension test, as tables.
#include "overlay/OverlayDecisions.h"

#include <gtest/gtest.h>

#include "overlay/OverlayTestSupport.h"

namespace {

// Null and empty are different results: "b." has an extension of no characters, "abc" has none. A
// backslash after the last dot cancels it: in C:\a.b\c the dot belongs to a folder, so the result
// is null.
TEST(GetFileExtension, TextAfterTheLastDotOfTheLastComponent) {
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;  // null: none
    } cases[] = {
        {L"C:\\a\\b.txt", L"txt"},
        {L"C:\\a.b\\c", nullptr},
        {L"C:\\a\\.x", L"x"},
        {L"C:\\a\\b.", L""},
        {L"C:\\a\\b.tar.gz", L"gz"},
        {L"C:\\a\\b.MVKA", L"MVKA"},
        {L"C:/a.b/c", L"b/c"},  // '/' separates nothing here
        {L"C:\\a\\", nullptr},
        {L"b.txt", L"txt"},
        {L".", L""},
        {L"abc", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        const wchar_t* found = GetFileExtension(c.path);
        if (!c.extension) {
            EXPECT_EQ(found, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_STREQ(found, c.extension) << c.path;
        // A pointer into the path itself.
        EXPECT_EQ(found, c.path + wcslen(c.path) - wcslen(c.extension)) << c.path;
    }
    EXPECT_EQ(GetFileExtension(nullptr), nullptr);
}

TEST(WithTrailingBackslash, AppendsOne) {
    EXPECT_EQ(WithTrailingBackslash(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(WithTrailingBackslash(L"C:\\"), L"C:\\\\");
    EXPECT_EQ(WithTrailingBackslash(L""), L"\\");
}

// Up to four bytes, one nonzero byte means on whatever the type, so the text "0", stored as 30 00
// 00 00, is on too. The longer values here are off: L"10" takes 6 bytes and the QWORD 8.
TEST(IsOverlayEnabled, ReadsTheFirstFourBytesOfAnyType) {
    overlaytest::OverlaySwitch overlaySwitch;
    // In memory high is the bytes 00 00 00 01, so a check of the first byte alone would read it as
    // off.
    const DWORD zero = 0, one = 1, high = 0x01000000;
    const uint64_t qwordOne = 1;
    const BYTE lastByte[3] = {0, 0, 1};
    struct Case {
        const char* what;
        DWORD type;
        const void* data;  // null: no value
        DWORD size;
        bool on;
    } cases[] = {
        {"no value", REG_NONE, nullptr, 0, false},
        {"DWORD 0", REG_DWORD, &zero, 4, false},
        {"DWORD 1", REG_DWORD, &one, 4, true},
        {"DWORD with only its high byte set", REG_DWORD, &high, 4, true},
        {"REG_SZ \"1\"", REG_SZ, L"1", 4, true},
        {"empty REG_SZ", REG_SZ, L"", 2, false},
        {"REG_SZ \"0\"", REG_SZ, L"0", 4, true},
        {"REG_SZ longer than four bytes", REG_SZ, L"10", 6, false},
        {"REG_QWORD 1", REG_QWORD, &qwordOne, 8, false},
        {"three bytes, the last set", REG_BINARY, lastByte, 3, true},
        {"empty binary", REG_BINARY, lastByte, 0, false},
    };
    for (const Case& c : cases) {
        if (c.data) {
            overlaySwitch.Set(c.type, c.data, c.size);
        } else {
            overlaySwitch.Remove();
        }
        EXPECT_EQ(IsOverlayEnabled(), c.on) << c.what;
    }
    // The last row left a value behind, and it goes with the key. If a value was saved at the
    // start, the destructor's Set creates the key again.
    RegDeleteKeyW(HKEY_CURRENT_USER, overlaytest::OverlaySwitch::kKey);
    EXPECT_FALSE(IsOverlayEnabled()) << "no key";
}

}  // namespace
