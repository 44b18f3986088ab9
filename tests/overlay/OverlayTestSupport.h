// Machine state of the overlay tests: synchronised folders on a real tree and
// the per-user switch EnableOverlay (restored afterwards).
#pragma once

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "core/ComPtr.h"
#include "core/Scoped.h"
#include "fs/util/TestFiles.h"
#include "util/utilexternal.h"

#include <shlobj.h>

namespace overlaytest {

// A folder record as the agent writes it (keys in byte order).
inline std::string Record(int type, bool mode, const std::wstring& owner) {
    const std::string name = WideToUtf8(owner);
    return "d4:modei" + std::to_string(mode ? 1 : 0) + "e5:owner" + std::to_string(name.size()) +
           ":" + name + "4:typei" + std::to_string(type) + "ee";
}

// The user name with the case of each letter turned over.
inline std::wstring OtherCase(const std::wstring& name) {
    std::wstring turned = name;
    for (wchar_t& c : turned) c = std::iswupper(c) ? std::towlower(c) : std::towupper(c);
    return turned;
}

// A temporary tree with synchronised roots in it.
class SyncTree {
public:
    SyncTree() : dir_(L"overlay") {}

    std::wstring Path(const std::wstring& relative) const {
        return relative.empty() ? dir_.Path() : dir_.Path() + L"\\" + relative;
    }
    void Folder(const std::wstring& relative) {
        ASSERT_TRUE(CreateDirectoryW(Path(relative).c_str(), nullptr)) << GetLastError();
    }
    void File(const std::wstring& relative, const std::string& content = "") {
        ASSERT_TRUE(WriteTestFile(Path(relative), content));
    }
    // A root: its metadata folder, the ID marker and the record file.
    void Root(const std::wstring& relative, const std::string& record) {
        Folder(relative);
        Folder(relative + L"\\.tervane");
        File(relative + L"\\.tervane\\ID");
        File(relative + L"\\.tervane\\FolderType", record);
    }

private:
    TempDir dir_;
};

// HKEY_CURRENT_USER\Software\Marovek\Tervane, value EnableOverlay.
class OverlaySwitch {
public:
    static constexpr const wchar_t* kKey = L"Software\\Marovek\\Tervane";
    static constexpr const wchar_t* kValue = L"EnableOverlay";

    OverlaySwitch() {
        ScopedRegKey parent, key;
        parentExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Marovek", 0, KEY_READ,
                                       parent.put()) == ERROR_SUCCESS;
        keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
        DWORD size = 0;
        if (keyExisted_ &&
            RegQueryValueExW(key.get(), kValue, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            valueExisted_ = RegQueryValueExW(key.get(), kValue, nullptr, &savedType_, saved_.data(),
                                             &size) == ERROR_SUCCESS;
        }
    }
    ~OverlaySwitch() {
        if (valueExisted_) {
            Set(savedType_, saved_.data(), DWORD(saved_.size()));
            return;
        }
        Remove();
        if (!keyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        if (!parentExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Marovek");
    }
    OverlaySwitch(const OverlaySwitch&) = delete;
    OverlaySwitch& operator=(const OverlaySwitch&) = delete;

    void Set(DWORD type, const void* data, DWORD size) {
        ScopedRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), kValue, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    void SetDword(DWORD value) { Set(REG_DWORD, &value, sizeof value); }
    void Remove() {
        ScopedRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
            RegDeleteValueW(key.get(), kValue);
        }
    }

private:
    bool parentExisted_ = false, keyExisted_ = false, valueExisted_ = false;
    DWORD savedType_ = REG_NONE;
    std::vector<BYTE> saved_;
};

// A new handler of class T held by one reference, as its class object makes it.
template <class T>
ComPtr<IShellIconOverlayIdentifier> MakeHandler() {
    ComPtr<IShellIconOverlayIdentifier> handler;
    T* object = new T();
    EXPECT_EQ(object->QueryInterface(IID_IShellIconOverlayIdentifier, handler.put_void()), S_OK);
    return handler;
}

}  // namespace overlaytest
