// The boundary of every export and COM method: no C++ exception may reach
// the host's frames (on x86 it could not even unwind through them).
#pragma once

#include <exception>
#include <new>

#include "core/StdAfx.h"

template <class Body>
HRESULT GuardedCall(Body body) noexcept {
    // The runtime keeps its exception globals in a block per thread, made on
    // the thread's first use and stopping the process when it cannot be made.
    // Asking for it here makes that first use the entry of a call, while
    // memory is still there, rather than a std::bad_alloc thrown later.
    (void)std::uncaught_exceptions();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
