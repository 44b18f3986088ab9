// The built-in English texts of Corvalis, one per string id, and their widened
// form. The block is generated at build time from the string table, together
// with the english.txt of the language archive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/LocalizedStrings.h"

// The 309 texts in id order as 7-bit ASCII, each followed by a NUL, then zero
// bytes up to the end of the block. Inside a text 0x01 stands for a NUL.
extern const size_t BuiltinEnglishTextSize;
extern const char BuiltinEnglishText[];

// Filled by WidenBuiltinStrings: the block widened byte by byte (as many
// characters as the block has bytes), the start of each text in it, and each
// text's length before its terminating NUL, embedded NULs counted.
extern wchar_t BuiltinWideText[];
extern const wchar_t* BuiltinStrings[LocalizedStringCount];
extern uint16_t BuiltinStringLengths[LocalizedStringCount];

// Builds the three arrays above from the block; the first step of the one-time
// localization set-up.
void WidenBuiltinStrings();
