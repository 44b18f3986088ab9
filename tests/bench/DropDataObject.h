// A data object that holds a list of dropped files, as the shell hands a
// selection to a context-menu handler: every GetData answers a new copy.
#pragma once

#include <string>
#include <vector>

#include "core/ComPtr.h"
#include "core/StdAfx.h"

#include <objidl.h>

namespace bench {

ComPtr<IDataObject> MakeDropDataObject(const std::vector<std::wstring>& names);

}  // namespace bench
