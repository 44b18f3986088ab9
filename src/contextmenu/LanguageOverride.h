// The override file beside the host executable: pairs of an English line and
// its translation, applied over the loaded language, and its report.
#pragma once

#include <string>

#include "core/StdAfx.h"
#include "shellext/Module.h"

// The host executable's whole path, or empty: when it cannot be read, and for
// a path of MAX_PATH characters or more, whose override file and report names
// no short-path call (WriteFileAtomic's among them) takes whole.
std::wstring ReadHostExecutablePath();

// Test seam: replaces the GetModuleFileNameW that ReadHostExecutablePath
// calls (null restores the real one).
void OverrideModuleFileName(ModuleFileNameFn function);

// Applies the override file at `path`. When the file exists, writes the
// report beside the host executable (its path followed by ".log") if there
// is something to list: English lines that match no built-in text, and
// built-in texts that no loading has replaced. False when memory ran out (the
// table may then hold a part of the file).
bool LoadOverrideFile(const wchar_t* path);
