/*
 * Reads the user's name and a locale detail of the preferred display language; a failed platform
 * call gives an empty string.
 */
#include "util/utilexternal.h"

#include <vector>

std::wstring GetCurrentUserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetUserNameW(name, &size)) return std::wstring();
    return name;
}

std::wstring GetUILanguageInfo(LCTYPE infoType) {
    ULONG count = 0;
    ULONG size = 0;
    // This call only asks for the buffer size, in characters.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return std::wstring();
    }
    std::vector<wchar_t> languages(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, languages.data(), &size) ||
        languages[0] == L'\0') {
        return std::wstring();
    }
    wchar_t info[31] = {};
    // The list holds NUL-separated names in order of preference, so its start reads as the first
    // language alone.
    if (!GetLocaleInfoEx(languages.data(), infoType, info, 31)) return std::wstring();
    return info;
}
