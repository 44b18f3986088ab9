// One-time work of a process on the platform's once object. A static
// INIT_ONCE needs no heap (the runtime's once objects and guarded statics take
// a heap block on first use, and crash when they cannot have one), callers
// that arrive while the work runs wait for it, and work that fails is tried
// again by the next caller.
#pragma once

#include "core/StdAfx.h"

namespace once_detail {

template <class Work>
BOOL CALLBACK RunWork(PINIT_ONCE, PVOID parameter, PVOID*) {
    // Nothing may unwind through the platform's frames.
    try {
        return (*static_cast<Work*>(parameter))() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace once_detail

// Runs `work` (a callable answering bool) unless a call of it has already
// succeeded with this `once`; answers whether it has. Work that throws (only
// the standard library does: exhausted memory) counts as failed; failed work
// must leave nothing behind.
template <class Work>
bool RunOnce(INIT_ONCE& once, Work work) noexcept {
    return InitOnceExecuteOnce(&once, once_detail::RunWork<Work>, &work, nullptr) != FALSE;
}
