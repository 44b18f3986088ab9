// The download state of a placeholder file, as the agent keeps it in the
// file's status streams. Read anew on every call; nothing is cached.
#pragma once

#include <cstdint>
#include <string>

struct PlaceholderStatus {
    // -1 when not known; else the stored value rounded down to a multiple of 5,
    // at most 100 (stored values beyond the signed range come out negative).
    int32_t percent = -1;
    // The placeholder stands for a folder.
    bool isFolder = false;
};

// 0xFFFFFFFF gives -1; otherwise the value rounded down to a multiple of 5,
// read as signed and limited to 100.
int32_t RoundPlaceholderPercent(uint32_t value);

// Whatever cannot be read leaves the defaults; only exhausted memory ends it,
// with std::bad_alloc from the standard library.
PlaceholderStatus ReadPlaceholderStatus(std::wstring path);
