#include "shellext/SyncFolder.h"

#include "core/StdAfx.h"
#include "util/PathVector.h"

bool IsSyncRoot(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW((path + L"\\.tervane\\ID").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring FindSyncRoot(const std::wstring& path) {
    const PathVector components(path);
    const size_t count = components.size();
    // Shortest prefix first, so that the outermost of nested roots wins.
    for (size_t k = 1; k <= count; ++k) {
        std::wstring prefix = components.Join(components.separator, k);
        if (!IsSyncRoot(prefix)) continue;
        // The agent's own metadata belongs to no synchronised folder.
        if (k < count && components[k] == L".tervane") return std::wstring();
        return prefix;
    }
    return std::wstring();
}
