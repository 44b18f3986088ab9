// The report on the override file: what it could not place and what is still
// English, for translators.
#pragma once

#include <cstdint>

#include "util/ByteBuffer.h"

// Headers of the report's two lists.
extern const char* const kUnknownStringsHeader;
extern const char* const kNotFoundStringsHeader;

// The report's UTF-8 text and the header written last into it.
struct LanguageReport {
    ScopedByteBuffer bytes;
    const char* lastHeader = nullptr;
};

// Appends one line of `length` characters (embedded NULs counted) to the list
// under `header`, opening that list first when it is not the current one. The
// line is written in the language text format, so that the override reader
// reads the same text back: NUL as "||", CR as "\r", LF as "\n", every other
// character in UTF-8 (a surrogate pair as one character, a lone surrogate as
// U+FFFD), and a '*' behind a trailing tab or blank or an empty line.
void AppendReportLine(LanguageReport& report, const char* header, const wchar_t* text, int32_t length);
