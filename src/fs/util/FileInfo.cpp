/*
 * Collects what Windows reports about one path and answers questions from the stored fields. Load
 * must come before the getters; it uses a directory search, or opens the file when the flags ask
 * for that or the search is denied. Owner, group and DACL texts are read last, and only on
 * request. A failure is left in lastError, which a successful load does not touch.
 */
#include "fs/util/FileInfo.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/Scoped.h"
#include "fs/util/SecurityText.h"
#include "util/utilexternal.h"

namespace {

constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kReparsePoint = 0x400;

// Null when memory runs out. The terminator is copied too: three characters take four wchar_t.
HeapPtr<wchar_t> NewWideCopy(const std::wstring& text) {
    HeapPtr<wchar_t> copy(static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t))));
    if (copy) std::wmemcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// The fields that a directory search and a handle query both give.
template <class Information>
void TakeAttributesTimesAndSize(FileInfoImpl& target, const Information& source) {
    // Both Windows structures use these same member names, which lets one template serve them.
    target.attributes = source.dwFileAttributes;
    target.creationTime = source.ftCreationTime;
    target.lastAccessTime = source.ftLastAccessTime;
    target.lastWriteTime = source.ftLastWriteTime;
    target.sizeHigh = source.nFileSizeHigh;
    target.sizeLow = source.nFileSizeLow;
}

// Compares only the last components, and by exact case: \\?\C:\x\a.txt matches C:\y\a.txt but not
// C:\x\A.txt.
bool SameLastComponent(const std::wstring& a, const std::wstring& b) {
    return std::wcscmp(GetLastPathComponent(a.c_str()), GetLastPathComponent(b.c_str())) == 0;
}

}  // namespace

// Never answers null; a failed load shows only in lastError. Because of kExactName, asking for
// readme.txt when the disk has README.TXT counts as not found.
std::shared_ptr<FileInfoImpl> GetFileInfo(const std::wstring& path) {
    auto info = std::make_shared<FileInfoImpl>(path);
    info->Load(kExactName);
    return info;
}

// The path has its links resolved and normally starts with \\?\. Empty on failure.
std::wstring GetPathOnDiskByHandle(HANDLE handle) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH, 0);
    if (length == 0) return {};
    // On success the length leaves out the terminator, so at most 259 characters fit. A path of
    // 300 characters answers 301 and goes on to the larger buffer.
    if (length <= MAX_PATH) return std::wstring(buffer, length);
    // The answer is the size needed, terminator included.
    std::wstring larger(length, L'\0');
    DWORD second = GetFinalPathNameByHandleW(handle, &larger[0], length, 0);
    // Success now answers less than the size given, 300 for 301. Anything else means that the path
    // grew between the two calls.
    if (second == 0 || second >= length) return {};
    larger.resize(second);
    return larger;
}

