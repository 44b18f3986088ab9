// Memory that a host hands over, placed so that it ends right where a
// no-access page begins: a read beyond its last byte faults.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/StdAfx.h"

// A copy of the bytes, ending at a no-access page.
class BytesBeforeNoAccessPage {
public:
    explicit BytesBeforeNoAccessPage(const std::string& bytes) {
        const size_t page = 4096;
        const size_t dataPages = (bytes.size() + page - 1) / page + 1;
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base_) return;
        DWORD old = 0;
        if (!VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old)) return;
        data_ = base_ + dataPages * page - bytes.size();
        if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~BytesBeforeNoAccessPage() { if (base_) VirtualFree(base_, 0, MEM_RELEASE); }
    BytesBeforeNoAccessPage(const BytesBeforeNoAccessPage&) = delete;
    BytesBeforeNoAccessPage& operator=(const BytesBeforeNoAccessPage&) = delete;

    uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};
