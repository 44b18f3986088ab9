/*
 * Checks the built-in English texts that WidenBuiltinStrings prepares from one narrow block. The
 * block holds the texts back to back, each ended by a zero byte, with the byte 0x01 in place of a
 * NUL inside a text. After widening, BuiltinStrings and BuiltinStringLengths give the start and
 * length of each text within BuiltinWideText. Each test calls the function itself and so does not
 * depend on another having run.
 */
#include "util/BuiltinStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the table instead of looking for a terminator, which keeps NULs inside a
// text.
std::wstring Full(size_t id) { return std::wstring(BuiltinStrings[id], BuiltinStringLengths[id]); }

TEST(BuiltinStrings, TableIsEmptyUntilLocalizationFillsIt) {
    WidenBuiltinStrings();
    for (const std::wstring& entry : LocalizedStrings) EXPECT_TRUE(entry.empty());
}

TEST(BuiltinStrings, FixedTextsStayAtTheirIds) {
    WidenBuiltinStrings();
    // An id is a position in the block, so a text added or removed further up would shift the ids
    // behind it; the entries from 259 on would reveal that.
    const struct {
        size_t id;
        const wchar_t* text;
    } cases[] = {
        {0, L"B"},
        {1, L"EB"},
        {2, L"GB"},
        {3, L"kB"},
        {4, L"MB"},
        {5, L"PB"},
        {6, L"TB"},
        {259, L"Cancel receiving"},
        {260, L"Remove from all devices"},
        {261, L"Remove from this device"},
        {262, L"Share with %APPNAME%"},
        {263, L"Sync to this device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        EXPECT_EQ(Full(c.id), c.text);
    }
}

TEST(BuiltinStrings, TextWithEmbeddedNulsKeepsBothReadings) {
    WidenBuiltinStrings();
    size_t withNuls = 0;
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        const std::wstring full = Full(id);
        if (full.find(L'\0') == std::wstring::npos) continue;
        ++withNuls;
        SCOPED_TRACE(testing::Message() << "id " << id);
        // The count is needed, as the literal alone would end after 12 characters: 12 + 1 + 17 + 1
        // + 5 = 36.
        const std::wstring expected(L"Save the log\0Log files (*.log)\0*.log", 36);
        EXPECT_EQ(full, expected);
        EXPECT_EQ(BuiltinStringLengths[id], 36u);
        // Read as a C string it ends at its first NUL.
        EXPECT_EQ(std::wstring(BuiltinStrings[id]), L"Save the log");
    }
    EXPECT_EQ(withNuls, 1u);
}

TEST(BuiltinStrings, WideningFollowsTheBlock) {
    // Twice: the second run starts again from the block.
    WidenBuiltinStrings();
    WidenBuiltinStrings();
    EXPECT_EQ(BuiltinStrings[0], BuiltinWideText);
    for (size_t id = 0; id + 1 < LocalizedStringCount; ++id) {
        // Each text starts right behind the terminator of the one before. Text 0 has one
        // character, so text 1 starts at offset 2.
        ASSERT_EQ(BuiltinStrings[id + 1], BuiltinStrings[id] + BuiltinStringLengths[id] + 1) << "id " << id;
    }
    const size_t end = static_cast<size_t>(BuiltinStrings[LocalizedStringCount - 1] - BuiltinWideText) +
                       BuiltinStringLengths[LocalizedStringCount - 1];
    // `end` is the offset of the last terminator, which must itself lie inside the block.
    ASSERT_LT(end, BuiltinEnglishTextSize);
    for (size_t i = 0; i < BuiltinEnglishTextSize; ++i) {
        const unsigned char byte = static_cast<unsigned char>(BuiltinEnglishText[i]);
        // One byte can stand for one wide character because the block is pure ASCII.
        ASSERT_LT(byte, 0x80u) << "byte " << i;
        ASSERT_EQ(BuiltinWideText[i], byte == 0x01 ? L'\0' : static_cast<wchar_t>(byte)) << "byte " << i;
        // Behind the last text only zero bytes follow.
        if (i >= end) {
            ASSERT_EQ(byte, 0u) << "byte " << i;
        }
    }
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        EXPECT_EQ(BuiltinStrings[id][BuiltinStringLengths[id]], L'\0') << "id " << id;
    }
}

}  // namespace
