// Machine state of the overlay tests: the per-user switch EnableOverlay
// (restored afterwards), and handlers made as their class object makes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ComPtr.h"
#include "core/Scoped.h"

#include <shlobj.h>

namespace overlaytest {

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
