// Holds a critical section for the rest of a scope.
#pragma once

#include "core/StdAfx.h"

class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION* section) : section(section), locked(true) {
        EnterCriticalSection(section);
    }
    ~ScopedLock() {
        if (locked) {
            locked = false;
            LeaveCriticalSection(section);
        }
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CRITICAL_SECTION* section;  // not owned
    bool locked;
};
