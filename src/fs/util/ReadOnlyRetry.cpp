/*
 * Deletes files that a read-only attribute blocks, touching attributes only once a plain delete
 * has been refused.
 */
#include "fs/util/ReadOnlyRetry.h"

bool ClearReadOnlyAttribute(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    // False also covers an entry that was not read-only, so true tells a caller that repeating its
    // operation can help.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    return SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

bool DeleteFileClearingReadOnly(const wchar_t* path) {
    if (DeleteFileW(path)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_ACCESS_DENIED);  // the refusal, not the attribute query
        return false;
    }
    // The result is not needed: the second delete decides the outcome and sets the last error.
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path) != FALSE;
}
