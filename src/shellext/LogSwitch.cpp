#include "shellext/Log.h"

#include "core/Scoped.h"

bool ReadLogSwitch() {
    DWORD on = 1;
    ScopedRegKey key;
    // The switch lives in the 64-bit view, which the x86 library reaches too.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Marovek\\Tervane", 0,
                      KEY_READ | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS) {
        DWORD value = 0, type = 0, size = sizeof(value);
        if (RegQueryValueExW(key.get(), L"ShellExtLog", nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD) {
            on = value;
        }
    }
    return on != 0;
}
