// GDI+ stays started exactly while at least one shell object of Corvalis
// (a context menu or a placeholder icon) holds a use.
#pragma once

#include <cstdint>

#include "core/StdAfx.h"

// Live shell objects that hold a use; 0 at load.
extern uint32_t GdiplusUserCount;
// The token of the current start, valid while GdiplusUserCount is above 0.
extern ULONG_PTR GdiplusToken;

// Take one use: the rise from 0 starts GDI+. Never call under the loader lock.
void AcquireGdiplus();
// Give one use back: the fall to 0 shuts GDI+ down.
void ReleaseGdiplus();
