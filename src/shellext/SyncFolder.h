// Synchronised folders as the agent keeps them on disk: a root is marked by the
// file "<root>\.tervane\ID", and its settings are a bencoded folder record.
#pragma once

#include <cstdint>
#include <string>

// Settings of one synchronised folder; built with these defaults by its users.
struct SyncFolderRecord {
    uint32_t type = 0;                         // 1 read-only, 2 read-write
    bool mode = false;                         // selective synchronisation
    bool disableRemoveFromAllDevices = false;  // "Remove from all devices" is not offered
    std::wstring owner;                        // user name of the owner; may be empty
};

// The path is itself the root of a synchronised folder (its ID marker is a file).
bool IsSyncRoot(const std::wstring& path);

// The root of the synchronised folder that holds the path (the outermost one
// when roots are nested), in joined form; empty when there is none or the path
// lies inside a root's ".tervane" folder.
std::wstring FindSyncRoot(const std::wstring& path);

// Reads the root's folder record from the first source that opens. False, with
// the record untouched, when none opens; an unreadable record gives defaults.
bool ReadSyncFolderRecord(std::wstring root, SyncFolderRecord& record);
