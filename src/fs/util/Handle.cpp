// The root of the handles and the operations the file family and the stream share.
#include "fs/util/Handle.h"

#include "util/utilexternal.h"

// Holds the OS handle, its open mode and the last error, and gives derived classes shared
// operations on them. A closed object has INVALID_HANDLE_VALUE and mode -1, and the shared read,
// write, seek, resize and flush operations test for that before calling the system. Opening runs
// from OpenPath through OpenInCurrentMode to the open-mode table, and CloseOsHandle restores the
// closed state.
TervaneHandle::TervaneHandle(const std::wstring& path)
    : entryPath(path), osHandle(INVALID_HANDLE_VALUE), openMode(-1), lastError(0) {}

TervaneHandle::~TervaneHandle() = default;

std::wstring TervaneHandle::GetName() { return GetLastPathComponent(entryPath.c_str()); }
int64_t TervaneHandle::GetModificationTime(IoResult*) { return -1; }
bool TervaneHandle::ConstantFalseQuery() { return false; }
bool TervaneHandle::ConstantTrueQuery() { return true; }
bool TervaneHandle::DeleteAllStreams() { return false; }
bool TervaneHandle::Create() { return false; }
bool TervaneHandle::SetValidData(uint64_t) { return true; }
void TervaneHandle::CancelIo() { ::CancelIo(osHandle); }

// Close must come before the mode is stored, because CloseOsHandle sets the mode back to -1. It
// also clears lastError, which OpenInCurrentMode leaves alone on success and which decides the
// result here.
bool TervaneHandle::OpenPath(const std::wstring& path, uint32_t mode, uint32_t extraFlags) {
    Close();
    openMode = static_cast<int32_t>(mode);
    OpenInCurrentMode(path, extraFlags);
    return lastError == 0;
}

void TervaneHandle::OpenInCurrentMode(const std::wstring& path, uint32_t extraFlags) {
    osHandle = OpenFileByMode(path.c_str(), openMode, extraFlags);
    if (osHandle != INVALID_HANDLE_VALUE) return;
    lastError = GetLastError();
    // A failed open must never read as success.
    if (lastError == 0) lastError = ERROR_OPEN_FAILED;
}

// Can be called again on a closed object, since only a held handle is passed to CloseHandle.
void TervaneHandle::CloseOsHandle() {
    if (HasOsHandle()) CloseHandle(osHandle);
    osHandle = INVALID_HANDLE_VALUE;
    openMode = -1;
    lastError = 0;
}

bool TervaneHandle::SeekOsHandle(uint64_t offset) {
    if (!HasOsHandle()) return false;
    // The 64-bit call: an offset whose low half is 0xFFFFFFFF is an ordinary position.
    LARGE_INTEGER position;
    // An offset of 2^63 or more turns negative here, and the system refuses a seek before the
    // start.
    position.QuadPart = static_cast<LONGLONG>(offset);
    lastError = SetFilePointerEx(osHandle, position, nullptr, FILE_BEGIN) ? 0 : GetLastError();
    return lastError == 0;
}

// Sets the size by value, so the file position does not have to be moved to the new end first.
bool TervaneHandle::SetEndOfOsHandle(uint64_t size) {
    if (!HasOsHandle()) return false;
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(osHandle, FileEndOfFileInfo, &info, sizeof info)) {
        lastError = GetLastError();
        return false;
    }
    return true;
}

// Reads at the current file position and advances it. At the end of a file the call succeeds with
// 0 bytes, so a return of 0 alone does not mean failure.
uint32_t TervaneHandle::ReadOsHandle(void* buffer, uint32_t count) {
    if (!HasOsHandle()) return 0;
    DWORD done = 0;
    if (!ReadFile(osHandle, buffer, count, &done, nullptr)) lastError = GetLastError();
    return done;
}

uint32_t TervaneHandle::WriteOsHandle(const void* buffer, uint32_t count) {
    if (!HasOsHandle()) return 0;
    DWORD done = 0;
    if (!WriteFile(osHandle, buffer, count, &done, nullptr)) lastError = GetLastError();
    return done;
}

namespace {

// Offset and OffsetHigh carry the two halves unchanged, so kEndOfFileOffset
// (both 0xFFFFFFFF) asks the system to write at the current end of file.
OVERLAPPED AtOffset(uint64_t offset) {
    // Offset 0x100000010, for example, splits into Offset 0x10 and OffsetHigh 1.
    OVERLAPPED overlapped = {};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

}  // namespace

// Unlike ReadOsHandle, a synchronous read that starts at the end of the file fails with
// ERROR_HANDLE_EOF, so lastError is set there although nothing is broken.
uint32_t TervaneHandle::ReadOsHandleAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) {
    if (result) *result = IoResult{0, 0};
    if (!HasOsHandle()) return 0;
    OVERLAPPED overlapped = AtOffset(offset);
    DWORD done = 0;
    if (!ReadFile(osHandle, buffer, count, &done, &overlapped)) lastError = GetLastError();
    if (result) *result = IoResult{lastError, done};
    return done;
}

uint32_t TervaneHandle::WriteOsHandleAt(const void* buffer, uint32_t count, uint64_t offset,
                                        IoResult* result) {
    if (result) *result = IoResult{0, 0};
    if (!HasOsHandle()) return 0;
    OVERLAPPED overlapped = AtOffset(offset);
    DWORD done = 0;
    if (!WriteFile(osHandle, buffer, count, &done, &overlapped)) lastError = GetLastError();
    if (result) *result = IoResult{lastError, done};
    return done;
}

// Reports its error only through the pointer; lastError keeps its value.
bool TervaneHandle::FlushOsHandle(uint32_t* error) {
    if (!HasOsHandle()) {
        if (error) *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!FlushFileBuffers(osHandle)) {
        if (error) *error = GetLastError();
        return false;
    }
    return true;
}
