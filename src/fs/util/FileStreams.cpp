// The named data streams of a file, from NtQueryInformationFile.
#include "fs/util/FileInfo.h"

#include <cstdlib>
#include <cstring>

#include "util/utilexternal.h"

namespace {

// Reads the list of a file's streams in two steps. LoadStreams opens the path, lets the system
// fill a growing buffer and hands that buffer to ParseStreamInformation, which walks the linked
// entries and uses no handle. On failure LoadStreams returns false and leaves the stream list
// empty, because it clears the list first.
constexpr int kFileStreamInformation = 22;
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr size_t kBufferStep = 1024;

// FILE_STREAM_INFORMATION: NextEntryOffset, StreamNameLength (bytes),
// StreamSize, StreamAllocationSize, then the name (UTF-16, not terminated).
constexpr size_t kEntryHeader = 24;
// "::$DATA", the name of the unnamed stream.
constexpr size_t kUnnamedStreamChars = 7;
const wchar_t kDataSuffix[] = L":$DATA";
constexpr size_t kDataSuffixChars = 6;

}  // namespace

std::vector<StreamInfo> ParseStreamInformation(const uint8_t* buffer, size_t size) {
    std::vector<StreamInfo> streams;
    size_t offset = 0;
    // The size test comes first because size - kEntryHeader is unsigned and would wrap for a
    // buffer shorter than 24 bytes.
    while (size >= kEntryHeader && offset <= size - kEntryHeader) {
        uint32_t next = 0, nameBytes = 0;
        int64_t streamSize = 0;
        std::memcpy(&next, buffer + offset, 4);
        std::memcpy(&nameBytes, buffer + offset + 4, 4);
        std::memcpy(&streamSize, buffer + offset + 8, 8);
        if (nameBytes > size - offset - kEntryHeader) break;  // name runs past the buffer

        std::wstring name(nameBytes / sizeof(wchar_t), L'\0');
        if (!name.empty()) std::memcpy(&name[0], buffer + offset + kEntryHeader, name.size() * sizeof(wchar_t));
        if (name.size() > kUnnamedStreamChars && name.find(kDataSuffix) != std::wstring::npos &&
            streamSize != 0) {
            // The cut drops the leading colon and the six suffix characters: ":s1:$DATA" has 9
            // characters, so substr(1, 2) gives "s1".
            streams.push_back(StreamInfo{name.substr(1, name.size() - 1 - kDataSuffixChars),
                                         static_cast<uint64_t>(streamSize)});
        }
        // A next of 0 marks the last entry. Any other value moves offset forward, so the walk
        // ends.
        if (next == 0 || next > size - offset) break;
        offset += next;
    }
    return streams;
}

bool FileInfoImpl::LoadStreams() {
    streams.clear();
    NtQueryInformationFileFn query = GetNtQueryInformationFile();
    if (!query) return false;
    ScopedHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return false;

    HeapPtr<uint8_t> buffer;
    size_t size = 0;
    LONG status;
    do {
        size += kBufferStep;
        // Each round starts over with 1024 bytes more. The zero fill matters because the whole
        // buffer is parsed: if nothing was written, the first entry reads as nameless and last.
        buffer.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        TERVANE_ASSERT(buffer != nullptr, "StdAfx", 474);
        IoStatusBlock io = {};
        status = query(file.get(), &io, buffer.get(), static_cast<ULONG>(size), kFileStreamInformation);
    } while (status == kStatusBufferOverflow);
    if (status != 0) {
        lastError = GetLastError();
        return false;
    }
    file.reset();
    streams = ParseStreamInformation(buffer.get(), size);
    return true;
}
