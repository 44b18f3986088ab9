// The per-user overlay switch EnableOverlay, set for the host's run and put
// back as the user had it: any earlier value of any type and size, or none.
#pragma once

#include <vector>

#include "core/StdAfx.h"

#include "core/Scoped.h"

namespace explorer {

class ScopedOverlaySwitch {
public:
    static constexpr wchar_t kKey[] = L"Software\\Marovek\\Tervane";
    static constexpr wchar_t kValue[] = L"EnableOverlay";

    // The key and value names are there for the switch's own test.
    explicit ScopedOverlaySwitch(const wchar_t* key = kKey, const wchar_t* value = kValue)
        : key_(key), value_(value) {
        ScopedRegKey opened;
        const LONG open = RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, opened.put());
        if (open == ERROR_FILE_NOT_FOUND) {
            earlier_ = Earlier::None;
            return;
        }
        if (open != ERROR_SUCCESS) return;
        // The first query gives the size; a value that grows in between asks again.
        for (;;) {
            DWORD size = DWORD(bytes_.size());
            const LONG read = RegQueryValueExW(opened.get(), value_, nullptr, &type_,
                                               bytes_.empty() ? nullptr : bytes_.data(), &size);
            if (read == ERROR_FILE_NOT_FOUND) {
                earlier_ = Earlier::None;
                return;
            }
            const bool larger = size > bytes_.size();
            if (read == ERROR_MORE_DATA || (read == ERROR_SUCCESS && larger)) {
                bytes_.resize(size);
                continue;
            }
            if (read != ERROR_SUCCESS) return;
            bytes_.resize(size);
            earlier_ = Earlier::Saved;
            return;
        }
    }

    // An earlier state that could not be read is left to whatever the run made of it.
    ~ScopedOverlaySwitch() {
        if (earlier_ == Earlier::Unknown) return;
        ScopedRegKey opened;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_SET_VALUE, opened.put()) !=
            ERROR_SUCCESS) {
            return;
        }
        if (earlier_ == Earlier::Saved) {
            RegSetValueExW(opened.get(), value_, 0, type_, bytes_.empty() ? nullptr : bytes_.data(),
                           DWORD(bytes_.size()));
        } else {
            RegDeleteValueW(opened.get(), value_);
        }
    }
    ScopedOverlaySwitch(const ScopedOverlaySwitch&) = delete;
    ScopedOverlaySwitch& operator=(const ScopedOverlaySwitch&) = delete;

    bool Set(bool on) {
        ScopedRegKey opened;
        const DWORD value = on ? 1 : 0;
        return RegCreateKeyExW(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                               opened.put(), nullptr) == ERROR_SUCCESS &&
               RegSetValueExW(opened.get(), value_, 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&value),
                              sizeof(value)) == ERROR_SUCCESS;
    }

private:
    enum class Earlier { Unknown, None, Saved };

    const wchar_t* key_;
    const wchar_t* value_;
    Earlier earlier_ = Earlier::Unknown;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> bytes_;
};

}  // namespace explorer
