#include <cstdlib>

#include "core/Scoped.h"
#include "fs/util/Handle.h"

uint8_t* ReadWholeFile(const wchar_t* path, uint64_t* size) {
    if (size) *size = 0;
    ScopedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return nullptr;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file.get(), &length)) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(length.QuadPart);
    // One read with a 32-bit count, and room for the NUL behind the content
    // (on x86 a size of 0xFFFFFFFF plus one would wrap): larger files read as
    // unreadable.
    if (bytes > UINT32_MAX || bytes >= SIZE_MAX) return nullptr;

    HeapPtr<uint8_t> buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes) + 1)));
    if (!buffer) {
        // So that a caller can tell a shortage of memory from an unreadable file.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    buffer.get()[bytes] = 0;
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.get(), static_cast<DWORD>(bytes), &got, nullptr) || got != bytes) {
        return nullptr;
    }
    if (size) *size = bytes;
    return buffer.release();
}
