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

// Gives a global critical section its lifetime: initialised when the library
// loads, deleted when it unloads. Declare one right after the section.
class CriticalSectionLifetime {
public:
    explicit CriticalSectionLifetime(CRITICAL_SECTION* section) : section(section) {
        InitializeCriticalSection(section);
    }
    ~CriticalSectionLifetime() { DeleteCriticalSection(section); }
    CriticalSectionLifetime(const CriticalSectionLifetime&) = delete;
    CriticalSectionLifetime& operator=(const CriticalSectionLifetime&) = delete;

private:
    CRITICAL_SECTION* section;  // not owned
};
