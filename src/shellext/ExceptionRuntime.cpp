// Linked into the two libraries only (with -Wl,--wrap=malloc), never into test
// programs: the priming below needs the wrapper.
//
// When memory runs out, std::bad_alloc still has to be thrown, and the static
// runtime sets up three things on first use, each with a heap block it cannot
// do without: the exception globals (emulated thread-local storage: a
// winpthreads once object, key and lock), the x86 unwinder's register table
// (a winpthreads once object) and the lock of the emergency pool that exception
// objects come from once malloc fails (a winpthreads mutex). A first use while
// memory is exhausted writes through a null pointer (the once objects) or,
// for the pool, fails to lock, throws that as another exception, which goes to
// the pool again, and ends in a stack overflow. All three are used here, at
// load, while memory is there. The pool is only used when malloc fails, so
// one malloc is let fail on purpose: the pool then hands out a block, and its
// lock is set up for good.
#include "shellext/ExceptionRuntime.h"

#include <cstddef>
#include <cxxabi.h>
#include <unwind.h>

#include "core/StdAfx.h"
#include "shellext/ComBoundary.h"

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size);

namespace {

// Written only while the library loads, before any other thread can run its
// code.
bool loading = true;
bool failNextAllocation = false;
bool allocationFailedAtLoad = false;

_Unwind_Reason_Code StopAtFirstFrame(_Unwind_Context*, void*) { return _URC_END_OF_STACK; }

// The DWARF unwinder of x86 sets up its table of register sizes on its first
// run, under a runtime once object that takes a heap block; a walk over this
// one frame is that first run, without an exception.
void StartUnwinder() noexcept { _Unwind_Backtrace(StopAtFirstFrame, nullptr); }

void PrimeEmergencyPool() noexcept {
    // Without memory at load the pool may have no arena at all; a pool
    // allocation would then stop the process, so it is left unprimed.
    if (allocationFailedAtLoad) return;
    failNextAllocation = true;
    void* object = abi::__cxa_allocate_exception(sizeof(void*));
    failNextAllocation = false;
    abi::__cxa_free_exception(object);
}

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
    MakeExceptionGlobals();
    StartUnwinder();
    PrimeEmergencyPool();
    loading = false;
}
