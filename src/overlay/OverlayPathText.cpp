/*
 * Scans a path backwards for its extension: "a.b\c" has none, while "a." yields an empty one, not
 * null.
 */
#include "overlay/OverlayDecisions.h"

#include <cwchar>

const wchar_t* GetFileExtension(const wchar_t* path) {
    if (!path) return nullptr;
    for (const wchar_t* p = path + std::wcslen(path); p != path;) {
        --p;
        if (*p == L'\\') return nullptr;
        if (*p == L'.') return p + 1;
    }
    return nullptr;
}

std::wstring WithTrailingBackslash(const std::wstring& text) { return text + L'\\'; }
