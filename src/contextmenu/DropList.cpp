#include "contextmenu/DropList.h"

#include <climits>
#include <cstring>

#include <shlobj.h>

namespace {

// A global memory block locked for the scope; null data when it cannot be.
class ScopedGlobalLock {
public:
    explicit ScopedGlobalLock(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
    ~ScopedGlobalLock() { if (data_) GlobalUnlock(block_); }
    ScopedGlobalLock(const ScopedGlobalLock&) = delete;
    ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;

    const void* data() const { return data_; }

private:
    HGLOBAL block_;
    void* data_;
};

// The count of a selection is a 32-bit value.
bool RoomForAnotherName(const DropList& names) { return names.size() < UINT32_MAX; }

// Wide names, read unit by unit: nothing says that the list is aligned.
bool ParseWideNames(const uint8_t* list, size_t bytes, DropList& names) {
    const size_t units = bytes / sizeof(wchar_t);  // an odd last byte holds no unit
    size_t start = 0;
    for (size_t i = 0; i < units; ++i) {
        uint16_t unit;
        std::memcpy(&unit, list + i * sizeof(wchar_t), sizeof unit);
        if (unit != 0) continue;
        if (i == start) return true;  // the NUL that closes the list
        if (!RoomForAnotherName(names)) return false;
        names.Append(list + start * sizeof(wchar_t), i - start);
        start = i + 1;
    }
    return false;
}

// Narrow names, each converted from the ANSI code page as the platform does;
// no name widens to more units than it has bytes.
bool ParseNarrowNames(const uint8_t* list, size_t bytes, DropList& names) {
    std::wstring wide;
    size_t start = 0;
    while (start < bytes) {
        const auto* nul = static_cast<const uint8_t*>(std::memchr(list + start, 0, bytes - start));
        if (!nul) return false;
        const size_t length = static_cast<size_t>(nul - list) - start;
        if (length == 0) return true;  // the NUL that closes the list
        if (length > INT_MAX || !RoomForAnotherName(names)) return false;
        wide.resize(length);
        const int converted = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(list + start),
                                                  static_cast<int>(length), &wide[0],
                                                  static_cast<int>(length));
        if (converted <= 0) return false;
        names.Append(wide.data(), static_cast<size_t>(converted));
        start += length + 1;
    }
    return false;
}

}  // namespace

void DropList::Append(const void* units, size_t count) {
    const size_t at = text_.size();
    text_.resize(at + count + 1);  // the added units are NULs until copied over
    std::memcpy(&text_[at], units, count * sizeof(wchar_t));
    starts_.push_back(at);
}

void DropList::Clear() {
    text_.clear();
    starts_.clear();
}

bool ParseDropList(const void* block, size_t size, DropList& names) {
    names.Clear();
    if (!block || size < sizeof(DROPFILES)) return false;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return false;

    const uint8_t* list = static_cast<const uint8_t*>(block) + header.pFiles;
    const size_t bytes = size - header.pFiles;
    const bool complete = header.fWide ? ParseWideNames(list, bytes, names)
                                       : ParseNarrowNames(list, bytes, names);
    if (!complete) names.Clear();
    return complete;
}

bool ReadDropList(HGLOBAL block, DropList& names) {
    names.Clear();
    if (!block) return false;
    const SIZE_T size = GlobalSize(block);
    // Not even a header: nothing to lock (a handle that is none also has size 0).
    if (size < sizeof(DROPFILES)) return false;
    ScopedGlobalLock locked(block);
    return locked.data() && ParseDropList(locked.data(), size, names);
}
