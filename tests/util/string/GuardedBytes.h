// Bytes placed right before an inaccessible page: reading one byte past them
// faults, so a test shows that a directive stays inside the bytes it was given.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

class GuardedBytes {
public:
    GuardedBytes(const void* bytes, size_t count) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t span = (count + page - 1) / page * page + page;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (base_ != nullptr) VirtualProtect(base_ + span - page, page, PAGE_NOACCESS, &old);
        data_ = base_ + span - page - count;
        std::memcpy(data_, bytes, count);
    }
    ~GuardedBytes() {
        if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* get() const { return data_; }
    bool valid() const { return base_ != nullptr; }

private:
    char* base_ = nullptr;
    char* data_ = nullptr;
};