// A clear directory bit proves nothing after a failed load, hence the test of lastError.
bool FileInfoImpl::IsFile() { return lastError == 0 && !(attributes & kDirectory); }
bool FileInfoImpl::IsDirectory() { return (attributes & kDirectory) != 0; }
bool FileInfoImpl::IsReparsePoint() { return (attributes & kReparsePoint) != 0; }
bool FileInfoImpl::HasAttribute0x08() { return (attributes & 0x08) != 0; }
// Widened before the shift, which 32 bits could not hold: high 1 and low 5 give 4294967301.
uint64_t FileInfoImpl::GetSize() { return (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow; }
FileId FileInfoImpl::GetFileId() { return FileId{fileIndexHigh, fileIndexLow}; }
uint32_t FileInfoImpl::GetModificationTime() { return FileTimeToUnixSeconds(lastWriteTime); }
uint32_t FileInfoImpl::GetCreationTime() { return FileTimeToUnixSeconds(creationTime); }
uint32_t FileInfoImpl::GetAccessTime() { return FileTimeToUnixSeconds(lastAccessTime); }

// -1 stands for an empty path or a failed load. After a load by directory search the answer is 0,
// as the search gives no serial.
int64_t FileInfoImpl::GetVolumeSerial() {
    if (path.empty() || lastError != 0) return -1;
    return volumeSerial;
}

// The owner and group texts are filled only by a load with kSecurityText.
HeapPtr<wchar_t> FileInfoImpl::GetOwnerText() { return NewWideCopy(ownerText); }
HeapPtr<wchar_t> FileInfoImpl::GetGroupText() { return NewWideCopy(groupText); }
std::wstring FileInfoImpl::CopyOwnerText() { return ownerText; }
std::wstring FileInfoImpl::CopyGroupText() { return groupText; }
std::wstring FileInfoImpl::CopyDaclText() { return daclText; }

namespace {
// Built at load: a guarded static would take a once object from the heap.
const std::wstring kEmptyText;
}  // namespace

const std::wstring& FileInfoImpl::GetEmptyText() { return kEmptyText; }

// Other errors, such as a denied access, still count as existing. A name that differs only in case
// does not, if it was loaded with kExactName.
bool FileInfoImpl::Exists() {
    return lastError != ERROR_FILE_NOT_FOUND && lastError != ERROR_PATH_NOT_FOUND &&
           lastError != ERROR_INVALID_NAME;
}

// The leading :: reaches the free function, which the member of the same name would otherwise
// hide.
bool FileInfoImpl::FlattenDacl() { return ::FlattenDacl(daclText); }

bool FileInfoImpl::Load(uint32_t flags) {
    if (flags & (kByHandle | kFinalPath)) {
        if (!LoadByHandle(flags)) return false;
    } else {
        WIN32_FIND_DATAW found;
        ScopedFindHandle search(FindFirstFileExW(path.c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0));
        if (!search.valid()) {
            DWORD error = GetLastError();
            // A search needs the right to list the parent folder. Opening the item itself may
            // still work without it, so a denial leads to the second way.
            if (error != ERROR_ACCESS_DENIED) {
                lastError = error;
                return false;
            }
            if (!LoadByHandle(flags)) return false;
        } else {
            TakeAttributesTimesAndSize(*this, found);
            // A search result carries none of these, so zero here means unknown; callers that need
            // them must ask for kByHandle.
            volumeSerial = linkCount = fileIndexHigh = fileIndexLow = 0;
            // The search ignores case and also matches short names, so the name found can differ
            // from the one asked for.
            if ((flags & kExactName) &&
                std::wcscmp(GetLastPathComponent(path.c_str()), found.cFileName) != 0) {
                lastError = ERROR_FILE_NOT_FOUND;
                return false;
            }
        }
    }
    if (flags & kSecurityText) {
        SecurityTexts texts;
        uint32_t error = ReadSecurityText(path, texts);
        // The fields taken above stay filled although the load fails.
        if (error != 0) {
            lastError = error;
            return false;
        }
        ownerText = std::move(texts.owner);
        groupText = std::move(texts.group);
        daclText = std::move(texts.dacl);
    }
    return true;
}

bool FileInfoImpl::LoadByHandle(uint32_t flags) {
    // Access 0 asks for metadata only, which works even where reading is refused, and full sharing
    // keeps out of other users' way. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. Links
    // are followed, so the fields describe the target, whereas a directory search describes the
    // link itself.
    ScopedHandle file(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        lastError = GetLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) {
        // Saved before logging, which could change the thread's last error.
        DWORD error = GetLastError();
        DebugLog(2, L"FILE_INFO[%s]: GetFileInformationByHandle failed, error - %u", path.c_str(),
                 error);
        lastError = error;
        return false;
    }
    TakeAttributesTimesAndSize(*this, info);
    volumeSerial = info.dwVolumeSerialNumber;
    linkCount = info.nNumberOfLinks;
    fileIndexHigh = info.nFileIndexHigh;
    fileIndexLow = info.nFileIndexLow;

    if (flags & (kExactName | kFinalPath)) {
        std::wstring onDisk = GetPathOnDiskByHandle(file.get());
        if (onDisk.empty()) {
            DWORD error = GetLastError();
            DebugLog(2, L"FILE_INFO[%s]: GetPathOnDiskByHandle failed, error - %u", path.c_str(),
                     error);
            lastError = error;
            return false;
        }
        // The path on disk is that of a link's target, so a link whose name differs from its
        // target's does not match here.
        if ((flags & kExactName) && !SameLastComponent(onDisk, path)) {
            lastError = ERROR_FILE_NOT_FOUND;
            return false;
        }
        if (flags & kFinalPath) finalPath = std::move(onDisk);
    }
    return true;
}
