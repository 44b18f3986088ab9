// The open-mode table.
#include "fs/util/Handle.h"

#include "core/Scoped.h"

namespace {

// Opens files from a table that maps each mode to its access, disposition and flags.
// OpenFileByMode checks the mode, uses it as the row index and adds the caller's extra flags.
// Append mode also needs a seek to the end before the handle is handed out.
struct OpenModeRow {
    DWORD access;
    DWORD disposition;
    DWORD flags;
};

// Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW cannot open a folder.
constexpr DWORD kQueryFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL;

constexpr OpenModeRow kOpenModes[] = {
    {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},                  // 0 read
    {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL},    // 1 read/write
    {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL},  // 2 new or truncated
    {0, OPEN_EXISTING, kQueryFlags},                                       // 3 query only
    {GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL},                   // 4 append
    {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kQueryFlags},            // 5 existing
    {GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL},     // 6 must be new
};
constexpr int32_t kModeCount = sizeof(kOpenModes) / sizeof(kOpenModes[0]);

}  // namespace

bool TervaneHandle::IsWritableMode(int32_t mode) {
    return mode == kOpenReadWrite || mode == kOpenCreate || mode == kOpenAppend ||
           mode == kOpenExisting || mode == kOpenCreateNew;
}

HANDLE OpenFileByMode(const wchar_t* path, int32_t mode, uint32_t extraFlags) {
    // Also catches -1, the mode of a closed TervaneHandle.
    if (mode < 0 || mode >= kModeCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const OpenModeRow& row = kOpenModes[mode];
    ScopedHandle file(CreateFileW(path, row.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, row.disposition, row.flags | extraFlags, nullptr));
    // The append seek happens once; later growth through other handles does not move this
    // position.
    if (!file.valid() || mode != kOpenAppend) return file.release();
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(file.get(), zero, nullptr, FILE_END)) {
        // Saved first, because closing the handle may overwrite the thread's last error, which
        // callers read.
        DWORD error = GetLastError();
        file.reset();
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return file.release();
}
