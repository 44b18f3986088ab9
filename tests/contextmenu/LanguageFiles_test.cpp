// The language archive: the language list, the language files applied over
// the English table, and the choice of a file by language code. The archives
// are made by make_language_fixtures.py (LanguageFiles.rc).
#include "contextmenu/LanguageArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contextmenu/LanguageChoice.h"
#include "contextmenu/LanguageTestSupport.h"
#include "util/ResourceData.h"
#include "util/ZipArchive.h"

namespace {

using langtest::Code;
using langtest::Table;
using namespace std::string_literals;

constexpr uint16_t kLanguages = 111;  // english.txt, Longer!lo.txt, Shorter!sh.txt
constexpr uint16_t kNames = 112;      // entry names for the language list
constexpr uint16_t kNoEnglish = 113;  // German!de.txt alone
constexpr uint16_t kMissing = 4242;

std::shared_ptr<DataContainer> Resource(uint16_t id) {
    return std::make_shared<ResourceData>(GetModuleHandleW(nullptr), id, L"BIN");
}

Table EnglishWith(const std::vector<std::pair<size_t, std::wstring>>& changes) {
    Table table = langtest::EnglishTable();
    for (const auto& change : changes) table[change.first] = change.second;
    return table;
}

// Longer!lo.txt over english.txt of languages.zip, line by line: '?' stored
// as it is, a text shared by two ids given to both (the second "Folders" line
// finds both taken), the product name substituted, the text cut at "||",
// escapes and stars resolved, an English line without an id and the lines
// beyond english.txt unused.
Table LongerTable() {
    return EnglishWith({
        {0, L"?"},
        {10, L"Ger\u00e4teordner"},
        {288, L"Ger\u00e4teordner"},
        {262, L"Teilen mit Marovek Orvandel"},
        {250, L"x"},
        {248, L"  "},
        {263, L"a\nb\\c"},
        {259, L"*"},
        {261, L""},
    });
}

// Shorter!sh.txt has three lines: the rest stays English.
Table ShorterTable() {
    return EnglishWith({{0, L"Null"}, {10, L"Mappen"}, {288, L"Mappen"}, {262, L"Delen met Orvandel"}});
}

struct ListedLanguage {
    std::string name;
    uint32_t code;
    std::wstring file;
    bool operator==(const ListedLanguage& other) const {
        return name == other.name && code == other.code && file == other.file;
    }
};

std::vector<ListedLanguage> Listed() {
    std::vector<ListedLanguage> listed;
    for (const LanguageEntry& entry : LanguageList) listed.push_back({entry.name, entry.code, entry.file});
    return listed;
}

void PrintTo(const ListedLanguage& language, std::ostream* out) {
    *out << language.name << " " << std::hex << language.code << " " << testing::PrintToString(language.file);
}

TEST(LanguageList, ListsEnglishAndEveryEntryWithAMarkInByteOrder) {
    ZipArchive archive;
    archive.Open(Resource(kNames));
    BuildLanguageList(archive);
    const std::vector<ListedLanguage> expected = {
        {"A language name longer than thi", Code("xx"), L"A language name longer than thirty-one bytes!xx.txt"},
        {"Ab", Code("ab"), L"Ab!ab.txt"},  // a prefix comes first
        {"Abc", Code("ac"), L"Abc!ac.txt"},
        {"Bare", 0xFFFFFFFF, L"Bare!"},  // nothing behind the mark
        {"Dup", Code("d1"), L"Dup!d1.txt"},  // equal names keep the archive's order
        {"Dup", Code("d2"), L"Dup!d2.txt"},
        {"English", 0, L""},
        {"Many", Code("abcd"), L"Many!abcdef.txt"},  // four characters at most
        {"NoCode", 0, L"NoCode!.txt"},
        {"Two", Code("!tw"), L"Two!!tw.txt"},  // the first mark ends the name
        {"Zulu", Code("zuZA"), L"Zulu!zuZA.txt"},
        {"alpha", Code("al"), L"alpha!al.txt"},  // bytes, not letters: 'a' after 'Z'
        {"\xC3\x89mile", Code("em"), L"\u00c9mile!em.txt"},
    };
    EXPECT_EQ(Listed(), expected);

    // Built anew each time, not added to.
    BuildLanguageList(archive);
    EXPECT_EQ(Listed(), expected);
}

TEST(LanguageList, AnArchiveThatCannotBeOpenedListsEnglishAlone) {
    ZipArchive archive;
    archive.Open(Resource(kMissing));
    BuildLanguageList(archive);
    EXPECT_EQ(Listed(), (std::vector<ListedLanguage>{{"English", 0, L""}}));
}

TEST(LanguageNameLess, OrdersByUnsignedBytes) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"Dutch", "English", true}, {"English", "Dutch", false}, {"Ab", "Abc", true},  {"Abc", "Ab", false},
        {"Same", "Same", false},    {"Zulu", "alpha", true},     {"z", "\xC3\x89", true}, {"", "A", true},
    };
    for (const auto& c : cases) {
        LanguageEntry a{};
        LanguageEntry b{};
        std::strcpy(a.name, c.a);
        std::strcpy(b.name, c.b);
        EXPECT_EQ(LanguageNameLess(a, b), c.less) << c.a << " < " << c.b;
    }
}

