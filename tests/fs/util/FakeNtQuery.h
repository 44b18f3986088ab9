// Stand-in for NtQueryInformationFile behind OverrideNtQueryInformationFile:
// answers a synthetic stream listing (growing through STATUS_BUFFER_OVERFLOW
// like the file system does) and a synthetic delete-pending flag.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/utilexternal.h"

namespace fake_nt {

constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kInvalidParameter = static_cast<LONG>(0xC000000D);

struct Entry {
    std::wstring name;  // as the file system gives it, e.g. L":a:$DATA"
    int64_t size;
};

// One FILE_STREAM_INFORMATION list with 8-byte aligned entries.
inline std::vector<uint8_t> StreamListing(const std::vector<Entry>& entries) {
    std::vector<uint8_t> bytes;
    size_t previous = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const size_t start = bytes.size();
        if (i > 0) {
            uint32_t next = static_cast<uint32_t>(start - previous);
            std::memcpy(&bytes[previous], &next, 4);
        }
        const uint32_t nameBytes = static_cast<uint32_t>(e.name.size() * sizeof(wchar_t));
        size_t length = (24 + nameBytes + 7) & ~size_t(7);
        bytes.resize(start + length, 0);
        std::memcpy(&bytes[start + 4], &nameBytes, 4);
        std::memcpy(&bytes[start + 8], &e.size, 8);
        std::memcpy(&bytes[start + 16], &e.size, 8);
        std::memcpy(&bytes[start + 24], e.name.data(), nameBytes);
        previous = start;
    }
    return bytes;
}

struct State {
    std::vector<uint8_t> listing;
    std::vector<ULONG> streamQueryLengths;  // buffer sizes the stream queries were given
    bool deletePending = false;
};

inline State& Fake() {
    static State state;
    return state;
}

inline LONG NTAPI Query(HANDLE, void*, void* information, ULONG length, int informationClass) {
    State& state = Fake();
    if (informationClass == 5) {  // FileStandardInformation
        if (length < 24) return kInvalidParameter;
        std::memset(information, 0, 24);
        static_cast<uint8_t*>(information)[20] = state.deletePending ? 1 : 0;
        return 0;
    }
    if (informationClass != 22) return kInvalidParameter;
    state.streamQueryLengths.push_back(length);
    if (length < state.listing.size()) {
        // The file system fills what fits; the caller must ask again.
        std::memcpy(information, state.listing.data(), length);
        return kBufferOverflow;
    }
    std::memcpy(information, state.listing.data(), state.listing.size());
    return 0;
}

// Installs the stand-in for one test and restores the real function after it.
class Scope {
public:
    Scope() {
        Fake() = State{};
        OverrideNtQueryInformationFile(&Query);
    }
    ~Scope() { OverrideNtQueryInformationFile(nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace fake_nt
