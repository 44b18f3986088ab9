// Helpers of the bencode and value-dump tests: parsing a literal, the text of
// a buffer, input that ends right at an inaccessible page, and running work on
// a thread with a small stack.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/Scoped.h"
#include "util/Bencode.h"

// The value of a well-formed input.
inline BencodedDict Parsed(const std::string& input) {
    BencodedDict value;
    BencParser parser(input.data(), input.data() + input.size());
    EXPECT_TRUE(value.Parse(parser)) << input;
    return value;
}

inline std::string BufferText(const ByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data), buffer.length);
}

// A copy of some bytes placed so that the byte after the last one is the first
// byte of a PAGE_NOACCESS page: reading one byte too far faults at once.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t dataPages = (bytes.size() + page - 1) / page;
        region_ = static_cast<char*>(VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT,
                                                  PAGE_READWRITE));
        DWORD old;
        VirtualProtect(region_ + dataPages * page, page, PAGE_NOACCESS, &old);
        begin_ = region_ + dataPages * page - bytes.size();
        if (!bytes.empty()) std::memcpy(begin_, bytes.data(), bytes.size());
        end_ = begin_ + bytes.size();
    }
    ~GuardedBytes() { VirtualFree(region_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* begin() const { return begin_; }
    const char* end() const { return end_; }

private:
    char* region_;
    char* begin_;
    char* end_;
};

// Bytes reserved by the allocation that holds `address` (for a local
// variable: the thread's stack), summed over its regions.
inline size_t ReservationSize(const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(address, &region, sizeof region)) return 0;
    const void* base = region.AllocationBase;
    size_t size = 0;
    const char* next = static_cast<const char*>(base);
    while (VirtualQuery(next, &region, sizeof region) && region.AllocationBase == base) {
        size += region.RegionSize;
        next += region.RegionSize;
    }
    return size;
}

// Runs `work` on a new thread that asks for a stack reserve of only 64 KiB;
// true when it ran to its end. A stack overflow kills the program or (under
// Wine) only the thread, with exit code 0: hence the flag set after the work.
inline bool RunOnSmallStack(const std::function<void()>& work) {
    struct Run {
        const std::function<void()>* work;
        bool finished;
        static DWORD WINAPI Main(void* argument) {
            Run& run = *static_cast<Run*>(argument);
            (*run.work)();
            run.finished = true;
            return 0;
        }
    } run{&work, false};
    ScopedHandle thread(CreateThread(nullptr, 64 * 1024, &Run::Main, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    return thread.valid() && WaitForSingleObject(thread.get(), INFINITE) == WAIT_OBJECT_0 && run.finished;
}

// A nesting depth that no recursive walk fits into the stack of
// RunOnSmallStack: every call level keeps at least its return address there.
// Measured, because the platform may round the reserve up (Wine gives every
// thread at least 1 MiB).
inline size_t DepthBeyondSmallStack() {
    static const size_t depth = [] {
        size_t reserve = 0;
        RunOnSmallStack([&reserve] {
            char onThisStack = 0;
            reserve = ReservationSize(&onThisStack);
        });
        size_t beyond = reserve / sizeof(void*) + 1;
        return beyond > 100000 ? beyond : size_t{100000};
    }();
    return depth;
}