TEST(ReadArchiveText, DecodesAWholeEntry) {
    ZipArchive archive;
    archive.Open(Resource(kLanguages));
    const struct {
        const wchar_t* name;
        const wchar_t* start;  // null: not readable
    } cases[] = {
        {L"Longer!lo.txt", L"?\r\nGer\u00e4teordner\nTeilen"},  // the byte-order mark is skipped
        {L"Shorter!sh.txt", L"Null\rMappen\nDelen met %APPSHORTNAME%"},
        {L"/SHORTER!SH.TXT", L"Null\rMappen\nDelen met %APPSHORTNAME%"},
        {L"Missing!mi.txt", nullptr},
    };
    for (const auto& c : cases) {
        HeapPtr<wchar_t> text(ReadArchiveText(archive, c.name));
        if (!c.start) {
            EXPECT_EQ(text, nullptr) << testing::PrintToString(c.name);
            continue;
        }
        ASSERT_NE(text, nullptr) << testing::PrintToString(c.name);
        EXPECT_EQ(std::wstring(text.get()).substr(0, std::wcslen(c.start)), c.start);
    }
}

TEST(ApplyLanguageFile, TranslatesTheBuiltinTextOfEachEnglishLine) {
    const struct {
        const char* what;
        uint16_t archive;
        const wchar_t* file;
        Table expected;
    } cases[] = {
        {"more lines than english.txt", kLanguages, L"Longer!lo.txt", LongerTable()},
        {"fewer lines than english.txt", kLanguages, L"Shorter!sh.txt", ShorterTable()},
        {"a file that is not there", kLanguages, L"Missing!mi.txt", langtest::EnglishTable()},
        {"an archive without english.txt", kNoEnglish, L"German!de.txt", langtest::EnglishTable()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipArchive archive;
        archive.Open(Resource(c.archive));
        langtest::StartFromEnglish();
        ApplyLanguageFile(archive, c.file);
        langtest::ExpectTable(c.expected);
    }
}

TEST(ApplyLanguageFile, AppliesOverTheCurrentTable) {
    ZipArchive archive;
    archive.Open(Resource(kLanguages));
    langtest::StartFromEnglish();
    ApplyLanguageFile(archive, L"Longer!lo.txt");
    ApplyLanguageFile(archive, L"Shorter!sh.txt");
    Table expected = LongerTable();
    for (size_t id : {0, 10, 288, 262}) expected[id] = ShorterTable()[id];
    langtest::ExpectTable(expected);
}

TEST(LoadLanguage, ChoosesTheFileOfTheCodeOrResetsToEnglish) {
    langtest::ScopedModuleInstance instance(GetModuleHandleW(nullptr));
    // No override file beside this program: this test is about the archive.
    langtest::RemovedFile overrideFile(langtest::ExePath() + L".lang.txt");
    langtest::RemovedFile report(langtest::ExePath() + L".log");
    const Table english = langtest::EnglishTable();
    const struct {
        const char* what;
        uint32_t code;
        Table expected;  // before the left-over entry
        bool reset;      // English replaces the whole table
    } cases[] = {
        {"lo", Code("lo"), LongerTable(), false},
        {"sh", Code("sh"), ShorterTable(), false},
        {"a code no entry has", Code("de"), english, true},
        {"a code with more characters", Code("loXX"), english, true},
        {"English", 0, english, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        langtest::StartFromEnglish();
        LocalizedStrings[7] = L"left over";
        LoadLanguage(c.code);
        Table expected = c.expected;
        if (!c.reset) expected[7] = L"left over";
        langtest::ExpectTable(expected);
        EXPECT_EQ(LanguageList.size(), 3u);
        EXPECT_FALSE(langtest::FileExists(report.path()));
    }
}

TEST(LoadLanguage, WithoutAnArchiveTheTableIsEnglish) {
    langtest::ScopedModuleInstance instance(GetModuleHandleW(L"kernel32.dll"));
    langtest::RemovedFile overrideFile(langtest::ExePath() + L".lang.txt");
    langtest::StartFromEnglish();
    LocalizedStrings[263] = L"left over";
    LoadLanguage(Code("lo"));
    langtest::ExpectTable(langtest::EnglishTable());
    ASSERT_EQ(LanguageList.size(), 1u);
    EXPECT_STREQ(LanguageList[0].name, "English");
}

}  // namespace
