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

// The module's whole file name (up to the platform's 32,767 characters); a
// failure gives an empty text, never a cut name.
std::wstring ReadModuleFileName(HMODULE module);
// The same through `read` in place of GetModuleFileNameW (a test seam).
using ModuleFileNameFn = DWORD(WINAPI*)(HMODULE module, LPWSTR name, DWORD size);
std::wstring ReadModuleFileName(HMODULE module, ModuleFileNameFn read);

// The first-call work of DllGetClassObject: fills ModulePath, creates the
// logger under LogLock and sets ModuleStarted. Runs once per process; a thread
// that arrives while it runs waits until it is complete. False when memory ran
// out: then nothing of it is left, and the next call does it all again. Never
// throws.
bool StartModule();

// The first steps of every DllGetClassObject: StartModule (before the class
// identifier is looked at, so that any first request starts the module), then
// *ppv cleared. S_OK, E_POINTER, or E_OUTOFMEMORY when the start-up failed.
HRESULT BeginClassRequest(void** ppv);
