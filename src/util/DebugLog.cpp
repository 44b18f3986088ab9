#include "util/utilexternal.h"

// Diagnostic detail has no destination in this build.
void DebugLog(uint32_t category, const wchar_t* format, ...) {}
