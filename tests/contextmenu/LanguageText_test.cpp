// The language text format in both directions: reading lines with their
// escapes and star, and writing the lines of the override report.
#include "contextmenu/LanguageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contextmenu/LanguageReport.h"
#include "contextmenu/Localization.h"
#include "core/Scoped.h"

namespace {

using namespace std::string_literals;

// Pins down both directions of the language text format by running tables of cases through the
// real functions. Reading goes from UTF-8 bytes to a wide buffer, then through a reader that
// splits it into lines, resolves escapes and drops one closing star. Writing appends lines to a
// report that remembers which list is open and escapes what would break a line. Both sides use
// lengths, since a line may hold NUL characters. Loops use EXPECT for results so that one failing
// case does not hide the next.
struct ReadLine {
    std::wstring text;  // the whole line, NULs included
    bool blank;
    bool operator==(const ReadLine& other) const { return text == other.text && blank == other.blank; }
};

// Takes the text by value because the reader works on a writable buffer and resolves escapes in
// place; the caller's table entry stays intact. For an empty string `&text[0]` is the terminating
// NUL, so the reader meets the end at once.
std::vector<ReadLine> ReadLines(std::wstring text) {
    std::vector<ReadLine> lines;
    LanguageLineReader reader(&text[0]);
    LanguageLine line;
    while (reader.Next(line)) lines.push_back({std::wstring(line.text, line.length), line.blank});
    return lines;
}

// Copies by length, so a NUL byte in the report would show up in the comparison instead of cutting
// it short.
std::string ReportOf(LanguageReport& report) {
    return std::string(reinterpret_cast<const char*>(report.bytes->data), report.bytes->length);
}

TEST(UnescapeLine, ResolvesEscapesInPlace) {
    // Bars pair from the left: in "|||" the first two become a NUL and the third stays. A
    // backslash takes the first bar out of pairing, so "\||" leaves two plain bars. A backslash
    // with nothing after it vanishes.
    const struct {
        std::wstring line;
        // Expectations with a NUL inside need the `s` suffix: a plain literal would end at the
        // first NUL, and L"\0|" would compare as an empty string.
        std::wstring expected;
    } cases[] = {
        {L"plain", L"plain"},
        {L"", L""},
        {L"a\\nb", L"a\nb"},
        {L"a\\rb", L"a\rb"},
        {L"\\\\", L"\\"},
        {L"\\x\\|\\*", L"x|*"},
        {L"end\\", L"end"},
        {L"\\", L""},
        {L"x||y", L"x\0y"s},
        {L"|", L"|"},
        {L"a|b", L"a|b"},
        {L"|||", L"\0|"s},
        {L"||||", L"\0\0"s},
        {L"\\||", L"||"},
        {L"star*", L"star*"},  // the star is the reader's business
    };
    for (const auto& c : cases) {
        std::wstring line = c.line;
        line.push_back(L'\0');  // room is the line itself; the NUL ends it
        wchar_t* end = UnescapeLine(&line[0]);
        EXPECT_EQ(*end, L'\0');
        // The text is taken up to the returned end, not to the first NUL: "x||y" becomes three
        // characters with a NUL in the middle.
        EXPECT_EQ(std::wstring(&line[0], end), c.expected) << "line [" << testing::PrintToString(c.line) << "]";
    }
}

TEST(LanguageLineReader, SplitsAtLineEndsAndRemovesOneStar) {
    // A run of CR and LF after a line counts as one line end, so empty lines between texts vanish;
    // at the very start one gives a blank line. `blank` is set for a line that is empty without a
    // star: "\" alone is blank, while "*" and "\*" give empty text that is not blank. That tells a
    // deliberately empty text from no text.
    const struct {
        std::wstring text;
        std::vector<ReadLine> expected;
    } cases[] = {
        {L"", {}},
        {L"one", {{L"one", false}}},
        {L"one\r\ntwo\r\n", {{L"one", false}, {L"two", false}}},
        {L"a\r\n\r\n\nb\rc\n\r", {{L"a", false}, {L"b", false}, {L"c", false}}},
        {L"\r\nfirst", {{L"", true}, {L"first", false}}},
        {L"\n", {{L"", true}}},
        {L"*", {{L"", false}}},
        {L"**", {{L"*", false}}},
        {L"  *", {{L"  ", false}}},
        {L"a*b*\r\n", {{L"a*b", false}}},
        {L"\\*", {{L"", false}}},
        {L"\\\r\nnext", {{L"", true}, {L"next", false}}},
        {L"a\\nb", {{L"a\nb", false}}},
        {L"x||y*", {{L"x\0y"s, false}}},
        {L"cut\0hidden"s, {{L"cut", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLines(c.text), c.expected) << "text [" << testing::PrintToString(c.text) << "]";
    }
}

TEST(DecodeLanguageText, SkipsTheByteOrderMarkAndReadsUtf8) {
    const struct {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"", L""},
        {"\xEF\xBB\xBF", L""},
        {"\xEF\xBB\xBF" "Ger\xC3\xA4t", L"Ger\u00e4t"},
        {"Ger\xC3\xA4t", L"Ger\u00e4t"},
        {"a\xEF\xBB\xBF", L"a\uFEFF"},  // only a leading mark is skipped
        {"\xD0\x9A\xD0\x91", L"\u041a\u0411"},
    };
    for (const auto& c : cases) {
        // The decoder reads the NUL behind the bytes.
        const std::string bytes = c.bytes + '\0';
        // The size passed leaves out the appended NUL, so for "Ger\xC3\xA4t" it is 6 while the
        // buffer holds 7 bytes. HeapPtr frees the decoded text after each case.
        HeapPtr<wchar_t> text(DecodeLanguageText(reinterpret_cast<const uint8_t*>(bytes.data()), c.bytes.size()));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wstring(text.get()), c.expected) << testing::PrintToString(c.bytes);
    }
}

TEST(SubstituteAppNames, ReplacesBothNamesEverywhere) {
    // Matching is case-sensitive and runs left to right, and a percent sign used by one match is
    // gone for the next: "%APPNAME%APPNAME%" replaces the first nine characters and leaves
    // "APPNAME%" as it is.
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"Share with %APPNAME%", L"Share with Marovek Orvandel"},
        {L"%APPNAME% and %APPNAME%", L"Marovek Orvandel and Marovek Orvandel"},
        {L"Quit %APPSHORTNAME%?", L"Quit Orvandel?"},
        {L"%APPNAME%/%APPSHORTNAME%", L"Marovek Orvandel/Orvandel"},
        {L"%APPNAME%APPNAME%", L"Marovek OrvandelAPPNAME%"},
        {L"%APP%APPNAME%NAME%", L"%APPMarovek OrvandelNAME%"},
        {L"%appname% %APPNAME", L"%appname% %APPNAME"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        SubstituteAppNames(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(AppendReportLine, WritesEscapedLinesUnderTheirHeaders) {
    const std::string unknown = kUnknownStringsHeader;
    const std::string notFound = kNotFoundStringsHeader;
    // The headers are spelled out here once, because the expectations below are built from the
    // same constants and would follow any change to them unnoticed.
    EXPECT_EQ(unknown, "*******\r\nList of unknown strings in the language file:\r\n*******\r\n");
    EXPECT_EQ(notFound, "*******\r\nList of strings not found in the language file:\r\n*******\r\n");

    struct Line {
        const char* header;
        std::wstring text;
    };
    const struct {
        const char* what;
        std::vector<Line> lines;
        std::string expected;
    } cases[] = {
        {"one list starts with its header", {{kNotFoundStringsHeader, L"B"}}, notFound + "B\r\n"},
        {"a second list follows a blank line",
         {{kUnknownStringsHeader, L"one"}, {kUnknownStringsHeader, L"two"}, {kNotFoundStringsHeader, L"three"}},
         unknown + "one\r\ntwo\r\n\r\n\r\n" + notFound + "three\r\n"},
        {"a list opened again gets its header again",
         {{kUnknownStringsHeader, L"a"}, {kNotFoundStringsHeader, L"b"}, {kUnknownStringsHeader, L"c"}},
         unknown + "a\r\n\r\n\r\n" + notFound + "b\r\n\r\n\r\n" + unknown + "c\r\n"},
        {"NUL, CR and LF are escaped", {{kUnknownStringsHeader, L"a\0b\r\nc"s}}, unknown + "a||b\\r\\nc\r\n"},
        {"trailing NUL, CR and LF do not count as the last character",
         {{kUnknownStringsHeader, L"x\0\r\n"s}, {kUnknownStringsHeader, L"y \n"}},
         unknown + "x||\\r\\n\r\n" + "y \\n*\r\n"},
        {"a trailing blank or tab gets a star",
         {{kUnknownStringsHeader, L"Status: "}, {kUnknownStringsHeader, L"tab\t"}},
         unknown + "Status: *\r\n" + "tab\t*\r\n"},
        {"an empty line and one of line ends alone get a star",
         {{kUnknownStringsHeader, L""}, {kUnknownStringsHeader, L"\0\r"s}}, unknown + "*\r\n" + "||\\r*\r\n"},
        {"a trailing star gets no second one", {{kUnknownStringsHeader, L"a*"}}, unknown + "a*\r\n"},
        {"backslash and bars stay as they are", {{kUnknownStringsHeader, L"C:\\|x|"}}, unknown + "C:\\|x|\r\n"},
        {"characters beyond ASCII in UTF-8",
         {{kUnknownStringsHeader, L"\u00e9\u0141"}, {kUnknownStringsHeader, L"\u4e00\u3000"}},
         unknown + "\xC3\xA9\xC5\x81\r\n" + "\xE4\xB8\x80\xE3\x80\x80\r\n"},
        // Their low 8 bits are NUL, CR, LF, a tab and a blank: no escape, no star.
        {"no character is taken for its low 8 bits",
         {{kUnknownStringsHeader, L"\u0100"}, {kUnknownStringsHeader, L"Ple\u020DtZase\u010A"},
          {kUnknownStringsHeader, L"\u0109"}, {kUnknownStringsHeader, L"\u0120"}},
         unknown + "\xC4\x80\r\n" + "Ple\xC8\x8DtZase\xC4\x8A\r\n" + "\xC4\x89\r\n" + "\xC4\xA0\r\n"},
        {"a surrogate pair is one character", {{kUnknownStringsHeader, L"\xD83D\xDE00!"}},
         unknown + "\xF0\x9F\x98\x80!\r\n"},
        {"a lone surrogate is U+FFFD", {{kUnknownStringsHeader, L"\xDE00x\xD83D"}},
         unknown + "\xEF\xBF\xBDx\xEF\xBF\xBD\r\n"},
    };
    for (const auto& c : cases) {
        // A fresh report for each case, since the open list is kept in it: a reused one would
        // leave out the header when a case starts with the list the previous one ended on.
        LanguageReport report;
        for (const Line& line : c.lines) {
            // The explicit size carries trailing NULs into the report: "x\0\r\n" is passed as four
            // characters and comes out as "x||\r\n" in escaped form.
            AppendReportLine(report, line.header, line.text.data(), static_cast<int32_t>(line.text.size()));
        }
        EXPECT_EQ(ReportOf(report), c.expected) << c.what;
    }
    // A pair that the length cuts in two is not read beyond the length.
    LanguageReport report;
    // Length 2 covers the "a" and the high surrogate only. Though its low half lies next in
    // memory, the high one counts as alone and is written as U+FFFD, the bytes EF BF BD.
    AppendReportLine(report, kUnknownStringsHeader, L"a\xD83D\xDE00", 2);
    EXPECT_EQ(ReportOf(report), unknown + "a\xEF\xBF\xBD\r\n");
}

}  // namespace
