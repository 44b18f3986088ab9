// The boundary of every export and COM method: no C++ exception may reach
// the host's frames (on x86 it could not even unwind through them).
#pragma once

#include <exception>
#include <new>

#include "core/StdAfx.h"

// The runtime keeps its exception globals in emulated thread-local storage:
// a key and a lock made on the first use in the library, and a block per
// thread made on the thread's first use, none of which survives a failed
// allocation (a null write or abort()). Asking for them while memory is still
// there makes that first use harmless. The count goes to a volatile: the
// standard declares the call pure, and an unused result would drop it.
inline void MakeExceptionGlobals() noexcept {
    volatile int pending = std::uncaught_exceptions();
    (void)pending;
}

template <class Body>
HRESULT GuardedCall(Body body) noexcept {
    // At the entry of a call rather than at a std::bad_alloc thrown later.
    MakeExceptionGlobals();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
