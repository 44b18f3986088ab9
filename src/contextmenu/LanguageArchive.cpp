#include "contextmenu/LanguageArchive.h"

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "contextmenu/LanguageText.h"
#include "contextmenu/Localization.h"
#include "core/Scoped.h"
#include "util/LocalizedStrings.h"
#include "util/ZipArchive.h"

wchar_t* ReadArchiveText(ZipArchive& archive, const std::wstring& name) {
    std::vector<uint8_t> bytes;
    if (!archive.Read(name, bytes)) return nullptr;
    // The decoder reads the NUL behind the bytes as part of the text.
    HeapPtr<uint8_t> copy(static_cast<uint8_t*>(std::malloc(bytes.size() + 1)));
    TERVANE_ASSERT(copy != nullptr, "StdAfx", 467);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    copy.get()[bytes.size()] = 0;
    return DecodeLanguageText(copy.get(), bytes.size());
}

void ApplyLanguageFile(ZipArchive& archive, const std::wstring& file) {
    HeapPtr<wchar_t> translation(ReadArchiveText(archive, file));
    HeapPtr<wchar_t> english(ReadArchiveText(archive, L"english.txt"));
    if (!translation || !english) return;

    // An English line shared by several ids translates all of them, but only
    // its first occurrence in english.txt counts.
    std::bitset<LocalizedStringCount> claimed;
    LanguageLineReader translations(translation.get());
    LanguageLineReader englishLines(english.get());
    LanguageLine translated;
    LanguageLine original;
    while (translations.Next(translated) && englishLines.Next(original)) {
        std::wstring text(translated.text);
        SubstituteAppNames(text);
        for (size_t id = 0; id < LocalizedStringCount; ++id) {
            if (claimed[id] || !IsBuiltinText(id, original.text, original.length)) continue;
            claimed[id] = true;
            LocalizedStrings[id] = text;
        }
    }
}
