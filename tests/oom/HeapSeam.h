// A seam over the heap functions that a loaded library imports: its import
// address table is patched so that every request for memory of the library
// (its own code and the static runtime linked into it) passes through here,
// is counted, and fails when the test says so. Blocks handed out through the
// seam are tracked until they come back, so that a test can tell what a call
// still holds. The threads the library starts are kept too, so that a test can
// wait for a worker before it counts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace oom {

enum class FailMode { None, Single, Lasting };

inline const char* ModeName(FailMode mode) {
    return mode == FailMode::Single ? "single" : mode == FailMode::Lasting ? "lasting" : "none";
}

namespace seam {

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using StrdupFn = char*(__cdecl*)(const char*);
using WcsdupFn = wchar_t*(__cdecl*)(const wchar_t*);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                        DWORD, LPDWORD);
using ChangeNotifyFn = void(WINAPI*)(LONG, UINT, LPCVOID, LPCVOID);

// The real functions, taken from the table before it is patched.
struct Originals {
    MallocFn malloc = nullptr;
    CallocFn calloc = nullptr;
    ReallocFn realloc = nullptr;
    FreeFn free = nullptr;
    StrdupFn strdup = nullptr;
    WcsdupFn wcsdup = nullptr;
    HeapAllocFn heapAlloc = nullptr;
    HeapReAllocFn heapReAlloc = nullptr;
    HeapFreeFn heapFree = nullptr;
    CreateThreadFn createThread = nullptr;
    ChangeNotifyFn changeNotify = nullptr;
};

// Everything the hooks share. The set and the thread list live in this
// program's own heap, which the seam does not cover.
struct State {
    State() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    Originals real;
    FailMode mode = FailMode::None;
    uint64_t target = 0;
    uint64_t requests = 0;
    uint64_t failures = 0;
    // Return addresses at the first failed request, to name where it was made.
    void* failedAt[12] = {};
    USHORT failedDepth = 0;
    HMODULE module = nullptr;
    // Every live block with its size and the number of the request that made it.
    struct Block {
        size_t size;
        uint64_t serial;
    };
    std::unordered_map<void*, Block> live;
    uint64_t serial = 0;
    std::vector<HANDLE> threads;
};

// Never destroyed: the library still allocates and frees through the hooks
// when it is detached at process exit, after this program's statics are gone.
inline State& Shared() {
    static State* const state = new State;
    return *state;
}

class Guard {
public:
    Guard() { EnterCriticalSection(&Shared().lock); }
    ~Guard() { LeaveCriticalSection(&Shared().lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Counts one request and answers whether it is to fail; `caller` is the
// return address into the library (the first frame of where it was made, also
// where a stack walk finds no frames, as in x86 code without frame pointers).
inline bool RequestFails(void* caller) {
    State& s = Shared();
    ++s.requests;
    const bool fail = (s.mode == FailMode::Single && s.requests == s.target) ||
                      (s.mode == FailMode::Lasting && s.requests >= s.target);
    if (fail && s.failures++ == 0) {
        s.failedAt[0] = caller;
        s.failedDepth = static_cast<USHORT>(1 + RtlCaptureStackBackTrace(2, 11, s.failedAt + 1, nullptr));
    }
    return fail;
}

inline void Track(void* block, size_t size) {
    State& s = Shared();
    if (block) s.live[block] = State::Block{size, ++s.serial};
}

inline void Untrack(void* block) {
    if (block) Shared().live.erase(block);
}

inline void* __cdecl Malloc(size_t size) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    void* block = Shared().real.malloc(size);
    Track(block, size);
    return block;
}

inline void* __cdecl Calloc(size_t count, size_t size) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    void* block = Shared().real.calloc(count, size);
    Track(block, count * size);
    return block;
}

inline void* __cdecl Realloc(void* block, size_t size) {
    Guard guard;
    if (block && size == 0) {
        Untrack(block);
        return Shared().real.realloc(block, 0);
    }
    // A failed growth leaves the old block where it was.
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    void* grown = Shared().real.realloc(block, size);
    if (grown) {
        Untrack(block);
        Track(grown, size);
    }
    return grown;
}

inline void __cdecl Free(void* block) {
    Guard guard;
    Untrack(block);
    Shared().real.free(block);
}

inline char* __cdecl Strdup(const char* text) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    char* copy = Shared().real.strdup(text);
    Track(copy, copy ? std::strlen(copy) + 1 : 0);
    return copy;
}

