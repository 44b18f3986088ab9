#include "core/Scoped.h"
#include "overlay/OverlayDecisions.h"

bool IsOverlayEnabled() {
    ScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Marovek\\Tervane", 0, KEY_READ, key.put()) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The type is not examined: a short value of any type counts by its bytes.
    // A longer one fails with ERROR_MORE_DATA, and the buffer is then
    // undefined, so a failed query reads as off.
    DWORD value = 0, type = 0, size = sizeof(value);
    if (RegQueryValueExW(key.get(), L"EnableOverlay", nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
        return false;
    }
    return value != 0;
}
