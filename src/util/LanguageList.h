// The languages of the language archive. Both libraries carry the list;
// only Corvalis fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LanguageEntry {
    char name[32];      // UTF-8, NUL-terminated, at most 31 bytes
    uint32_t code;      // the code's characters packed little-endian; 0 for English
    std::wstring file;  // the archive entry; empty for English
};

// Empty at load; rebuilt from the archive, sorted by language name.
extern std::vector<LanguageEntry> LanguageList;
