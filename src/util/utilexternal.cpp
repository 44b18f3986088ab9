#include "util/utilexternal.h"

#include <climits>
#include <cwchar>

namespace {

// Position just behind the next '\' at or after `from`; npos when there is none.
size_t PassComponent(const std::wstring& text, size_t from) {
    size_t slash = text.find(L'\\', from);
    return slash == std::wstring::npos ? slash : slash + 1;
}

// Passes over the server and share of a UNC path; npos when the text ends first.
size_t PassServerAndShare(const std::wstring& text, size_t from) {
    size_t position = PassComponent(text, from);
    return position == std::wstring::npos ? position : PassComponent(text, position);
}

}  // namespace

const wchar_t* GetLastPathComponent(const wchar_t* path) {
    if (!path) return path;
    const wchar_t* end = path + std::wcslen(path);
    for (const wchar_t* p = end; p != path; --p) {
        if (p[-1] == L'\\' || p[-1] == L'/') return p;
    }
    return path;
}

bool CreateDirectoryTree(const wchar_t* path) {
    if (!path) return false;
    std::wstring copy(path);
    const size_t n = copy.size();
    TERVANE_ASSERT(n < static_cast<size_t>(INT_MAX), "utilexternal", 315);

    // The root part (drive, UNC server and share) is never created.
    size_t position = 0;
    if (copy.compare(0, 8, L"\\\\?\\UNC\\") == 0 && n >= 9) {
        position = PassServerAndShare(copy, 8);
        if (position == std::wstring::npos) return false;
    } else if (copy.compare(0, 2, L"\\\\") == 0 && copy.compare(0, 4, L"\\\\?\\") != 0) {
        position = PassServerAndShare(copy, 2);
        if (position == std::wstring::npos) return false;
    } else {
        if (copy.compare(0, 4, L"\\\\?\\") == 0) position = 4;
        if (n >= 3 && position + 1 < n && copy[position + 1] == L':') position += 3;
    }

    while (position < n) {
        size_t slash = copy.find(L'\\', position);
        if (slash == std::wstring::npos) return true;
        copy[slash] = L'\0';
        if (!CreateDirectoryW(copy.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        copy[slash] = L'\\';
        if (slash == n - 1) return true;
        // A '\' right behind this one belongs to the next component.
        position = slash + 2;
    }
    return true;
}
