// A fresh folder under the temporary path, named after the process, removed
// with everything in it at the end of the scope.
#pragma once

#include <string>
#include <vector>

#include "core/Scoped.h"

class UtilitiesTempDir {
public:
    UtilitiesTempDir() {
        static LONG counter = 0;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"tervane-util-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&counter));
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~UtilitiesTempDir() { Remove(path_); }
    UtilitiesTempDir(const UtilitiesTempDir&) = delete;
    UtilitiesTempDir& operator=(const UtilitiesTempDir&) = delete;

    // The folder, without a trailing '\'.
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Names in the folder, "." and ".." left out.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        ScopedFindHandle find(FindFirstFileW((path_ + L"\\*").c_str(), &data));
        if (!find.valid()) return names;
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(find.get(), &data));
        return names;
    }

private:
    // The trees hold plain files and folders only (no links), so a walk is safe.
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        // The search ends before the folder goes.
        if (ScopedFindHandle find(FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &data)); find.valid()) {
            do {
                std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring child = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(child);
                } else {
                    SetFileAttributesW((L"\\\\?\\" + child).c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW((L"\\\\?\\" + child).c_str());
                }
            } while (FindNextFileW(find.get(), &data));
        }
        RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
    }

    std::wstring path_;
};
