#include "shellext/LogAppendLock.h"

#include "core/RunOnce.h"
#include "core/Scoped.h"
#include "shellext/Log.h"

namespace {

constexpr DWORD kAppendWaitMs = 2000;

INIT_ONCE appendMutexOpened = INIT_ONCE_STATIC_INIT;
ScopedHandle appendMutex;

// One mutex per log file name, shared by the processes of the session;
// opened once per process and kept until unload. Its name is made without
// the heap, on the path of every log line.
HANDLE AppendMutex() {
    const bool opened = RunOnce(appendMutexOpened, [] {
        wchar_t name[MAX_PATH] = L"Local\\Marovek Orvandel ";
        if (lstrlenW(name) + lstrlenW(LogFileName) >= MAX_PATH) return false;
        lstrcatW(name, LogFileName);
        appendMutex.reset(CreateMutexW(nullptr, FALSE, name));
        return appendMutex.valid();
    });
    return opened ? appendMutex.get() : nullptr;
}

}  // namespace

ScopedAppendLock::ScopedAppendLock() : mutex_(AppendMutex()), owned_(false) {
    if (!mutex_) return;
    DWORD wait = WaitForSingleObject(mutex_, kAppendWaitMs);
    // An abandoned mutex is owned all the same.
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

ScopedAppendLock::~ScopedAppendLock() {
    if (owned_) ReleaseMutex(mutex_);
}
