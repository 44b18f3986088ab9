/*
 * Fills the global table of interface texts in layers. SetUpLocalization widens the built-in
 * strings, resets the table to English from them and loads the user's language, in that order.
 * LoadLanguage rebuilds the language list from the archive, applies the entry it finds there and
 * lays the override file over the result.
 */
#include "contextmenu/Localization.h"

#include <memory>

#include "contextmenu/LanguageArchive.h"
#include "contextmenu/LanguageChoice.h"
#include "contextmenu/LanguageOverride.h"
#include "shellext/Module.h"
#include "util/BuiltinStrings.h"
#include "util/LocalizedStrings.h"
#include "util/ResourceData.h"
#include "util/ZipArchive.h"

namespace {

constexpr uint16_t kLanguageArchiveId = 111;

void ReplaceAll(std::wstring& text, const std::wstring& name, const std::wstring& value) {
    // Searching on behind the inserted value: a value that holds the name
    // cannot make this loop forever.
    for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
}

const LanguageEntry* FindLanguage(uint32_t code) {
    // Of several entries with one code the first in the sorted list wins. The pointer lasts until
    // LanguageList changes.
    for (const LanguageEntry& language : LanguageList) {
        if (language.code == code) return &language;
    }
    return nullptr;
}

}  // namespace

void SubstituteAppNames(std::wstring& text) {
    ReplaceAll(text, L"%APPNAME%", L"Marovek Orvandel");
    ReplaceAll(text, L"%APPSHORTNAME%", L"Orvandel");
}

void ResetLocalizedStrings() {
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        std::wstring text(BuiltinStrings[id]);
        SubstituteAppNames(text);
        LocalizedStrings[id] = std::move(text);
    }
}

bool LoadLanguage(uint32_t languageCode) {
    uint32_t fullCode = languageCode;
    uint32_t shortCode = languageCode;
    if (languageCode > 0x7FFFFFFF) GetUserLanguageCodes(fullCode, shortCode);

    ZipArchive archive;
    archive.Open(std::make_shared<ResourceData>(ModuleInstance, kLanguageArchiveId, L"BIN"));
    BuildLanguageList(archive);
    // A language of the country first ("ptBR"), then of the language alone ("de").
    const LanguageEntry* language = FindLanguage(fullCode);
    if (!language) language = FindLanguage(shortCode);
    // The English entry has no file, so choosing it resets the table just as an unknown code does.
    if (language && !language->file.empty()) {
        if (!ApplyLanguageFile(archive, language->file)) return false;
    } else {
        ResetLocalizedStrings();
    }

    const std::wstring host = ReadHostExecutablePath();
    return host.empty() || LoadOverrideFile((host + L".lang.txt").c_str());
}

bool SetUpLocalization() {
    WidenBuiltinStrings();
    // ApplyLanguageFile replaces only texts it finds a line for; the others keep the English put
    // in here.
    ResetLocalizedStrings();
    return LoadLanguage(kUserLanguage);
}

void ClearLocalization() noexcept {
    // Calling clear() could keep the capacity; the swap hands it to a temporary that frees it.
    for (std::wstring& text : LocalizedStrings) std::wstring().swap(text);
    std::vector<LanguageEntry>().swap(LanguageList);
}
