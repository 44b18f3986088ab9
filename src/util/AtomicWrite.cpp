#include "util/utilexternal.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "core/Scoped.h"
#include "util/string/strfmt.h"

namespace {

constexpr size_t kShortPathCapacity = 260;
constexpr size_t kLongPathCapacity = 32767;

// Formats a derived file name of `length` characters; false when it does not
// fit the capacity, so that nothing is ever written to a cut name.
template <class... Args>
bool FormatName(std::vector<wchar_t>* name, size_t capacity, size_t length, const wchar_t* format, Args... args) {
    if (length + 1 > capacity) return false;
    name->assign(capacity, L'\0');
    return FormatToBuffer(name->data(), capacity, format, args...) == static_cast<int>(length);
}

size_t DecimalDigits(unsigned value) {
    size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The write error: the last error of a failed write, ERROR_DISK_FULL for a short one.
DWORD WriteAll(const wchar_t* name, const void* data, size_t size, bool* created) {
    ScopedHandle file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    *created = file.valid();
    if (!*created) return GetLastError();
    // One write of at most 4 GiB - 1; anything beyond is a short write.
    const DWORD request = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file.get(), data, request, &written, nullptr)) return GetLastError();
    return written < size ? ERROR_DISK_FULL : 0;
}

}  // namespace

bool WriteFileAtomic(const wchar_t* path, const void* data, size_t size) {
    if (!path) return false;
    const DWORD attributes = GetFileAttributesW(path);
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const size_t pathLength = std::wcslen(path);
    const size_t writeCapacity = std::wcsncmp(path, L"\\\\?\\", 4) == 0 ? kLongPathCapacity : kShortPathCapacity;

    std::vector<wchar_t> writeName;
    if (!FormatName(&writeName, writeCapacity, pathLength + (replacing ? 4 : 0), L"%s%s", path,
                    replacing ? L".new" : L"")) {
        return false;
    }
    // The backup name is the same on every call for a given target.
    std::vector<wchar_t> backupName;
    if (replacing) {
        std::srand(0);
        const unsigned draw = static_cast<unsigned>(std::rand());
        const size_t backupLength = pathLength + 1 + DecimalDigits(draw) + 4;
        if (!FormatName(&backupName, kShortPathCapacity, backupLength, L"%s.%u.tmp", path, draw)) return false;
    }

    bool created = false;
    const DWORD writeError = WriteAll(writeName.data(), data, size, &created);
    if (!created) return false;
    if (!replacing) return writeError == 0;
    // A failed write leaves the target as it was.
    if (writeError != 0) return false;

    const BOOL replaced = ReplaceFileW(path, writeName.data(), backupName.data(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                                       nullptr, nullptr);
    DeleteFileW(backupName.data());
    if (replaced) return true;
    const BOOL copied = CopyFileW(writeName.data(), path, FALSE);
    DeleteFileW(writeName.data());
    return copied != FALSE;
}
