// One scenario of the language choice by the first preferred UI language.
// The UI language of a Wine process comes from LC_ALL of its Unix
// environment, so LanguageChoice.cmake runs this program once per language,
// each time in a process of its own: TERVANE_UI_LANGUAGE names the UI
// language that LC_ALL must give, TERVANE_LANGUAGE_FILE the archive entry the
// user must get ("English" for none).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/LanguageArchive.h"
#include "contextmenu/LanguageTestSupport.h"
#include "util/ResourceData.h"
#include "util/ZipArchive.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[256] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 256);
    return length > 0 && length < 256 ? value : L"";
}

std::wstring FirstPreferredUILanguage() {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return L"";
    std::vector<wchar_t> languages(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, languages.data(), &size)) return L"";
    return languages.data();
}

TEST(LanguageChoice, FirstPreferredUILanguageChoosesTheFile) {
    const std::wstring ui = Environment(L"TERVANE_UI_LANGUAGE");
    const std::wstring file = Environment(L"TERVANE_LANGUAGE_FILE");
    ASSERT_FALSE(ui.empty() || file.empty()) << "run by ctest with the scenario in the environment";
    ASSERT_EQ(FirstPreferredUILanguage(), ui) << "LC_ALL did not set the UI language";

    ScopedModule library(langtest::LoadShippedLibrary());
    ASSERT_NE(library.get(), nullptr) << "bin\\Corvalis.dll";
    langtest::ScopedModuleInstance instance(library.get());
    langtest::RemovedFile overrideFile(langtest::ExePath() + L".lang.txt");

    SetUpLocalization();
    const langtest::Table chosen = langtest::CurrentTable();

    // The table of the expected file, applied by name.
    const langtest::Table english = langtest::EnglishTable();
    if (file != L"English") {
        ZipArchive archive;
        archive.Open(std::make_shared<ResourceData>(library.get(), 111, L"BIN"));
        ApplyLanguageFile(archive, file);
        EXPECT_NE(chosen[263], english[263]) << "the menu texts are translated";
    }
    langtest::ExpectTable(chosen);
}

}  // namespace
