#include "contextmenu/GdiplusUse.h"

#include "util/ScopedLock.h"

uint32_t GdiplusUserCount = 0;
ULONG_PTR GdiplusToken = 0;

namespace {

// Several shell threads create and destroy objects at once: the count and the
// start or shutdown that goes with it change together under this lock.
CRITICAL_SECTION GdiplusLock;

// Lives from the library's load to its unload. GDI+ itself is never touched
// here: starting or stopping it under the loader lock can deadlock.
const CriticalSectionLifetime gdiplusLockLifetime(&GdiplusLock);

// Only a start that GDI+ accepted issued a token worth shutting down.
bool GdiplusStarted = false;
GdiplusStartupFn Startup = Gdiplus::GdiplusStartup;
GdiplusShutdownFn Shutdown = Gdiplus::GdiplusShutdown;

}  // namespace

void AcquireGdiplus() {
    ScopedLock lock(&GdiplusLock);
    if (GdiplusUserCount == 0) {
        // Version 1, no debug callback, GDI+'s background thread and codecs kept.
        const Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        // A failed start is not shut down; the next rise from 0 tries again.
        GdiplusStarted = Startup(&token, &input, nullptr) == Gdiplus::Ok;
        GdiplusToken = GdiplusStarted ? token : 0;
    }
    ++GdiplusUserCount;
}

void ReleaseGdiplus() {
    ScopedLock lock(&GdiplusLock);
    // A release without a use would wrap the count and keep GDI+ up for good.
    if (GdiplusUserCount == 0) return;
    if (--GdiplusUserCount > 0 || !GdiplusStarted) return;
    Shutdown(GdiplusToken);
    GdiplusStarted = false;
    GdiplusToken = 0;
}

void OverrideGdiplusStartup(GdiplusStartupFn startup, GdiplusShutdownFn shutdown) {
    ScopedLock lock(&GdiplusLock);
    Startup = startup ? startup : Gdiplus::GdiplusStartup;
    Shutdown = shutdown ? shutdown : Gdiplus::GdiplusShutdown;
}
