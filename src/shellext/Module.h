// Module globals of a library and the work its first class request does.
#pragma once

#include <string>

#include "core/StdAfx.h"

// The library's own module handle, kept by DllMain at process attach.
extern HMODULE ModuleInstance;
// The library's full file name; empty until the first class request.
extern std::wstring ModulePath;
// Set by the first class request.
extern bool ModuleStarted;

// GetModuleFileNameW into 260 characters; a longer name is cut to 259, and
// a failure gives an empty text.
std::wstring ReadModuleFileName(HMODULE module);

// The first-call work of DllGetClassObject: sets ModuleStarted, fills
// ModulePath and creates the logger under LogLock. Runs once per process; a
// thread that arrives while it runs waits until it is complete. Never throws.
void StartModule();
