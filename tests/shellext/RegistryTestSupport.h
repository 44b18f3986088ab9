// Registry reading and clean-up for tests that write HKEY_LOCAL_MACHINE of
// the build tree's Wine prefix. Keys are read in this process's own view,
// which is the view a library loaded here writes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/Scoped.h"

namespace regtest {

// `exists` is the field to test first: it is set only once the data has been read, while `type`
// may already be filled in when that read fails. `data` keeps the raw bytes, with any NUL that was
// stored.
struct Value {
    bool exists = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    // Takes off one closing NUL at most, so 20 bytes give ten units and then nine characters. The
    // type is not looked at, and an absent value gives the same empty text as an empty one.
    std::wstring Text() const {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2);
        if (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }
};

// `view` is added to the access rights, so it can carry KEY_WOW64_32KEY or KEY_WOW64_64KEY; 0
// stays with the process's own view.
inline Value ReadValue(const std::wstring& path, const std::wstring& name, REGSAM view = 0,
                       HKEY root = HKEY_LOCAL_MACHINE) {
    Value value;
    ScopedRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
        return value;
    }
    DWORD size = 0;
    // Without a buffer the call reports just the type and the size in bytes.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return value;
    }
    value.data.resize(size);
    // `size` goes in as the room available and comes back as the bytes stored. If the value has
    // grown since the first call, this one fails and `exists` stays false.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(),
                         &size) == ERROR_SUCCESS) {
        value.exists = true;
        value.data.resize(size);
    }
    return value;
}

// False means the key could not be opened for reading, whatever the reason.
inline bool KeyExists(const std::wstring& path, REGSAM view = 0, HKEY root = HKEY_LOCAL_MACHINE) {
    ScopedRegKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

// Value names ("" for the default value) or sub-key names of a key, sorted.
template <class Enumerate>
std::vector<std::wstring> EnumeratedNames(const std::wstring& path, Enumerate enumerate) {
    std::vector<std::wstring> names;
    ScopedRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Set anew on each round, because the call replaces the room given with the length of the
        // name found, not counting its NUL.
        DWORD length = 256;
        if (enumerate(key.get(), i, name, &length) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    // The registry promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::wstring> ValueNames(const std::wstring& path) {
    return EnumeratedNames(path, [](HKEY key, DWORD i, wchar_t* name, DWORD* length) {
        return RegEnumValueW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

inline std::vector<std::wstring> SubKeyNames(const std::wstring& path) {
    return EnumeratedNames(path, [](HKEY key, DWORD i, wchar_t* name, DWORD* length) {
        return RegEnumKeyExW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

// Also true for a key that is already there, in which case `options` has no effect. Missing
// parents are created on the way.
inline bool CreateKey(const std::wstring& path, DWORD options = REG_OPTION_NON_VOLATILE,
                      HKEY root = HKEY_LOCAL_MACHINE) {
    ScopedRegKey key;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                           key.put(), nullptr) == ERROR_SUCCESS;
}

// Creates the key if needed. The size is in bytes and includes the NUL, so "1" is stored as four
// bytes.
inline bool SetText(const std::wstring& path, const std::wstring& name, const std::wstring& text,
                    HKEY root = HKEY_LOCAL_MACHINE) {
    ScopedRegKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

inline void DeleteTree(const std::wstring& path, HKEY root = HKEY_LOCAL_MACHINE) {
    // Results are ignored, so a missing key is no error; the second call takes the key itself if
    // the first has left it.
    RegDeleteTreeW(root, path.c_str());
    RegDeleteKeyW(root, path.c_str());
}

// A key of this process's own below HKEY_LOCAL_MACHINE\Software, removed
// with everything in it at the end of the scope.
class ScratchKey {
public:
    explicit ScratchKey(const std::wstring& purpose)
        : path_(L"Software\\TervaneTest-" + purpose + L"-" +
                std::to_wstring(GetCurrentProcessId())) {
        // Clears what an earlier process with the same id may have left. The key is not created
        // here, so a test that needs it to exist must make it.
        DeleteTree(path_);
    }
    ~ScratchKey() { DeleteTree(path_); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    const std::wstring& path() const { return path_; }
    // Only joins text; a name with backslashes in it reaches further down.
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

}  // namespace regtest
