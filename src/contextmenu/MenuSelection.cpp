#include "contextmenu/MenuSelection.h"

#include <shlwapi.h>

#include "contextmenu/PlaceholderStatus.h"
#include "shellext/SyncFolder.h"
#include "util/utilexternal.h"

namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// Reads the first item's folder into the facts; false when the rest of the
// selection does not matter because no menu will be shown.
bool ExamineFirstItem(const std::wstring& name, SelectionFacts& facts) {
    const std::wstring root = FindSyncRoot(name);
    if (root.empty()) return false;
    facts.inSyncFolder = true;

    // A root nested in another is decided by its own record.
    SyncFolderRecord record;
    ReadSyncFolderRecord(IsSyncRoot(name) ? name : root, record);
    facts.selective = record.mode;
    facts.typeTwo = record.type == 2;
    facts.noRemoveAll = record.disableRemoveFromAllDevices;
    // A record without an owner belongs to whoever uses it; names compare exactly.
    facts.isOwner = record.owner.empty() || record.owner == GetCurrentUserName();
    return facts.selective && facts.isOwner;
}

void ClassifyItem(const wchar_t* name, SelectionFacts& facts) {
    if (!IsPlaceholderName(name)) {
        facts.anyRegular = true;
        return;
    }
    const int32_t percent = ReadPlaceholderStatus(name).percent;
    if (percent >= 0) {
        facts.anyDownloading = true;
    } else {
        facts.anyIdlePlaceholder = true;
    }
}

}  // namespace

bool IsPlaceholderName(const wchar_t* name) {
    const wchar_t* extension = PathFindExtensionW(name);
    const wchar_t kExtension[] = L".mvka";
    for (size_t i = 0; i < 6; ++i) {
        if (AsciiLower(extension[i]) != kExtension[i]) return false;
    }
    return true;
}

SelectionFacts ExamineSelection(const DropList& selection) {
    SelectionFacts facts;
    for (uint32_t i = 0; i < selection.size(); ++i) {
        const wchar_t* name = selection[i];
        const DWORD attributes = GetFileAttributesW(name);
        // Passed over unclassified; when it is the first item, no folder is examined.
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) facts.anyFolder = true;
        if (i == 0 && !ExamineFirstItem(name, facts)) break;
        ClassifyItem(name, facts);
    }
    return facts;
}
