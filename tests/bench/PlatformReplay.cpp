/*
 * Issues bare Win32 calls for the benchmark to time, and keeps nothing of what they return beyond
 * the values that steer the next call. The replay classes build their path strings in the
 * constructor, and their const Run methods then repeat the same sequence on every call.
 * RecordReadReplay and FindRootReplay both name their targets through MarkerOf, so they agree on
 * where a root's marker lies. A source that does not open is no error: the replay moves on to the
 * next one or ends.
 */
#include "bench/PlatformReplay.h"

#include <algorithm>

namespace bench {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Open mode 0 of the handles: read an existing entry.
HANDLE OpenForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The size of what an open handle reads, asked of the handle itself.
uint64_t OpenSize(HANDLE file) {
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    return static_cast<uint64_t>(size.QuadPart);
}

void Read(HANDLE file, uint64_t size) {
    char buffer[4096];
    DWORD done = 0;
    // The minimum is taken in 64 bits before the cast, so a huge size becomes 4096 instead of
    // being cut to its low 32 bits. A 300-byte source asks for 300 bytes, a 10,000-byte one for
    // the first 4096.
    ReadFile(file, buffer, static_cast<DWORD>(std::min<uint64_t>(size, sizeof buffer)), &done, nullptr);
}

void ReadAndClose(HANDLE file, uint64_t size) {
    Read(file, size);
    CloseHandle(file);
}

}  // namespace

bool ReplayIsFile(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring MarkerOf(const std::wstring& path) { return path + L"\\.tervane\\ID"; }

RecordReadReplay::RecordReadReplay(const std::wstring& root, const std::string& owner)
    : folderType_(root + L"\\.tervane\\FolderType"),
      idStream_(MarkerOf(root) + L":com.marovek.Orvandel"),
      typeStream_(MarkerOf(root) + L":_TYPE"),
      owner_(owner) {}

HANDLE RecordReadReplay::OpenAndRead() const {
    // The order decides the cost: a record in the first source takes one open, one found only in
    // the last takes two failed opens before it. The handle is returned still open, and Run closes
    // it.
    for (const std::wstring* source : {&folderType_, &idStream_, &typeStream_}) {
        HANDLE file = OpenForReading(*source);
        if (file == INVALID_HANDLE_VALUE) continue;
        Read(file, OpenSize(file));
        return file;
    }
    return INVALID_HANDLE_VALUE;
}

void RecordReadReplay::Run() const {
    HANDLE file = OpenAndRead();
    if (file == INVALID_HANDLE_VALUE) return;
    // The record's fields are taken before the source is closed.
    if (!owner_.empty()) {
        wchar_t owner[256];
        const int length = static_cast<int>(owner_.size());
        // The explicit length leaves out the terminator, so the count covers the text alone. The
        // second call may write at most the 256 characters that the buffer holds.
        const int size = MultiByteToWideChar(CP_UTF8, 0, owner_.data(), length, nullptr, 0);
        MultiByteToWideChar(CP_UTF8, 0, owner_.data(), length, owner, std::min(size, 256));
    }
    CloseHandle(file);
}

FindRootReplay::FindRootReplay(const std::wstring& path) {
    // The fixture's paths are plain drive paths: the prefixes end at each '\'.
    for (size_t end = path.find(L'\\'); ; end = path.find(L'\\', end + 1)) {
        // When no '\' is left, end is npos and substr yields the whole path, so C:\A\b gives the
        // markers of C:, C:\A and C:\A\b. The test for npos must follow the push, or the path
        // itself would be left out.
        markers_.push_back(MarkerOf(path.substr(0, end)));
        if (end == std::wstring::npos) break;
    }
}

int FindRootReplay::Run() const {
    for (size_t k = 0; k < markers_.size(); ++k) {
        // Since the shortest prefix comes first, the outermost root wins when roots are nested.
        if (ReplayIsFile(markers_[k].c_str())) return static_cast<int>(k);
    }
    return -1;
}

StatusReadReplay::StatusReadReplay(const std::wstring& placeholder)
    : streams_{placeholder + L":com.marovek.Orvandel", placeholder + L":com.kaltrova.tervane",
               placeholder + L":QMXDOWN"} {}

void StatusReadReplay::Run() const {
    for (int i = 0; i < 2; ++i) {
        HANDLE stream = OpenForReading(streams_[i]);
        if (stream == INVALID_HANDLE_VALUE) continue;
        const uint64_t size = OpenSize(stream);
        // An empty stream still counts as the one that opened, so the replay ends here without
        // trying the others.
        if (size == 0) {
            CloseHandle(stream);
            return;
        }
        return ReadAndClose(stream, size);
    }
    HANDLE raw = OpenForReading(streams_[2]);
    if (raw != INVALID_HANDLE_VALUE) ReadAndClose(raw, 8);
}

void ReplayUserName() {
    wchar_t name[256];
    DWORD size = 256;
    GetUserNameW(name, &size);
}

bool ReplayOverlaySwitch() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Marovek\\Tervane", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The value starts at 0, so a key without EnableOverlay reads as switched off, as does a
    // missing key above.
    DWORD value = 0, type = 0, size = sizeof value;
    RegQueryValueExW(key, L"EnableOverlay", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value != 0;
}

}  // namespace bench
