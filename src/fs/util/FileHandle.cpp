/*
 * Carries out the operations of a handle object on an ordinary file named by entryPath. Reading,
 * writing, seeking and flushing pass to the shared OS handle functions and work on what Open
 * opened. Size, modification time, deletion and file-to-file copies go by the path instead and
 * need no open handle. Copying from a stream goes through CopyContentFrom, which opens and closes
 * this object itself.
 */
#include <memory>

#include "fs/util/FileInfo.h"
#include "fs/util/Handle.h"
#include "fs/util/ReadOnlyRetry.h"
#include "util/utilexternal.h"

FileHandle::FileHandle(const std::wstring& path) : TervaneHandle(path) {}

FileHandle::~FileHandle() { FileHandle::Close(); }

bool FileHandle::Open(uint32_t mode, uint32_t extraFlags) {
    if (OpenPath(entryPath, mode, extraFlags)) return true;
    // A read-only attribute refuses a writable open: clear it and try once
    // more, without the extra flags. The attribute stays cleared either way.
    if (IsWritableMode(openMode) && lastError == ERROR_ACCESS_DENIED &&
        ClearReadOnlyAttribute(entryPath.c_str())) {
        // The result below is read from lastError, so the first refusal is cleared before the
        // second try.
        lastError = 0;
        OpenInCurrentMode(entryPath, 0);
    }
    return lastError == 0;
}

void FileHandle::Close() { CloseOsHandle(); }
bool FileHandle::IsOpen() { return HasOsHandle(); }
bool FileHandle::Seek(uint64_t offset) { return SeekOsHandle(offset); }
bool FileHandle::SetEndOfFile(uint64_t size) { return SetEndOfOsHandle(size); }
uint32_t FileHandle::Read(void* buffer, uint32_t count) { return ReadOsHandle(buffer, count); }
uint32_t FileHandle::Write(const void* buffer, uint32_t count) { return WriteOsHandle(buffer, count); }
bool FileHandle::Flush(uint32_t* error) { return FlushOsHandle(error); }
bool FileHandle::IsDeletePending() { return QueryDeletePending(osHandle); }
uint32_t FileHandle::GetTypeId() { return kFileType; }

uint32_t FileHandle::ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) {
    return ReadOsHandleAt(buffer, count, offset, result);
}

uint32_t FileHandle::WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) {
    return WriteOsHandleAt(buffer, count, offset, result);
}

// Looks the path up afresh instead of asking the open handle, so the answer can lag behind writes
// in progress. 0 means an empty file or a failed lookup; only status tells them apart.
uint64_t FileHandle::GetSize(IoResult* status) {
    auto info = GetFileInfo(entryPath);
    if (status) *status = IoResult{info->lastError, 0};
    return info->lastError == 0 ? info->GetSize() : 0;
}

// The time is returned even after a failed lookup, so a caller that needs to know must pass
// status.
int64_t FileHandle::GetModificationTime(IoResult* status) {
    auto info = GetFileInfo(entryPath);
    if (status) *status = IoResult{info->lastError, 0};
    return info->GetModificationTime();
}

bool FileHandle::SetValidData(uint64_t size) {
    if (!HasOsHandle() || !SetEndOfFile(size)) return false;
    // The end of file is set first because the valid length may not exceed it. The call needs the
    // volume management privilege, and it skips zero-filling: what the disk held before can show
    // up in the part not yet written.
    if (!SetFileValidData(osHandle, static_cast<LONGLONG>(size))) {
        lastError = GetLastError();
        return false;
    }
    return true;
}

bool FileHandle::CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) {
    // FALSE lets the copy replace an existing target.
    if (sourceType == kFileType) return CopyFileW(sourcePath.c_str(), entryPath.c_str(), FALSE) != FALSE;
    if (sourceType != kStreamType) return false;
    auto source = std::make_shared<StreamHandle>(PathVector(sourcePath));
    return CopyContentFrom(*source);
}

bool FileHandle::Delete(bool, uint32_t* error) {
    if (DeleteFileClearingReadOnly(entryPath.c_str())) return true;
    // Taken at once, before another call can change the thread's last error.
    lastError = GetLastError();
    if (error) *error = lastError;
    return false;
}

// One stream that cannot be deleted does not stop the others; it only turns the answer to false.
bool FileHandle::DeleteAllStreams() {
    auto info = GetFileInfo(entryPath);
    if (!info->LoadStreams()) return true;  // nothing can be listed, so nothing is deleted
    bool all = true;
    for (const StreamInfo& stream : info->streams) {
        // The stream is addressed as one more path component: stream s of a.txt becomes a.txt\s.
        auto handle = std::make_shared<StreamHandle>(PathVector(entryPath + L"\\" + stream.name));
        if (!handle->Delete(false, nullptr)) all = false;
    }
    return all;
}

// Opens in create mode and closes again at once. Calling it on an open object stops the process.
bool FileHandle::Create() {
    TERVANE_ASSERT(!IsOpen(), "Handle", 576);
    bool created = Open(kOpenCreate, 0);
    if (created) Close();
    return created;
}
