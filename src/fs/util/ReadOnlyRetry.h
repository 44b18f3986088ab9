// Retries of operations that a read-only attribute refuses with access denied.
#pragma once

#include "core/StdAfx.h"

// Clears FILE_ATTRIBUTE_READONLY of path when it is set; true when it was set
// and is now cleared.
bool ClearReadOnlyAttribute(const wchar_t* path);

// DeleteFileW; on access denied the read-only attribute is cleared (other bits
// kept) and the delete tried once more. On failure the thread's last error
// holds the reason.
bool DeleteFileClearingReadOnly(const wchar_t* path);
