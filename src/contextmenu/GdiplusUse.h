// GDI+ stays started exactly while at least one shell object of Corvalis
// (a context menu or a placeholder icon) holds a use.
#pragma once

#include <cstdint>

#include "core/StdAfx.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

// Live shell objects that hold a use; 0 at load.
extern uint32_t GdiplusUserCount;
// The token of the current start, valid while GdiplusUserCount is above 0
// (0 while a failed start left GDI+ stopped).
extern ULONG_PTR GdiplusToken;

// Take one use: the rise from 0 starts GDI+. Never call under the loader lock.
void AcquireGdiplus();
// Give one use back: the fall to 0 shuts GDI+ down. Never call under the loader lock.
void ReleaseGdiplus();

// Test seam: the start-up and shutdown that AcquireGdiplus and ReleaseGdiplus
// call (nulls restore GDI+'s own). Set it while no use is held.
typedef Gdiplus::Status(WINAPI* GdiplusStartupFn)(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                                  Gdiplus::GdiplusStartupOutput* output);
typedef VOID(WINAPI* GdiplusShutdownFn)(ULONG_PTR token);
void OverrideGdiplusStartup(GdiplusStartupFn startup, GdiplusShutdownFn shutdown);
