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

wchar_t* ReadArchiveText(ZipArchive& archive, const std::wstring& name, bool* outOfMemory) {
    bool noMemory = false;
    wchar_t* text = nullptr;
    std::vector<uint8_t> bytes;
    if (archive.Read(name, bytes)) {
        // The decoder reads the NUL behind the bytes as part of the text. An
        // entry is at most 16 MiB, so no text from it means no memory.
        HeapPtr<uint8_t> copy(static_cast<uint8_t*>(std::malloc(bytes.size() + 1)));
        if (copy) {
            if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
            copy.get()[bytes.size()] = 0;
            text = DecodeLanguageText(copy.get(), bytes.size());
        }
        noMemory = text == nullptr;
    } else {
        noMemory = archive.status == kZipNoMemory;
    }
    if (outOfMemory) *outOfMemory = noMemory;
    return text;
}

bool ApplyLanguageFile(ZipArchive& archive, const std::wstring& file) {
    bool translationShort = false, englishShort = false;
    HeapPtr<wchar_t> translation(ReadArchiveText(archive, file, &translationShort));
    HeapPtr<wchar_t> english(ReadArchiveText(archive, L"english.txt", &englishShort));
    if (translationShort || englishShort) return false;
    if (!translation || !english) return true;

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
    return true;
}
