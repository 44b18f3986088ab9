#include "overlay/OverlayDecisions.h"

#include <cwchar>

#include "shellext/SyncFolder.h"
#include "util/utilexternal.h"

namespace {

// Exactly the current user: same length, same UTF-16 units, so an empty
// owner matches no signed-in user (the context menu reads it as the user's).
bool OwnedByCurrentUser(const SyncFolderRecord& record) {
    return record.owner == GetCurrentUserName();
}

bool IsRegularFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Placeholders carry exactly this extension; "a.MVKA" is an ordinary file.
bool IsPlaceholderName(const std::wstring& path) {
    const wchar_t* extension = GetFileExtension(path.c_str());
    return extension && std::wcscmp(extension, L"mvka") == 0;
}

}  // namespace

bool IsFolderOverlayMember(const std::wstring& path, int32_t folderType) {
    // The path's own metadata is read as if it were a root before any test;
    // an unreadable record keeps its defaults and fails the type test.
    SyncFolderRecord record;
    ReadSyncFolderRecord(path, record);
    return IsSyncRoot(path) && record.type == uint32_t(folderType) && OwnedByCurrentUser(record) &&
           IsOverlayEnabled();
}

bool IsDoneOverlayMember(const std::wstring& path) {
    if (!IsRegularFile(path) || path.size() <= 4 || !IsOverlayEnabled()) return false;
    if (IsPlaceholderName(path)) return false;
    // The file is looked at again between the slower steps: it may go meanwhile.
    if (!IsRegularFile(path)) return false;
    const std::wstring root = FindSyncRoot(path);
    if (root.empty()) return false;
    SyncFolderRecord record;
    ReadSyncFolderRecord(root, record);
    if (!record.mode || !OwnedByCurrentUser(record)) return false;
    return IsRegularFile(path);
}
