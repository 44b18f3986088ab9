// The override file beside the host executable and the report on it.
#include "contextmenu/LanguageOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/LanguageArchive.h"
#include "contextmenu/LanguageReport.h"
#include "contextmenu/LanguageTestSupport.h"
#include "contextmenu/LanguageText.h"
#include "fs/util/Handle.h"
#include "shellext/FakeModuleFileName.h"
#include "util/ResourceData.h"
#include "util/UtilitiesTempDir.h"
#include "util/ZipArchive.h"
#include "util/utilexternal.h"

namespace {

using langtest::Table;
using modulenametest::FakeModuleFileName;
using modulenametest::FakeName;
using namespace std::string_literals;

const std::string kUnknown = kUnknownStringsHeader;
const std::string kNotFound = kNotFoundStringsHeader;
const std::string kBom = "\xEF\xBB\xBF";

std::wstring ReportPath() { return langtest::ExePath() + L".log"; }

// Applies `bytes` as an override file (none when absent) over the current
// table; answers the report written, if any.
std::optional<std::string> Override(const std::optional<std::string>& bytes) {
    UtilitiesTempDir folder;
    langtest::RemovedFile report(ReportPath());
    std::optional<langtest::TestFile> file;
    if (bytes) file.emplace(folder / L"host.exe.lang.txt", *bytes);
    LoadOverrideFile((folder / L"host.exe.lang.txt").c_str());
    if (!langtest::FileExists(report.path())) return std::nullopt;
    return langtest::ReadBytes(report.path());
}

Table EnglishWith(const std::vector<std::pair<size_t, std::wstring>>& changes) {
    Table table = langtest::EnglishTable();
    for (const auto& change : changes) table[change.first] = change.second;
    return table;
}

// Every entry but `english` translated, so that the not-found list is short.
void TranslateAllBut(std::initializer_list<size_t> english) {
    langtest::StartFromEnglish();
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        if (std::find(english.begin(), english.end(), id) == english.end()) LocalizedStrings[id] = L"(translated)";
    }
}

TEST(OverrideFile, PairsEnglishLinesWithTranslations) {
    const std::string file = kBom +
        "Folders\r\nVerzeichnisse\r\n"  // a shared text: the lower id first,
        "Folders\r\nOrdner\r\n"         // then the next one
        "Cancel\r\n?\r\n"               // '?' keeps id 20 and uses it up,
        "Cancel\r\nAbbrechen\r\n"       // so this goes to 307
        "Share with %APPNAME%\r\nMit %APPNAME% teilen\r\n"
        "Sync to this device\r\n*\r\n"
        "Remove from this device\nends**\r"
        "Remove from all devices\r\n  *\r\n\r\n"
        "Cancel receiving\r\na\\nb\r\n"
        "Save the log||Log files (*.log)||*.log\r\nx||y\r\n"
        "Status: *\r\nStand:\\\r\n"
        "Not a built-in text\r\nIgnored\r\n"  // a pair without an id
        "Settings\r\n\\\r\n"                  // an empty line starts the next pair
        "General\r\nAllgemein\r\n"
        "Account\r\n";  // an English line without translation
    langtest::StartFromEnglish();
    Override(file);
    langtest::ExpectTable(EnglishWith({
        {10, L"Verzeichnisse"},
        {288, L"Ordner"},
        {307, L"Abbrechen"},
        {262, L"Mit %APPNAME% teilen"},  // shown as written
        {263, L""},
        {261, L"ends*"},
        {260, L"  "},
        {259, L"a\nb"},
        {250, L"x"},
        {248, L"Stand:"},
        {8, L"Allgemein"},
    }));
}

TEST(OverrideFile, EnglishLinesAlonePairAmongThemselves) {
    langtest::StartFromEnglish();
    Override(std::string("Settings\r\nGeneral\r\nAccount\r\nNetwork"));
    langtest::ExpectTable(EnglishWith({{7, L"General"}, {9, L"Network"}}));
}

