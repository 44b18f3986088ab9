// A named data stream, addressed as basePath:streamName.
#include "core/Scoped.h"
#include "fs/util/Handle.h"
#include "util/utilexternal.h"

StreamHandle::StreamHandle(const PathVector& path) : TervaneHandle(path.Join(path.separator, 0)) {
    // An empty path has no last component to take as the stream name.
    if (path.empty()) return;
    // The last component names the stream, the ones before it the file: from C:, a.txt and s the
    // stream name is s, and StreamPath joins it to the base path with ':'.
    streamName = path.back();
    PathVector base(path);
    base.pop_back();
    basePath = base.Join(base.separator, 0);
}

// The qualified name binds the call to this class's Close, without virtual dispatch.
StreamHandle::~StreamHandle() { StreamHandle::Close(); }

std::wstring StreamHandle::StreamPath() const { return basePath + L":" + streamName; }
std::wstring StreamHandle::GetName() { return streamName; }
// The second argument is ignored.
bool StreamHandle::Open(uint32_t mode, uint32_t) { return OpenPath(StreamPath(), mode, 0); }
void StreamHandle::Close() { CloseOsHandle(); }
bool StreamHandle::IsOpen() { return HasOsHandle(); }
bool StreamHandle::Seek(uint64_t offset) { return SeekOsHandle(offset); }
uint32_t StreamHandle::Read(void* buffer, uint32_t count) { return ReadOsHandle(buffer, count); }
bool StreamHandle::Flush(uint32_t* error) { return FlushOsHandle(error); }
bool StreamHandle::IsDeletePending() { return QueryDeletePending(osHandle); }
uint32_t StreamHandle::GetTypeId() { return kStreamType; }

uint32_t StreamHandle::ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) {
    return ReadOsHandleAt(buffer, count, offset, result);
}

uint32_t StreamHandle::Write(const void* buffer, uint32_t count) {
    // A handle not open for writing and an empty request both answer 0 without reaching the
    // system.
    if (!IsOpenForWriting() || count == 0) return 0;
    return WriteOsHandle(buffer, count);
}

uint32_t StreamHandle::WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) {
    if (!IsOpenForWriting() || count == 0) {
        // Overwrites what an earlier call may have left in the caller's result.
        if (result) *result = IoResult{0, 0};
        return 0;
    }
    return WriteOsHandleAt(buffer, count, offset, result);
}

bool StreamHandle::SetEndOfFile(uint64_t size) {
    if (!IsOpenForWriting() || !SetEndOfOsHandle(size)) return false;
    // Cleared only after success; a refusal because the handle is not open for writing leaves
    // lastError as it was.
    lastError = 0;
    return true;
}

// Asked of the stream path, independent of this handle's own state.
uint64_t StreamHandle::GetSize(IoResult* status) {
    // A handle of its own, so the size can be asked while this object is closed. Sharing read,
    // write and delete lets it open beside handles already in use.
    ScopedHandle stream(CreateFileW(StreamPath().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!stream.valid() || !GetFileSizeEx(stream.get(), &size)) {
        // Status is written only on failure; a caller that must tell an empty stream from an error
        // clears it beforehand.
        if (status) status->error = GetLastError();
        return 0;
    }
    return static_cast<uint64_t>(size.QuadPart);
}

bool StreamHandle::CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) {
    // FALSE lets the copy replace an existing stream.
    if (sourceType == kFileType) return CopyFileW(sourcePath.c_str(), StreamPath().c_str(), FALSE) != FALSE;
    // The factory knows types 1 to 5 only; another type copies nothing.
    if (sourceType < kFolderType || sourceType > kStreamType) return false;
    // Relies on the range test above: the result is dereferenced without a test of its own.
    auto source = CreateHandle(PathVector(sourcePath), sourceType);
    return CopyContentFrom(*source);
}

bool StreamHandle::Delete(bool, uint32_t* error) {
    // With a stream path this removes the named stream only; the file and its other streams stay.
    if (DeleteFileW(StreamPath().c_str())) return true;
    lastError = GetLastError();
    if (error) *error = lastError;
    return false;
}
