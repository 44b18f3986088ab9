// Which languages the language archive holds and which one the user reads.
#pragma once

#include <cstdint>

#include "util/LanguageList.h"

class ZipArchive;

// The codes of the user's first preferred UI language, packed as
// LanguageEntry::code: language and country ("ptBR") and language alone ("pt").
void GetUserLanguageCodes(uint32_t& fullCode, uint32_t& shortCode);

// LanguageList := English and every entry of the archive whose name holds a
// '!' (language name '!' code ".txt"), sorted by LanguageNameLess.
void BuildLanguageList(const ZipArchive& archive);

// Byte order of the names (unsigned), a prefix before the longer name.
bool LanguageNameLess(const LanguageEntry& a, const LanguageEntry& b);
