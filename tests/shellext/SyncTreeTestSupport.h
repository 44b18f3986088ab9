// A temporary tree of synchronised folders for tests: folders, files, named
// streams and roots with their ID marker, all removed again, newest first.
// Wine keeps a named stream as a file of its own ("ID:name"), so streams are
// made and removed like files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Scoped.h"
#include "core/StdAfx.h"

namespace synctest {

class TempTree {
public:
    explicit TempTree(const std::wstring& name = L"syncfolder") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + name + L"_" + std::to_wstring(GetCurrentProcessId());
        Folder(L"");
    }
    ~TempTree() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->second) {
                RemoveDirectoryW(it->first.c_str());
            } else {
                DeleteFileW(it->first.c_str());
            }
        }
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::wstring& root() const { return root_; }
    std::wstring Path(const std::wstring& relative) const {
        return relative.empty() ? root_ : root_ + L"\\" + relative;
    }

    void Folder(const std::wstring& relative) {
        const std::wstring path = Path(relative);
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
        made_.emplace_back(path, true);
    }
    // A file or, with "file:stream", a named stream.
    void File(const std::wstring& relative, const std::string& content) {
        const std::wstring path = Path(relative);
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.valid()) << GetLastError();
        made_.emplace_back(path, false);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                              nullptr));
        ASSERT_EQ(written, content.size());
    }
    // A root with its metadata folder and an ID marker.
    void Root(const std::wstring& relative) {
        if (!relative.empty()) Folder(relative);
        Folder(Join(relative, L".tervane"));
        File(Join(relative, L".tervane\\ID"), "");
    }
    static std::wstring Join(const std::wstring& a, const std::wstring& b) {
        return a.empty() ? b : a + L"\\" + b;
    }

private:
    std::wstring root_;
    std::vector<std::pair<std::wstring, bool>> made_;  // path, is a folder
};

}  // namespace synctest
