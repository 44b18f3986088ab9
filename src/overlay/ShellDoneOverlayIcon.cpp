#include "overlay/OverlayDecisions.h"
#include "overlay/OverlayHandlers.h"
#include "shellext/ComBoundary.h"
#include "shellext/Log.h"

// No closing log line: the first test that fails ends the call.
STDMETHODIMP ShellDoneOverlayIcon::IsMemberOf(LPCWSTR path, DWORD) {
    return GuardedCall([&]() -> HRESULT {
        WriteLog(L"ShellDoneOverlayIcon %s", path);
        return IsDoneOverlayMember(path ? path : L"") ? S_OK : S_FALSE;
    });
}
