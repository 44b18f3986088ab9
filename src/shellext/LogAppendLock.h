// Serialises the line writes of every process that appends to this library's
// log. A local NTFS file places each write at its end atomically by itself,
// but not every file system or redirector under a roaming folder does, and two
// processes would then overwrite each other's lines.
#pragma once

#include "core/StdAfx.h"

class ScopedAppendLock {
public:
    // Waits a short while at most: a stuck peer must not hang the host, and
    // the write then goes out without the lock.
    ScopedAppendLock();
    ~ScopedAppendLock();
    ScopedAppendLock(const ScopedAppendLock&) = delete;
    ScopedAppendLock& operator=(const ScopedAppendLock&) = delete;

private:
    HANDLE mutex_;  // not owned
    bool owned_;
};
