// The table of user-interface texts, indexed by string id. Empty at load;
// only Corvalis fills it, once per process, before any reader sees it.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t LocalizedStringCount = 309;

extern std::wstring LocalizedStrings[LocalizedStringCount];
