// A data object that holds a list of dropped files, as the shell hands a
// selection to a context-menu handler: every GetData answers a new copy. And
// the platform calls that read the selection out of it.
#pragma once

#include <string>
#include <vector>

#include "core/ComPtr.h"
#include "core/StdAfx.h"

#include <objidl.h>

namespace bench {

ComPtr<IDataObject> MakeDropDataObject(const std::vector<std::wstring>& names);

// The platform calls of taking the selection out of a data object as the
// context menu does: GetData, then the size of the block, its lock and its
// unlock. The medium is the caller's to release.
void ReplayTakeDropList(IDataObject* data, STGMEDIUM& medium);

}  // namespace bench
