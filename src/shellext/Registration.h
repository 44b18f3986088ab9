// Registry entries of a library, written by DllInstall from the library's
// table and removed by its uninstall hook.
#pragma once

#include <string>
#include <vector>

#include "core/StdAfx.h"

// One value to write. A table ends with an entry whose rootKey is null.
struct RegistryEntry {
    HKEY rootKey = nullptr;
    // With a non-empty subKeyArgument, a format with one "%s" that it fills.
    std::wstring subKey;
    // Empty names the key's default value.
    std::wstring valueName;
    uint32_t valueType = REG_SZ;
    std::wstring subKeyArgument;
    std::wstring valueData;
};

// Hooks that each library defines once.
// The library's table, built on the first call and kept until unload.
const RegistryEntry* GetRegistrationTable();
// Deletes the library's keys under HKEY_LOCAL_MACHINE and tells the shell; always true.
bool UninstallServer();

// Removes the old keys, then writes the library's table; false when a key
// could not be created or opened (the keys written so far stay), or when
// memory ran out for the table or a key name.
bool InstallServer();
// What GetRegistrationTable answers: the rows that `build` makes on the first
// call that gets through, kept until unload; null while memory runs out for
// them (the next call builds them again).
const RegistryEntry* KeepRegistrationTable(std::vector<RegistryEntry> (*build)());
// The walk of InstallServer over one table, without the uninstall step; true
// when every key was created or opened. Tells the shell on success.
bool WriteRegistryEntries(const RegistryEntry* table);

// The library's own file name, with a trailing "_new.dll" registered as ".dll".
std::wstring GetRegistrationModulePath();
std::wstring RegistrationPathFor(const std::wstring& modulePath);

// Helpers of the two tables and hooks.
// The three rows of one COM class: the class key with its name, its
// InprocServer32 key with the module path and the threading model.
// `classKeyFormat` is the class key with one "%s" for the class id.
void AppendClassRows(std::vector<RegistryEntry>& table, const std::wstring& classKeyFormat,
                     const std::wstring& classId, const std::wstring& className,
                     const std::wstring& modulePath);
// A row that sets the default value of a fixed key.
RegistryEntry DefaultValueRow(const std::wstring& subKey, const std::wstring& valueData);
// RegDeleteKeyW below HKEY_LOCAL_MACHINE; failures are ignored.
void DeleteMachineKey(const std::wstring& subKey);
// The same for `format` with its one "%s" filled by `classId`.
void DeleteMachineKey(const wchar_t* format, const std::wstring& classId);
// SHChangeNotify(SHCNE_ASSOCCHANGED).
void NotifyAssociationsChanged();
