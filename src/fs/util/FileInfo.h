// A snapshot of what the file system tells about one path, with its named
// data streams on request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Scoped.h"
#include "core/StdAfx.h"

struct StreamInfo {
    std::wstring name;  // without the leading ':' and the trailing ":$DATA"
    uint64_t size;      // bytes
};

struct FileId {
    uint64_t high;
    uint64_t low;
};

// Load flags.
enum FileInfoFlags : uint32_t {
    kExactName = 1,     // the name on disk of the last component must match exactly
    kSecurityText = 2,  // also read the owner, group and DACL text
    kByHandle = 4,      // read through an opened handle instead of a directory search
    kFinalPath = 8,     // keep the final path on disk (reads through a handle too)
};

class FileInfoImplBase {
public:
    explicit FileInfoImplBase(const std::wstring& path) : path(path) {}
    virtual ~FileInfoImplBase() = default;
    FileInfoImplBase(const FileInfoImplBase&) = delete;
    FileInfoImplBase& operator=(const FileInfoImplBase&) = delete;

    virtual bool IsFile() = 0;
    virtual bool IsDirectory() = 0;
    virtual bool IsReparsePoint() = 0;
    virtual bool HasAttribute0x08() = 0;
    virtual uint64_t GetSize() = 0;
    virtual FileId GetFileId() = 0;
    virtual uint32_t GetModificationTime() = 0;
    virtual uint32_t GetCreationTime() = 0;
    virtual uint32_t GetAccessTime() = 0;
    virtual int64_t GetVolumeSerial() = 0;
    // New NUL-terminated copies (malloc) that the caller owns.
    virtual HeapPtr<wchar_t> GetOwnerText() = 0;
    virtual HeapPtr<wchar_t> GetGroupText() = 0;
    virtual std::wstring CopyOwnerText() = 0;
    virtual std::wstring CopyGroupText() = 0;
    virtual std::wstring CopyDaclText() = 0;
    virtual const std::wstring& GetEmptyText() = 0;
    virtual bool Load(uint32_t flags) = 0;
    virtual bool Exists() = 0;
    virtual bool LoadStreams() = 0;
    virtual bool FlattenDacl() = 0;

    const std::wstring path;
    std::wstring finalPath;
    uint32_t lastError = 0;  // written only on failure
    std::vector<StreamInfo> streams;
};

class FileInfoImpl : public FileInfoImplBase {
public:
    explicit FileInfoImpl(const std::wstring& path) : FileInfoImplBase(path) {}

    bool IsFile() override;
    bool IsDirectory() override;
    bool IsReparsePoint() override;
    bool HasAttribute0x08() override;
    uint64_t GetSize() override;
    FileId GetFileId() override;
    uint32_t GetModificationTime() override;
    uint32_t GetCreationTime() override;
    uint32_t GetAccessTime() override;
    int64_t GetVolumeSerial() override;
    HeapPtr<wchar_t> GetOwnerText() override;
    HeapPtr<wchar_t> GetGroupText() override;
    std::wstring CopyOwnerText() override;
    std::wstring CopyGroupText() override;
    std::wstring CopyDaclText() override;
    const std::wstring& GetEmptyText() override;
    bool Load(uint32_t flags) override;
    bool Exists() override;
    bool LoadStreams() override;
    bool FlattenDacl() override;

    uint32_t attributes = 0;
    FILETIME creationTime = {0, 0};
    FILETIME lastAccessTime = {0, 0};
    FILETIME lastWriteTime = {0, 0};
    uint32_t volumeSerial = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    uint32_t linkCount = 0;
    uint32_t fileIndexHigh = 0;
    uint32_t fileIndexLow = 0;
    std::wstring daclText;
    std::wstring ownerText;
    std::wstring groupText;

private:
    bool LoadByHandle(uint32_t flags);
};

// A new snapshot of path, loaded with kExactName; callers read lastError.
std::shared_ptr<FileInfoImpl> GetFileInfo(const std::wstring& path);
// The final path of an open handle ("\\?\..."); empty on failure.
std::wstring GetPathOnDiskByHandle(HANDLE handle);

// The named data streams in a FILE_STREAM_INFORMATION buffer of `size` bytes:
// entries with data only, the unnamed stream left out. Every offset and name
// length is checked against the buffer.
std::vector<StreamInfo> ParseStreamInformation(const uint8_t* buffer, size_t size);
