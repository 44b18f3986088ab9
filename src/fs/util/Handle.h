// File-system access: one object per entry (file, folder, symbolic link or
// named data stream), opened through the open-mode table.
#pragma once

#include <memory>
#include <string>

#include "core/StdAfx.h"
#include "util/PathVector.h"

struct IoResult {
    uint32_t error;  // Win32 error code
    uint32_t bytes;  // bytes transferred
};

// Rows of the open-mode table.
enum OpenMode : uint32_t {
    kOpenRead = 0,           // read an existing file
    kOpenReadWrite = 1,      // read/write, created when missing
    kOpenCreate = 2,         // read/write, new or truncated
    kOpenQuery = 3,          // no data access; opens folders too
    kOpenAppend = 4,         // write, created when missing, positioned at the end
    kOpenExisting = 5,       // read/write an existing file or folder
    kOpenCreateNew = 6,      // read/write, must not exist yet
};

// Entry types of CreateHandle.
enum HandleType : uint32_t {
    kFileType = 1, kFolderType = 2, kSymlinkType = 3, kFileType4 = 4, kStreamType = 5
};

// A WriteAt at this offset lands at the file's end as it stands at the moment
// of the write, also while other handles append to the same file.
constexpr uint64_t kEndOfFileOffset = ~0ull;

class TervaneHandle {
public:
    explicit TervaneHandle(const std::wstring& path);
    virtual ~TervaneHandle();
    TervaneHandle(const TervaneHandle&) = delete;
    TervaneHandle& operator=(const TervaneHandle&) = delete;

    virtual bool Seek(uint64_t offset) = 0;
    virtual bool SetEndOfFile(uint64_t size) = 0;
    virtual std::wstring GetName();
    virtual int64_t GetModificationTime(IoResult* status);
    virtual uint64_t GetSize(IoResult* status) = 0;
    virtual bool Open(uint32_t mode, uint32_t extraFlags) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual bool ConstantFalseQuery();
    virtual bool ConstantTrueQuery();
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual uint32_t WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) = 0;
    virtual bool Flush(uint32_t* error) = 0;
    virtual bool CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) = 0;
    virtual bool Delete(bool recursive, uint32_t* error) = 0;
    virtual bool DeleteAllStreams();
    virtual bool Create();
    virtual bool IsDeletePending() = 0;
    virtual bool SetValidData(uint64_t size);
    virtual uint32_t GetTypeId() = 0;
    virtual void CancelIo();

    // The size of the content that this open handle reads, asked of the
    // handle itself: no snapshot of the path, no second open. False while
    // closed, and with lastError set when the query fails.
    bool GetOpenSize(uint64_t* size) {
        if (!HasOsHandle()) return false;
        LARGE_INTEGER length;
        if (!GetFileSizeEx(osHandle, &length)) {
            lastError = GetLastError();
            return false;
        }
        *size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }

    const std::wstring& EntryPath() const { return entryPath; }
    // The Win32 error of the last failure (0 = none); for diagnostics and tests.
    uint32_t LastError() const { return lastError; }
    int32_t CurrentOpenMode() const { return openMode; }

    // Modes 1, 2, 4, 5 and 6.
    static bool IsWritableMode(int32_t mode);

protected:
    // The parts that the file family and the stream share.
    bool HasOsHandle() const { return osHandle != INVALID_HANDLE_VALUE; }
    // Closes a held handle, then opens path by mode; false with lastError set.
    bool OpenPath(const std::wstring& path, uint32_t mode, uint32_t extraFlags);
    // Opens path in openMode; a failure sets lastError (never to 0).
    void OpenInCurrentMode(const std::wstring& path, uint32_t extraFlags);
    void CloseOsHandle();
    bool SeekOsHandle(uint64_t offset);
    bool SetEndOfOsHandle(uint64_t size);
    uint32_t ReadOsHandle(void* buffer, uint32_t count);
    uint32_t WriteOsHandle(const void* buffer, uint32_t count);
    uint32_t ReadOsHandleAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result);
    uint32_t WriteOsHandleAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result);
    bool FlushOsHandle(uint32_t* error);
    // Replaces this entry's content by the whole content of source (opened
    // for reading here); ends with this handle closed.
    bool CopyContentFrom(TervaneHandle& source);

    std::wstring entryPath;
    HANDLE osHandle;
    int32_t openMode;
    uint32_t lastError;
};

class FileHandle : public TervaneHandle {
public:
    explicit FileHandle(const std::wstring& path);
    ~FileHandle() override;

    bool Seek(uint64_t offset) override;
    bool SetEndOfFile(uint64_t size) override;
    int64_t GetModificationTime(IoResult* status) override;
    uint64_t GetSize(IoResult* status) override;
    bool Open(uint32_t mode, uint32_t extraFlags) override;
    void Close() override;
    bool IsOpen() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    bool Flush(uint32_t* error) override;
    bool CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) override;
    bool Delete(bool recursive, uint32_t* error) override;
    bool DeleteAllStreams() override;
    bool Create() override;
    bool IsDeletePending() override;
    bool SetValidData(uint64_t size) override;
    uint32_t GetTypeId() override;
};

class FolderHandle : public FileHandle {
public:
    explicit FolderHandle(const std::wstring& path);

    bool Seek(uint64_t offset) override;
    bool SetEndOfFile(uint64_t size) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    bool CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) override;
    bool Delete(bool recursive, uint32_t* error) override;
    bool Create() override;
    uint32_t GetTypeId() override;
};

class SymlinkHandle : public FileHandle {
public:
    explicit SymlinkHandle(const std::wstring& path);

    bool Seek(uint64_t offset) override;
    bool SetEndOfFile(uint64_t size) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    bool CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) override;
    bool Create() override;
    uint32_t GetTypeId() override;

    const std::wstring& LinkTarget() const { return linkTarget; }

private:
    std::wstring linkTarget;
};

// A named data stream; its path's last component is the stream's name
// (the stream s1 of C:\dir\file.txt is C:\dir\file.txt\s1).
class StreamHandle : public TervaneHandle {
public:
    explicit StreamHandle(const PathVector& path);
    ~StreamHandle() override;

    bool Seek(uint64_t offset) override;
    bool SetEndOfFile(uint64_t size) override;
    std::wstring GetName() override;
    uint64_t GetSize(IoResult* status) override;
    bool Open(uint32_t mode, uint32_t extraFlags) override;
    void Close() override;
    bool IsOpen() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t WriteAt(const void* buffer, uint32_t count, uint64_t offset, IoResult* result) override;
    bool Flush(uint32_t* error) override;
    bool CopyFrom(const std::wstring& sourcePath, uint32_t sourceType) override;
    bool Delete(bool recursive, uint32_t* error) override;
    bool IsDeletePending() override;
    uint32_t GetTypeId() override;

    // basePath + ":" + streamName
    std::wstring StreamPath() const;

private:
    bool IsOpenForWriting() const { return HasOsHandle() && IsWritableMode(openMode); }

    std::wstring streamName;
    std::wstring basePath;
};

std::shared_ptr<TervaneHandle> CreateHandle(const PathVector& path, uint32_t type);
HANDLE OpenFileByMode(const wchar_t* path, int32_t mode, uint32_t extraFlags);
// Whole file into one malloc'd block with a NUL behind the content; null on
// failure, with the last error ERROR_NOT_ENOUGH_MEMORY when memory ran out.
uint8_t* ReadWholeFile(const wchar_t* path, uint64_t* size);
bool DeleteTree(const wchar_t* path);
