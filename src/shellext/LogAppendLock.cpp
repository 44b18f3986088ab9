#include "shellext/LogAppendLock.h"

#include <string>

#include "core/Scoped.h"
#include "shellext/Log.h"

namespace {

constexpr DWORD kAppendWaitMs = 2000;

// One mutex per log file name, shared by the processes of the session;
// opened once per process and kept until unload.
HANDLE AppendMutex() {
    static const ScopedHandle mutex(
        CreateMutexW(nullptr, FALSE, (std::wstring(L"Local\\Marovek Orvandel ") + LogFileName).c_str()));
    return mutex.get();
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
