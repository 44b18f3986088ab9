// Inputs placed so that their last byte is followed by a PAGE_NOACCESS page:
// a reader that reads one byte past its input crashes at once instead of
// reading whatever lies behind it. One region is reused for every input.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace fuzz {

class GuardedInput {
public:
    GuardedInput() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        region_ = static_cast<char*>(VirtualAlloc(nullptr, kRoom + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (region_) VirtualProtect(region_ + kRoom, page_, PAGE_NOACCESS, &old);
    }
    ~GuardedInput() {
        if (region_) VirtualFree(region_, 0, MEM_RELEASE);
    }
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    // The first byte of a copy of `bytes` that ends at the guard page; valid
    // until the next Place. Inputs larger than the region are kept unguarded.
    const char* Place(const std::string& bytes) {
        if (!region_ || bytes.size() > kRoom) {
            large_ = bytes;
            return large_.data();
        }
        char* begin = region_ + kRoom - bytes.size();
        if (!bytes.empty()) std::memcpy(begin, bytes.data(), bytes.size());
        return begin;
    }

private:
    static constexpr size_t kRoom = size_t(8) << 20;
    size_t page_ = 4096;
    char* region_ = nullptr;
    std::string large_;
};

}  // namespace fuzz