TEST(OverrideFile, ReportListsUnknownLinesThenTextsStillEnglish) {
    // What stays English after the override: id 0 (replaced below in the
    // second case) and ids 248 and 250; 262 holds the product name, which is
    // never its built-in text.
    const std::string stillEnglish =
        "Status: *\r\n"
        "Save the log||Log files (*.log)||*.log\r\n";
    const struct {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> report;  // none: no report written
    } cases[] = {
        {"no override file", std::nullopt, std::nullopt},
        {"an empty override file", std::string(), kNotFound + "B\r\n" + stillEnglish},
        {"a byte-order mark alone", kBom, kNotFound + "B\r\n" + stillEnglish},
        {"unknown lines, then still English",
         "Unknown line \r\nIts translation\r\n"
         "B\r\nByte\r\n"
         "*\r\n?\r\n"
         "a\\r||\r\nx\r\n"s,
         kUnknown + "Unknown line *\r\n" + "*\r\n" + "a\\r||\r\n" + "\r\n\r\n" + kNotFound + stillEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TranslateAllBut({0, 248, 250, 262});
        EXPECT_EQ(Override(c.file), c.report);
    }
}

TEST(OverrideReport, UnknownLinesReadBackAsTheSameText) {
    const std::wstring unknown[] = {
        L"\u4e00 \u0100 \u00e9 \u3000",
        L"\u3000\u4e00",
        L"caf\u00e9 ",
        L"\U0001F600 and \u0100",
    };
    std::string file;
    for (const std::wstring& line : unknown) file += WideToUtf8(line) + "\r\nIts translation\r\n";
    TranslateAllBut({});
    const std::optional<std::string> report = Override(file);
    ASSERT_TRUE(report);

    // Read the way the override file is read.
    HeapPtr<wchar_t> text(DecodeLanguageText(reinterpret_cast<const uint8_t*>(report->c_str()), report->size()));
    ASSERT_NE(text, nullptr);
    LanguageLineReader reader(text.get());
    std::vector<std::wstring> lines;
    LanguageLine line;
    while (reader.Next(line)) lines.emplace_back(line.text, line.length);
    // The header's rows of stars lose one star each.
    std::vector<std::wstring> expected = {L"******", L"List of unknown strings in the language file:", L"******"};
    expected.insert(expected.end(), std::begin(unknown), std::end(unknown));
    EXPECT_EQ(lines, expected);
}

TEST(OverrideFile, NothingToListWritesNoReport) {
    TranslateAllBut({0});
    EXPECT_EQ(Override(std::string("B\r\nByte\r\n")), std::nullopt);
    EXPECT_EQ(LocalizedStrings[0], L"Byte");
}

TEST(OverrideFile, BesideTheHostItGoesOverTheLanguage) {
    ScopedModule library(langtest::LoadShippedLibrary());
    ASSERT_NE(library.get(), nullptr);
    langtest::ScopedModuleInstance instance(library.get());
    langtest::TestFile file(langtest::ExePath() + L".lang.txt", "Sync to this device\r\nSynchronisieren\r\n");
    langtest::RemovedFile report(ReportPath());

    // German alone, for comparison.
    langtest::StartFromEnglish();
    {
        ZipArchive archive;
        archive.Open(std::make_shared<ResourceData>(library.get(), 111, L"BIN"));
        ApplyLanguageFile(archive, L"German!de.txt");
    }
    Table expected = langtest::CurrentTable();
    expected[263] = L"Synchronisieren";

    langtest::StartFromEnglish();
    LoadLanguage(langtest::Code("de"));
    langtest::ExpectTable(expected);
    const std::string written = langtest::ReadBytes(report.path());
    EXPECT_EQ(written.rfind(kNotFound, 0), 0u) << "only the not-found list";
    EXPECT_NE(written.find("\r\nSettings\r\n"), std::string::npos) << "an untranslated text is listed";
    EXPECT_EQ(written.find("Sync to this device"), std::string::npos);
}

TEST(HostPath, AHostPathOfMaxPathOrMoreReadsNoOverrideFile) {
    EXPECT_EQ(ReadHostExecutablePath(), langtest::ExePath());

    // Windows starts no program from a path this long under Wine, so the
    // module name comes through the seam.
    langtest::ScopedModuleInstance instance(GetModuleHandleW(nullptr));  // no archive: English
    UtilitiesTempDir folder;
    const std::wstring prefix = folder.path() + L"\\";
    const std::wstring cut = prefix + std::wstring(MAX_PATH - prefix.size(), L'h');
    const std::wstring whole = prefix + L"host.exe";
    const struct {
        const char* what;
        std::wstring name;
        std::wstring overrideFile;
        bool read;
    } cases[] = {
        {"a whole name", whole, whole + L".lang.txt", true},
        // Read whole, a name of 268 characters names files that short paths
        // cannot hold: neither its own file nor one at its cut name is read.
        {"the file of a long name", cut + L"hhhh.exe", cut + L"hhhh.exe.lang.txt", false},
        {"the file of a long name cut to 260 characters", cut + L"hhhh.exe", cut + L".lang.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeName = c.name;
        OverrideModuleFileName(&FakeModuleFileName);
        langtest::RemovedFile report(whole + L".log");
        langtest::TestFile file(L"\\\\?\\" + c.overrideFile, "Sync to this device\r\nSynchronisieren\r\n");
        // The file is there to be read: only the rule keeps it out.
        uint64_t size = 0;
        HeapPtr<uint8_t> bytes(ReadWholeFile(c.overrideFile.c_str(), &size));
        ASSERT_NE(bytes, nullptr);

        langtest::StartFromEnglish();
        LoadLanguage(0);
        OverrideModuleFileName(nullptr);
        EXPECT_EQ(LocalizedStrings[263], c.read ? L"Synchronisieren" : L"Sync to this device");
        std::vector<std::wstring> expectedNames = {GetLastPathComponent(c.overrideFile.c_str())};
        if (c.read) expectedNames.push_back(L"host.exe.log");
        std::vector<std::wstring> names = folder.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expectedNames) << "the report is written beside the whole name only";
    }
}

}  // namespace
