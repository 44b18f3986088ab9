// The language archive that Corvalis ships: its entries, their lines and the
// translated texts, read from the built library in bin/.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/LanguageArchive.h"
#include "contextmenu/LanguageChoice.h"
#include "contextmenu/LanguageTestSupport.h"
#include "contextmenu/LanguageText.h"
#include "util/ResourceData.h"
#include "util/ZipArchive.h"
#include "util/string/strfmt.h"

namespace {

using langtest::Code;

// The part before "!" is the name shown in the language list and the part after it, without
// ".txt", is the code: L"Dutch!nl.txt" is listed as "Dutch" with Code("nl"). english.txt has no
// code and is left out here, so a test that needs it adds it itself.
const std::vector<std::wstring> kLanguageFiles = {
    L"Chinese (China)!zhCN.txt", L"Dutch!nl.txt",    L"French!fr.txt",
    L"German!de.txt",            L"Italian!it.txt",  L"Japanese!ja.txt",
    L"Korean!ko.txt",            L"Portuguese (Brazil)!ptBR.txt",
    L"Russian!ru.txt",           L"Spanish (Traditional)!esES.txt",
};

// Indices into LocalizedStrings, which are also zero-based line numbers in english.txt.
constexpr size_t kMenuTexts[] = {259, 260, 261, 262, 263};

// Opens the shipped archive afresh for each test. Members are destroyed in reverse order, so the
// archive goes before the library whose resource it was opened on; keep that declaration order.
class ShippedLanguages : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests can rely on an open
    // archive.
    void SetUp() override {
        ASSERT_NE(library.get(), nullptr) << "bin\\Corvalis.dll";
        archive.Open(std::make_shared<ResourceData>(library.get(), 111, L"BIN"));
        ASSERT_EQ(archive.status, kZipOk);
    }

    // The lines of an entry as the loaders read them.
    std::vector<std::wstring> Lines(const std::wstring& name) {
        // Each line is copied by its length into a string of its own, so the result outlives the
        // text buffer, which is freed on return.
        std::vector<std::wstring> lines;
        HeapPtr<wchar_t> text(ReadArchiveText(archive, name));
        EXPECT_NE(text, nullptr) << testing::PrintToString(name);
        LanguageLineReader reader(text.get());
        LanguageLine line;
        while (reader.Next(line)) lines.emplace_back(line.text, line.length);
        return lines;
    }

    ScopedModule library{langtest::LoadShippedLibrary()};
    ZipArchive archive;
    // No override file beside this program: the tests are about the archive.
    langtest::RemovedFile overrideFile{langtest::ExePath() + L".lang.txt"};
};

TEST_F(ShippedLanguages, HoldsEnglishAndTenLanguagesInNameOrder) {
    // Both sides are sorted, so the order of entries inside the archive doesn't matter here.
    std::vector<std::wstring> expected = kLanguageFiles;
    expected.insert(expected.begin(), L"english.txt");
    std::vector<std::wstring> names = archive.entryNames;
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    BuildLanguageList(archive);
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (const LanguageEntry& entry : LanguageList) listed.emplace_back(entry.name, entry.code);
    // Compared unsorted, so this also checks the order: English stands between Dutch and French,
    // with code 0.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{
                          {"Chinese (China)", Code("zhCN")},
                          {"Dutch", Code("nl")},
                          {"English", 0},
                          {"French", Code("fr")},
                          {"German", Code("de")},
                          {"Italian", Code("it")},
                          {"Japanese", Code("ja")},
                          {"Korean", Code("ko")},
                          {"Portuguese (Brazil)", Code("ptBR")},
                          {"Russian", Code("ru")},
                          {"Spanish (Traditional)", Code("esES")},
                      }));
}

TEST_F(ShippedLanguages, EveryFileHasTheLinesOfEnglishTxt) {
    WidenBuiltinStrings();
    const std::vector<std::wstring> english = Lines(L"english.txt");
    // Stops the test on a mismatch, because the loop below uses each line number as a string id.
    ASSERT_EQ(english.size(), LocalizedStringCount);
    for (size_t id = 0; id < english.size(); ++id) {
        EXPECT_TRUE(IsBuiltinText(id, english[id].data(), english[id].size())) << "line " << id;
    }
    size_t withMark = 0;
    for (const std::wstring& file : kLanguageFiles) {
        EXPECT_EQ(Lines(file).size(), english.size()) << testing::PrintToString(file);
        // The raw bytes are read because the UTF-8 byte order mark, EF BB BF, is looked for before
        // any decoding.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(archive.Read(file, bytes));
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ++withMark;
    }
    // Both ways of starting a file are shipped, so both are read in use.
    EXPECT_GT(withMark, 0u);
    EXPECT_LT(withMark, kLanguageFiles.size());
}

TEST_F(ShippedLanguages, MenuTextsAreTranslatedInEveryLanguage) {
    langtest::ScopedModuleInstance instance(library.get());
    const langtest::Table english = langtest::EnglishTable();
    BuildLanguageList(archive);
    // A copy, so that the loop stays valid even if loading a language rebuilds the global list.
    const std::vector<LanguageEntry> languages = LanguageList;
    for (const LanguageEntry& language : languages) {
        // An entry without a file has no translation to compare with English.
        if (language.file.empty()) continue;
        // Going back to English first keeps the previous language's texts from passing as this
        // one's: if nothing is loaded, the comparison with English fails.
        langtest::StartFromEnglish();
        LoadLanguage(language.code);
        for (size_t id : kMenuTexts) {
            EXPECT_NE(LocalizedStrings[id], english[id]) << language.name << ", id " << id;
            // An empty text also differs from the English one, so it needs its own check.
            EXPECT_FALSE(LocalizedStrings[id].empty()) << language.name << ", id " << id;
        }
        // The product name must stay untranslated within the text.
        EXPECT_NE(LocalizedStrings[262].find(L"Marovek Orvandel"), std::wstring::npos) << language.name;
    }
}

TEST_F(ShippedLanguages, SizesUseTheUnitWordsOfTheLanguage) {
    langtest::ScopedModuleInstance instance(library.get());
    const struct {
        uint32_t code;
        const wchar_t* size;
    } cases[] = {
        {0, L"1.5 kB"},
        {Code("fr"), L"1.5 Ko"},
        {Code("ru"), L"1.5 \u041a\u0411"},
        {Code("de"), L"1.5 kB"},  // German keeps the English unit words
    };
    for (const auto& c : cases) {
        langtest::StartFromEnglish();
        LoadLanguage(c.code);
        // 1536 / 1024 = 1.5, so the number is the same in each case, with a point even in French
        // and German, and only the unit word can differ.
        EXPECT_EQ(FormatToString(L"%Z", int64_t{1536}), c.size) << std::hex << c.code;
    }
}

}  // namespace
