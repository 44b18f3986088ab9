#include "util/utilexternal.h"

namespace {

// Library name, its function names, an empty name; an empty library name ends
// the list.
const char* const kSystemFunctionNames[] = {
    "ntdll.dll", "RtlTimeToSecondsSince1970", "",
    "",
};

SystemFunctions gSystemFunctions;

template <class Fn>
Fn ToFunction(FARPROC address) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

// Stores the address of the index-th function name of the list.
void StoreFunction(size_t index, FARPROC address) {
    switch (index) {
        case 0:
            gSystemFunctions.RtlTimeToSecondsSince1970 = ToFunction<RtlTimeToSecondsSince1970Fn>(address);
            break;
    }
}

std::atomic<NtQueryInformationFileFn> gNtQueryInformationFileOverride{nullptr};
std::atomic<NtQueryInformationFileFn> gNtQueryInformationFile{nullptr};

}  // namespace

SystemFunctions& SystemFunctionTable() { return gSystemFunctions; }

bool LoadSystemFunctions() {
    bool complete = true;
    size_t entry = 0;
    const char* const* name = kSystemFunctionNames;
    while (**name != '\0') {
        // Stays loaded for the life of the process.
        HMODULE library = LoadLibraryA(*name);
        if (!library) return false;
        for (++name; **name != '\0'; ++name) {
            FARPROC address = GetProcAddress(library, *name);
            StoreFunction(entry++, address);
            if (!address) complete = false;
        }
        ++name;
    }
    return complete;
}

NtQueryInformationFileFn GetNtQueryInformationFile() {
    if (NtQueryInformationFileFn override = gNtQueryInformationFileOverride) return override;
    // Looked up on first use and kept. No guarded static: its once object would
    // need the heap, on the path of every log line. Threads that look it up at
    // the same time find the same address.
    NtQueryInformationFileFn real = gNtQueryInformationFile.load(std::memory_order_acquire);
    if (real) return real;
    HMODULE ntdll = GetModuleHandleA("ntdll");
    if (!ntdll) ntdll = LoadLibraryA("ntdll");
    real = ntdll ? ToFunction<NtQueryInformationFileFn>(GetProcAddress(ntdll, "NtQueryInformationFile")) : nullptr;
    gNtQueryInformationFile.store(real, std::memory_order_release);
    return real;
}

void OverrideNtQueryInformationFile(NtQueryInformationFileFn function) {
    gNtQueryInformationFileOverride = function;
}
