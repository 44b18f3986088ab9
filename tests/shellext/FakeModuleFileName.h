// A stand-in for GetModuleFileNameW that gives the name set here, copied as
// the platform copies it: what fits, a NUL only when there is room, the count
// copied as the answer, and error 122 for a name cut.
#pragma once

#include <algorithm>
#include <string>

#include "core/StdAfx.h"

namespace modulenametest {

inline std::wstring FakeName;
// The largest buffer asked with.
inline DWORD LargestBuffer = 0;

inline DWORD WINAPI FakeModuleFileName(HMODULE, LPWSTR name, DWORD size) {
    LargestBuffer = std::max(LargestBuffer, size);
    const DWORD count = static_cast<DWORD>(std::min<size_t>(FakeName.size(), size));
    std::copy(FakeName.begin(), FakeName.begin() + count, name);
    if (count < size) name[count] = L'\0';
    if (count == size) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return count;
}

}  // namespace modulenametest
