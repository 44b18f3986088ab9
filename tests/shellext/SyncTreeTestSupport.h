// Synchronised folders for tests: a temporary tree of folders, files, named
// streams and roots with their ID marker and record, all removed again, newest
// first; the records and status streams the agent writes; and the user names
// that the owner checks compare. Wine keeps a named stream as a file of its own
// ("ID:name"), so streams are made and removed like files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "core/Scoped.h"
#include "core/StdAfx.h"
#include "util/utilexternal.h"

namespace synctest {

// Folders and files made by a test, removed again newest first. None may be
// there before: a left-over one is a failure, not something to remove.
class MadeItems {
public:
    MadeItems() = default;
    ~MadeItems() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->second) {
                RemoveDirectoryW(it->first.c_str());
            } else {
                DeleteFileW(it->first.c_str());
            }
        }
    }
    MadeItems(const MadeItems&) = delete;
    MadeItems& operator=(const MadeItems&) = delete;

    void Folder(const std::wstring& path) {
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << "error " << GetLastError();
        made_.emplace_back(path, true);
    }
    // A file or, with "file:stream", a named stream.
    void File(const std::wstring& path, const std::string& content) {
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.valid()) << "error " << GetLastError();
        made_.emplace_back(path, false);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                              nullptr));
        ASSERT_EQ(written, content.size());
    }

private:
    std::vector<std::pair<std::wstring, bool>> made_;  // path, is a folder
};

// A tree in the temporary folder, named `name` and after this process.
class TempTree {
public:
    explicit TempTree(const std::wstring& name = L"syncfolder") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + name + L"_" + std::to_wstring(GetCurrentProcessId());
        Folder(L"");
    }

    const std::wstring& root() const { return root_; }
    std::wstring Path(const std::wstring& relative) const {
        return relative.empty() ? root_ : root_ + L"\\" + relative;
    }

    void Folder(const std::wstring& relative) { made_.Folder(Path(relative)); }
    // A file or, with "file:stream", a named stream.
    void File(const std::wstring& relative, const std::string& content) { made_.File(Path(relative), content); }
    // A root with its metadata folder and an ID marker.
    void Root(const std::wstring& relative) {
        if (!relative.empty()) Folder(relative);
        Folder(Join(relative, L".tervane"));
        File(Join(relative, L".tervane\\ID"), "");
    }
    // A root with its folder record.
    void RecordRoot(const std::wstring& relative, const std::string& record) {
        Root(relative);
        File(Join(relative, L".tervane\\FolderType"), record);
    }
    static std::wstring Join(const std::wstring& a, const std::wstring& b) {
        return a.empty() ? b : a + L"\\" + b;
    }

private:
    std::wstring root_;
    MadeItems made_;
};

// The bencoded folder record that the agent keeps for a root, keys in byte
// order; this form leaves out disable_remove_from_all_devices.
inline std::string FolderRecord(uint32_t type, bool selective, const std::wstring& owner) {
    const std::string name = WideToUtf8(owner);
    return "d4:modei" + std::to_string(int(selective)) + "e5:owner" + std::to_string(name.size()) + ":" +
           name + "4:typei" + std::to_string(type) + "ee";
}

inline std::string FolderRecord(uint32_t type, bool selective, bool disableRemoveAll,
                                const std::wstring& owner) {
    // The key sorts before the others: it goes right behind the record's 'd'.
    return "d31:disable_remove_from_all_devicesi" + std::to_string(int(disableRemoveAll)) + "e" +
           FolderRecord(type, selective, owner).substr(1);
}

// The bencoded status record of a placeholder file.
inline std::string StatusRecord(int percent) { return "d10:qmx_statusi" + std::to_string(percent) + "ee"; }

// The user name with the case of each letter turned over: an owner that
// matches only if the comparison ignores case.
inline std::wstring OtherCase(const std::wstring& name) {
    std::wstring turned = name;
    for (wchar_t& c : turned) c = std::iswupper(c) ? std::towlower(c) : std::towupper(c);
    return turned;
}

}  // namespace synctest
