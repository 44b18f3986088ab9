#include "contextmenu/LanguageChoice.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "util/ZipArchive.h"
#include "util/utilexternal.h"

namespace {

// No code after the '!' at all.
constexpr uint32_t kMissingCode = 0xFFFFFFFF;

// The first `count` bytes of `text` (at most four), the first in the lowest
// byte; missing bytes are 0.
uint32_t PackCode(const std::string& text, size_t count) {
    uint32_t code = 0;
    for (size_t i = 0; i < count && i < 4 && i < text.size(); ++i) {
        code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    }
    return code;
}

LanguageEntry MakeEntry(const std::string& name, uint32_t code, const std::wstring& file) {
    LanguageEntry entry{};
    const size_t length = std::min(name.size(), sizeof entry.name - 1);
    std::memcpy(entry.name, name.data(), length);
    entry.name[length] = '\0';
    entry.code = code;
    entry.file = file;
    return entry;
}

}  // namespace

void GetUserLanguageCodes(uint32_t& fullCode, uint32_t& shortCode) {
    const std::string language = WideToUtf8(GetUILanguageInfo(LOCALE_SISO639LANGNAME));
    const std::string country = WideToUtf8(GetUILanguageInfo(LOCALE_SISO3166CTRYNAME));
    shortCode = PackCode(language, 2);
    fullCode = shortCode | PackCode(country, 2) << 16;
}

bool LanguageNameLess(const LanguageEntry& a, const LanguageEntry& b) {
    // strcmp compares bytes as unsigned char, and the shorter name's NUL
    // puts a prefix first.
    return std::strcmp(a.name, b.name) < 0;
}

void BuildLanguageList(const ZipArchive& archive) {
    LanguageList.clear();
    LanguageList.push_back(MakeEntry("English", 0, std::wstring()));
    for (const std::wstring& file : archive.entryNames) {
        const size_t mark = file.find(L'!');
        if (mark == std::wstring::npos) continue;
        const std::string code = WideToUtf8(file.substr(mark + 1));
        const uint32_t packed = code.empty() ? kMissingCode : PackCode(code, code.find('.'));
        LanguageList.push_back(MakeEntry(WideToUtf8(file.substr(0, mark)), packed, file));
    }
    // Stable, so that languages of the same name keep the archive's order.
    std::stable_sort(LanguageList.begin(), LanguageList.end(), LanguageNameLess);
}
