// The boundary of every export and COM method: no C++ exception may reach
// the host's frames (on x86 it could not even unwind through them).
#pragma once

#include <new>

#include "core/StdAfx.h"

template <class Body>
HRESULT GuardedCall(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