inline wchar_t* __cdecl Wcsdup(const wchar_t* text) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    wchar_t* copy = Shared().real.wcsdup(text);
    Track(copy, copy ? (wcslen(copy) + 1) * sizeof(wchar_t) : 0);
    return copy;
}

inline LPVOID WINAPI HeapAllocHook(HANDLE heap, DWORD flags, SIZE_T size) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    LPVOID block = Shared().real.heapAlloc(heap, flags, size);
    Track(block, size);
    return block;
}

inline LPVOID WINAPI HeapReAllocHook(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    Guard guard;
    if (RequestFails(__builtin_return_address(0))) return nullptr;
    LPVOID grown = Shared().real.heapReAlloc(heap, flags, block, size);
    if (grown) {
        Untrack(block);
        Track(grown, size);
    }
    return grown;
}

inline BOOL WINAPI HeapFreeHook(HANDLE heap, DWORD flags, LPVOID block) {
    Guard guard;
    Untrack(block);
    return Shared().real.heapFree(heap, flags, block);
}

inline HANDLE WINAPI CreateThreadHook(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                      LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                      LPDWORD id) {
    HANDLE thread = Shared().real.createThread(security, stack, start, parameter, flags, id);
    if (thread) {
        HANDLE kept = nullptr;
        DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &kept, SYNCHRONIZE, FALSE, 0);
        Guard guard;
        if (kept) Shared().threads.push_back(kept);
    }
    return thread;
}

// The shell's notice of changed associations (DllInstall) costs some 12 ms
// under Wine and has nothing to do with memory; the registration tests see it
// made for real, here it is left out.
inline void WINAPI ChangeNotifyHook(LONG, UINT, LPCVOID, LPCVOID) {}

struct Hook {
    const char* dll;
    const char* name;
    void* replacement;
    void** original;
};

inline bool SameName(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// Replaces the library's table entries of the hooked functions; answers how
// many were replaced.
inline int PatchImports(HMODULE module, const std::vector<Hook>& hooks) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return 0;
    int patched = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        const char* dll = reinterpret_cast<const char*>(base + import->Name);
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Hook& hook : hooks) {
                if (!SameName(dll, hook.dll) || std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) != 0)
                    continue;
                void** slot = reinterpret_cast<void**>(&slots->u1.Function);
                DWORD old = 0;
                VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
                *hook.original = *slot;
                *slot = hook.replacement;
                VirtualProtect(slot, sizeof(void*), old, &old);
                ++patched;
            }
        }
    }
    return patched;
}

}  // namespace seam

