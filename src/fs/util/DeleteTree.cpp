#include <string>

#include "core/Scoped.h"
#include "fs/util/Handle.h"
#include "fs/util/ReadOnlyRetry.h"

namespace {

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

// Failures of single entries do not stop the walk; the answer is whether the
// folder itself goes.
bool DeleteTree(const wchar_t* path) {
    const std::wstring root = path;
    {
        WIN32_FIND_DATAW entry;
        ScopedFindHandle search(FindFirstFileW((root + L"\\*.*").c_str(), &entry));
        if (search.valid()) {
            do {
                const std::wstring child = root + L"\\" + entry.cFileName;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (IsDotEntry(entry.cFileName)) continue;
                    // A junction or directory link goes by itself; its target stays.
                    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                        RemoveDirectoryW(child.c_str());
                    } else {
                        DeleteTree(child.c_str());
                    }
                } else {
                    DeleteFileClearingReadOnly(child.c_str());
                }
            } while (FindNextFileW(search.get(), &entry));
        }
    }
    return RemoveDirectoryW(path) != FALSE;
}
