// Emberlyn registers each overlay handler as a COM class and under its name
// in Explorer's list of icon overlay identifiers.
#include <vector>

#include "overlay/OverlayNames.h"
#include "shellext/ClassIds.h"
#include "shellext/Registration.h"

namespace {

struct OverlayRegistration {
    uint8_t classIndex;
    const std::wstring& name;
    const std::wstring& key;
};

// Read-write, read-only, done: the order of the table and of the deletions.
const OverlayRegistration kOverlays[] = {
    {2, RWOverlayName, RWOverlayKey},
    {3, ROOverlayName, ROOverlayKey},
    {4, DoneOverlayName, DoneOverlayKey},
};

std::vector<RegistryEntry> BuildTable() {
    const std::wstring modulePath = GetRegistrationModulePath();
    std::wstring classKeyFormat = ClassesKeyPrefix + L"CLSID\\%s";
    std::vector<RegistryEntry> table;
    for (const OverlayRegistration& overlay : kOverlays) {
        const std::wstring& classId = ClassIdStrings[overlay.classIndex];
        AppendClassRows(table, classKeyFormat, classId, overlay.name, modulePath);
        table.push_back(DefaultValueRow(overlay.key, classId));
    }
    table.push_back(RegistryEntry{});
    return table;
}

}  // namespace

const RegistryEntry* GetRegistrationTable() {
    // Built once; later calls get the table of the first one.
    return KeepRegistrationTable(BuildTable);
}

bool UninstallServer() {
    // Each InprocServer32 key before its class key; the keys above stay.
    for (const OverlayRegistration& overlay : kOverlays) {
        const std::wstring& classId = ClassIdStrings[overlay.classIndex];
        DeleteMachineKey(overlay.key);
        DeleteMachineKey((ClassesKeyPrefix + L"CLSID\\%s\\InprocServer32").c_str(), classId);
        DeleteMachineKey((ClassesKeyPrefix + L"CLSID\\%s").c_str(), classId);
    }
    NotifyAssociationsChanged();
    return true;
}
