#include "util/ZipArchive.h"

#include <algorithm>
#include <cstring>

#include "util/ScopedLock.h"
#include "util/utilexternal.h"

namespace {

constexpr uint32_t kZipDebugCategory = 0x800;
// Room for an entry name while listing; longer names are cut to it.
constexpr size_t kNameBufferSize = 260;
// minizip looks up no name this long.
constexpr size_t kMaxKeyBytes = 255;
// unzLocateFile: ASCII letters compare without regard to case.
constexpr int kCaseInsensitive = 2;
// Deflate expands its input at most 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;
// No language file comes near this; a larger entry is not read at all.
constexpr uint64_t kMaxEntryBytes = 16u << 20;

std::wstring NameToWide(const char* name, size_t length) {
    if (length == 0) return std::wstring();
    const int count = static_cast<int>(length);
    const int size = MultiByteToWideChar(CP_UTF8, 0, name, count, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, name, count, &wide[0], size);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return wide;
}

// The bytes to make room for: the entry's stated size (its low 32 bits), but
// no more than its data can yield. The headers are outside input, and a size
// taken on trust would let a few bytes of archive claim gigabytes: a stored
// entry yields its compressed bytes, a deflated one at most kMaxDeflateRatio
// times as many, and no entry has more compressed bytes than the archive.
uint64_t EntryReadSize(const unz_file_info64& info, uint64_t archiveSize) {
    const uint64_t stated = info.uncompressed_size & 0xFFFFFFFFu;
    const uint64_t compressed = std::min<uint64_t>(info.compressed_size, archiveSize);
    const uint64_t yield = info.compression_method == Z_DEFLATED ? compressed * kMaxDeflateRatio : compressed;
    return std::min(stated, yield);
}

// minizip's answer when its own allocation failed (UNZ_INTERNALERROR), or
// zlib's (Z_MEM_ERROR) passed on.
bool IsShortOfMemory(int err) { return err == UNZ_INTERNALERROR || err == Z_MEM_ERROR; }

}  // namespace

ZipArchive::ZipArchive() : stream{nullptr, 0, 0, 0}, status(kZipOk) {
    InitializeCriticalSection(&lock);
}

ZipArchive::~ZipArchive() {
    handle.reset();
    DeleteCriticalSection(&lock);
}

void ZipArchive::Open(std::shared_ptr<DataContainer> data) {
    container = std::move(data);
    if (!container) {
        status = kDataNotLoaded;
        return;
    }
    if (container->GetStatus() != kDataLoaded) {
        status = container->GetStatus();
        return;
    }
    stream = MemoryStream{static_cast<const uint8_t*>(container->GetData()), container->GetSize(), 0, 0};
    zlib_filefunc64_def functions = MemoryStreamFunctions();
    handle.reset(unzOpen2_64(&stream, &functions));
    // minizip answers a failed allocation the same way as a broken archive: a
    // second attempt tells a passing shortage from an archive that is broken.
    if (!handle) {
        stream.offset = 0;
        handle.reset(unzOpen2_64(&stream, &functions));
    }
    if (!handle) {
        status = kZipNotAnArchive;
        return;
    }
    status = kZipOk;
    ListEntries();
}

void ZipArchive::ListEntries() {
    unzFile h = handle.get();
    for (int err = unzGoToFirstFile(h); err == UNZ_OK; err = unzGoToNextFile(h)) {
        // minizip writes no NUL behind a name that fills the buffer.
        char name[kNameBufferSize];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(h, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        entryNames.push_back(NameToWide(name, strnlen(name, sizeof name)));
    }
}

bool ZipArchive::Read(const std::wstring& name, std::vector<uint8_t>& out) {
    ScopedLock guard(&lock);
    try {
        return ReadEntry(name, out);
    } catch (...) {
        // Out of memory for the key or the content: the entry cannot be read.
        if (handle) unzCloseCurrentFile(handle.get());
        DebugLog(kZipDebugCategory, L"ZIP: No memory to read [%s] from zip.", name.c_str());
        status = kZipNoMemory;
        out.clear();
        return false;
    }
}

bool ZipArchive::ReadEntry(const std::wstring& name, std::vector<uint8_t>& out) {
    const std::wstring key = !name.empty() && name[0] == L'/' ? name.substr(1) : name;
    const std::string utf8 = WideToUtf8(key);
    unzFile h = handle.get();

    int err = UNZ_PARAMERROR;
    if (h && utf8.size() <= kMaxKeyBytes) err = unzLocateFile(h, utf8.c_str(), kCaseInsensitive);
    if (err != UNZ_OK) {
        DebugLog(kZipDebugCategory, L"ZIP: Can't locate [%s] in zip, error %d.", key.c_str(), err);
        status = kZipEntryNotFound;
        return false;
    }
    unz_file_info64 info;
    err = unzGetCurrentFileInfo64(h, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        DebugLog(kZipDebugCategory, L"ZIP: Can't get info from zip for [%s], error %d.", key.c_str(), err);
        status = kZipEntryUnreadable;
        return false;
    }
    const uint64_t readSize = EntryReadSize(info, stream.size);
    if (readSize > kMaxEntryBytes) {
        DebugLog(kZipDebugCategory, L"ZIP: [%s] in zip is too large to read.", key.c_str());
        status = kZipEntryUnreadable;
        return false;
    }
    err = unzOpenCurrentFile(h);
    if (err != UNZ_OK) {
        DebugLog(kZipDebugCategory, L"ZIP: Can't open [%s] from zip, error %d.", key.c_str(), err);
        status = IsShortOfMemory(err) ? kZipNoMemory : kZipEntryUnreadable;
        return false;
    }

    // Bytes that a short read does not deliver stay zero, as long as the
    // stated size can be true; a claim cut down to what the data can yield
    // pads nothing.
    const uint32_t size = static_cast<uint32_t>(readSize);
    const bool claimCut = size != static_cast<uint32_t>(info.uncompressed_size);
    out.assign(size, 0);
    const int count = unzReadCurrentFile(h, size ? out.data() : nullptr, size);
    // A CRC mismatch shows only here; the bytes read are kept regardless.
    err = unzCloseCurrentFile(h);
    if (err != UNZ_OK) {
        DebugLog(kZipDebugCategory, L"ZIP: Can't close [%s] in zip, error %d.", key.c_str(), err);
    }
    if (count < 0) {
        DebugLog(kZipDebugCategory, L"ZIP: Read [%s] from zip is empty.", key.c_str());
        status = IsShortOfMemory(count) ? kZipNoMemory : kZipInflateFailed;
        out.clear();
        return false;
    }
    if (claimCut) out.resize(static_cast<size_t>(count));
    status = kZipOk;
    return true;
}