// The seam over one loaded library; one per process.
class HeapSeam {
public:
    // Patches `module` (once: the libraries stay loaded); answers false when it
    // imports none of the heap functions.
    static bool Attach(HMODULE module) {
        if (seam::Shared().module == module) return true;
        seam::Originals& real = seam::Shared().real;
        const std::vector<seam::Hook> hooks = {
            {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&seam::Malloc), reinterpret_cast<void**>(&real.malloc)},
            {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&seam::Calloc), reinterpret_cast<void**>(&real.calloc)},
            {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&seam::Realloc), reinterpret_cast<void**>(&real.realloc)},
            {"msvcrt.dll", "free", reinterpret_cast<void*>(&seam::Free), reinterpret_cast<void**>(&real.free)},
            {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(&seam::Strdup), reinterpret_cast<void**>(&real.strdup)},
            {"msvcrt.dll", "_wcsdup", reinterpret_cast<void*>(&seam::Wcsdup), reinterpret_cast<void**>(&real.wcsdup)},
            {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&seam::HeapAllocHook),
             reinterpret_cast<void**>(&real.heapAlloc)},
            {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(&seam::HeapReAllocHook),
             reinterpret_cast<void**>(&real.heapReAlloc)},
            {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&seam::HeapFreeHook),
             reinterpret_cast<void**>(&real.heapFree)},
            {"kernel32.dll", "CreateThread", reinterpret_cast<void*>(&seam::CreateThreadHook),
             reinterpret_cast<void**>(&real.createThread)},
            {"shell32.dll", "SHChangeNotify", reinterpret_cast<void*>(&seam::ChangeNotifyHook),
             reinterpret_cast<void**>(&real.changeNotify)},
        };
        seam::Shared().module = module;
        return seam::PatchImports(module, hooks) > 0 && real.malloc && real.free;
    }

    // From now on the `k`-th request (counted from 1) fails, and with Lasting
    // every later one too.
    static void Arm(FailMode mode, uint64_t k) {
        seam::Guard guard;
        seam::State& s = seam::Shared();
        s.mode = mode;
        s.target = k;
        s.requests = 0;
        s.failures = 0;
        s.failedDepth = 0;
    }
    static void Disarm() {
        seam::Guard guard;
        seam::Shared().mode = FailMode::None;
    }
    // Requests since the last Arm, and how many of them failed.
    static uint64_t Requests() {
        seam::Guard guard;
        return seam::Shared().requests;
    }
    static uint64_t Failures() {
        seam::Guard guard;
        return seam::Shared().failures;
    }
    // The library's return addresses at the first failed request since Arm,
    // as offsets into its image ("+0x1a2b"), innermost first: where the
    // request was made (resolve them with addr2line or nm).
    static std::string FailedAt() {
        seam::Guard guard;
        const seam::State& s = seam::Shared();
        auto* base = reinterpret_cast<uint8_t*>(s.module);
        std::string text;
        for (USHORT i = 0; i < s.failedDepth; ++i) {
            auto* address = static_cast<uint8_t*>(s.failedAt[i]);
            if (i > 0 && s.failedAt[i] == s.failedAt[i - 1]) continue;
            MEMORY_BASIC_INFORMATION info{};
            if (!VirtualQuery(address, &info, sizeof info) || info.AllocationBase != base) continue;
            char offset[24];
            wsprintfA(offset, " +0x%lx", static_cast<unsigned long>(address - base));
            text += offset;
        }
        return text;
    }
    // Blocks the library holds that it took through the seam.
    static size_t LiveBlocks() {
        seam::Guard guard;
        return seam::Shared().live.size();
    }
    // The number of the latest block handed out, and the sizes of the blocks
    // handed out after a given one that are still held.
    static uint64_t LatestBlock() {
        seam::Guard guard;
        return seam::Shared().serial;
    }
    static std::vector<size_t> HeldSince(uint64_t block) {
        seam::Guard guard;
        std::vector<size_t> sizes;
        for (const auto& entry : seam::Shared().live) {
            if (entry.second.serial > block) sizes.push_back(entry.second.size);
        }
        return sizes;
    }
    // Whether a thread that the library started since the last JoinThreads is
    // still running.
    static bool ThreadRunning() {
        seam::Guard guard;
        for (HANDLE thread : seam::Shared().threads) {
            if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return true;
        }
        return false;
    }
    // Waits for every thread the library started since the last call, at most
    // `waitMs` each; false when one is still running.
    static bool JoinThreads(DWORD waitMs) {
        std::vector<HANDLE> threads;
        {
            seam::Guard guard;
            threads.swap(seam::Shared().threads);
        }
        bool ended = true;
        for (HANDLE thread : threads) {
            ended = WaitForSingleObject(thread, waitMs) == WAIT_OBJECT_0 && ended;
            CloseHandle(thread);
        }
        return ended;
    }
};

}  // namespace oom
