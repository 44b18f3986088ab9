/*
 * Answers two yes-or-no questions about system objects: whether an open file is marked for
 * deletion, and whether a named mutex can be opened. Both report failure as false, so false does
 * not prove the opposite.
 */
#include "util/utilexternal.h"

#include "core/Scoped.h"

namespace {

// The platform's FILE_STANDARD_INFORMATION.
struct FileStandardInformation {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
// The query receives this size and fills the structure by layout, so the fields must match the
// platform's.
static_assert(sizeof(FileStandardInformation) == 24, "FILE_STANDARD_INFORMATION is 24 bytes");

constexpr int kFileStandardInformationClass = 5;

}  // namespace

bool QueryDeletePending(HANDLE handle) {
    NtQueryInformationFileFn query = GetNtQueryInformationFile();
    if (!query || handle == INVALID_HANDLE_VALUE) return false;
    IoStatusBlock status = {};
    FileStandardInformation information = {};
    // A failed query leaves the zeros: not pending.
    query(handle, &status, &information, sizeof(information), kFileStandardInformationClass);
    return information.deletePending != 0;
}

bool MutexExists(const std::wstring& name) {
    // Opening instead of creating keeps the probe from bringing the mutex into being.
    ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    return mutex.valid();
}
