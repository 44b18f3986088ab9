/*
 * Writes a library's registry table and supplies the row builders and delete helpers for its table
 * and uninstall hook. An install gets the kept table, runs the uninstall hook, then walks the rows
 * and tells the shell. Class rows carry their key as a format that is filled in only during that
 * walk.
 */
#include "shellext/Registration.h"

#include <shlobj.h>

#include "core/RunOnce.h"
#include "core/Scoped.h"
#include "util/string/strfmt.h"

namespace {

INIT_ONCE tableBuilt = INIT_ONCE_STATIC_INIT;
std::vector<RegistryEntry> keptTable;

}  // namespace

// The rows are built in a local vector and swapped in whole, and nothing here changes keptTable
// afterwards, so the returned pointer stays valid. `build` must add the closing row with a null
// rootKey itself, since the walk has no other end.
const RegistryEntry* KeepRegistrationTable(std::vector<RegistryEntry> (*build)()) {
    const bool built = RunOnce(tableBuilt, [build] {
        std::vector<RegistryEntry> rows = build();
        keptTable.swap(rows);
        return true;
    });
    return built ? keptTable.data() : nullptr;
}

bool WriteRegistryEntries(const RegistryEntry* table) {
    for (const RegistryEntry* entry = table; entry->rootKey; ++entry) {
        // Without an argument the key is taken as it stands, so a percent sign in it is not read
        // as a format.
        std::wstring keyPath = entry->subKeyArgument.empty()
                                   ? entry->subKey
                                   : FormatToString(entry->subKey.c_str(),
                                                    entry->subKeyArgument.c_str());
        // An empty name would be the root key itself: memory ran out for it.
        if (keyPath.empty()) return false;
        ScopedRegKey key;
        if (RegCreateKeyExW(entry->rootKey, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // The byte count includes the terminating NUL. A value that cannot be
        // set does not stop the walk.
        RegSetValueExW(key.get(), entry->valueName.c_str(), 0, entry->valueType,
                       reinterpret_cast<const BYTE*>(entry->valueData.c_str()),
                       DWORD((entry->valueData.size() + 1) * sizeof(wchar_t)));
    }
    NotifyAssociationsChanged();
    return true;
}

bool InstallServer() {
    // Fetched before the old keys go: when memory runs out here, the existing registration stays.
    const RegistryEntry* table = GetRegistrationTable();
    if (!table) return false;
    UninstallServer();
    return WriteRegistryEntries(table);
}

void AppendClassRows(std::vector<RegistryEntry>& table, const std::wstring& classKeyFormat,
                     const std::wstring& classId, const std::wstring& className,
                     const std::wstring& modulePath) {
    std::wstring serverKeyFormat = classKeyFormat + L"\\InprocServer32";
    table.push_back({HKEY_LOCAL_MACHINE, classKeyFormat, L"", REG_SZ, classId, className});
    table.push_back({HKEY_LOCAL_MACHINE, serverKeyFormat, L"", REG_SZ, classId, modulePath});
    table.push_back(
        {HKEY_LOCAL_MACHINE, serverKeyFormat, L"ThreadingModel", REG_SZ, classId, L"Apartment"});
}

RegistryEntry DefaultValueRow(const std::wstring& subKey, const std::wstring& valueData) {
    return {HKEY_LOCAL_MACHINE, subKey, L"", REG_SZ, L"", valueData};
}

// RegDeleteKeyW refuses a key that still has subkeys, so InprocServer32 has to be deleted before
// its class key.
void DeleteMachineKey(const std::wstring& subKey) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
}

void DeleteMachineKey(const wchar_t* format, const std::wstring& classId) {
    const std::wstring subKey = FormatToString(format, classId.c_str());
    // Empty when memory ran out: never the root key itself.
    if (!subKey.empty()) DeleteMachineKey(subKey);
}

void NotifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
