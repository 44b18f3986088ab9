// Corvalis registers its context-menu handler for all files, shortcuts and
// folders, and its icon handler for the placeholder file class.
#include <vector>

#include "contextmenu/RegistrationTableNames.h"
#include "shellext/Log.h"
#include "shellext/Registration.h"

namespace {

constexpr wchar_t kClassKeyFormat[] = L"Software\\Classes\\CLSID\\%s";

std::vector<RegistryEntry> BuildTable() {
    const std::wstring modulePath = GetRegistrationModulePath();
    const RegistrationNames names;
    std::vector<RegistryEntry> table;
    AppendClassRows(table, kClassKeyFormat, names.menuClassId, names.handlerName, modulePath);
    table.push_back(DefaultValueRow(names.allFilesMenuKey, names.menuClassId));
    table.push_back(DefaultValueRow(names.shortcutMenuKey, names.menuClassId));
    table.push_back(DefaultValueRow(names.folderMenuKey, names.menuClassId));
    AppendClassRows(table, kClassKeyFormat, names.iconClassId, names.handlerName, modulePath);
    table.push_back(DefaultValueRow(names.iconHandlerKey, names.iconClassId));
    table.push_back(RegistryEntry{});
    return table;
}

}  // namespace

const RegistryEntry* GetRegistrationTable() {
    WriteLog(L"RegisterServer");
    // Built once; later calls get the table of the first one.
    return KeepRegistrationTable(BuildTable);
}

bool UninstallServer() {
    RegistrationNames names;
    // Every key after the keys below it; the parents stay.
    DeleteMachineKey(names.allFilesMenuKey);
    DeleteMachineKey(names.shortcutMenuKey);
    DeleteMachineKey(names.folderMenuKey);
    DeleteMachineKey(L"Software\\Classes\\CLSID\\%s\\InprocServer32", names.menuClassId);
    // Not written by this library; removed when there so that its class key can go.
    DeleteMachineKey(L"Software\\Classes\\CLSID\\%s\\Settings", names.menuClassId);
    DeleteMachineKey(kClassKeyFormat, names.menuClassId);
    DeleteMachineKey(names.iconHandlerKey);
    DeleteMachineKey(L"Software\\Classes\\CLSID\\%s\\InprocServer32", names.iconClassId);
    DeleteMachineKey(kClassKeyFormat, names.iconClassId);
    NotifyAssociationsChanged();
    return true;
}
