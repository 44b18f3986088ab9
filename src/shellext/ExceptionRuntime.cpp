// Linked into the two libraries only (with -Wl,--wrap=malloc), never into test
// programs: the priming below needs the wrapper.
//
// When memory runs out, std::bad_alloc still has to be thrown, and the runtime
// takes the exception object from its emergency pool once malloc fails. The
// pool's lock is a winpthreads mutex that gets its own heap block only on its
// first use, so a first use while memory is exhausted cannot lock it; the lock
// failure is thrown as another exception, which goes to the pool again, and
// the thread ends in a stack overflow. The pool is only used when malloc
// fails, so the library lets one malloc fail on purpose while memory is still
// there: the pool then hands out a block, and its lock is set up for good.
#include "shellext/ExceptionRuntime.h"

#include <cstddef>
#include <cxxabi.h>
#include <exception>

#include "core/StdAfx.h"

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size);

namespace {

// Written only while the library loads, before any other thread can run its
// code.
bool loading = true;
bool failNextAllocation = false;
bool allocationFailedAtLoad = false;

void ThrowAndCatchOnce() noexcept {
    try {
        throw 0;
    } catch (int) {
        // One exception at load sets up what every later one uses: the
        // exception globals of the runtime's emulated thread-local storage
        // (its key, its lock and this thread's block) and, on x86, the sorted
        // unwind tables.
    }
}

void PrimeEmergencyPool() noexcept {
    // Without memory at load the pool may have no arena at all; a pool
    // allocation would then stop the process, so it is left unprimed.
    if (allocationFailedAtLoad) return;
    failNextAllocation = true;
    void* object = abi::__cxa_allocate_exception(sizeof(void*));
    failNextAllocation = false;
    abi::__cxa_free_exception(object);
}

}  // namespace

namespace {

void* MallocWhileLoading(size_t size) {
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    void* block = __real_malloc(size);
    if (!block) allocationFailedAtLoad = true;
    return block;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
    // After the load the wrapper only passes the call on.
    if (loading) return MallocWhileLoading(size);
    return __real_malloc(size);
}

void PrepareExceptionRuntime() noexcept {
    ThrowAndCatchOnce();
    PrimeEmergencyPool();
    loading = false;
}
