// Reading the language files of the language archive into the string table.
#pragma once

#include <string>

class ZipArchive;

// A whole entry as a new NUL-terminated UTF-16 text (calloc; the caller
// frees), a leading byte-order mark skipped; null when it cannot be read, with
// `outOfMemory` (when given) telling whether memory ran out for it.
wchar_t* ReadArchiveText(ZipArchive& archive, const std::wstring& name, bool* outOfMemory = nullptr);

// Line k of `file` translates line k of "english.txt": every entry whose
// built-in text is that English line gets the translation, with the product
// names substituted. Lines beyond the shorter file are not used; when either
// file cannot be read nothing changes. False when memory ran out (the table
// may then hold a part of the translation).
bool ApplyLanguageFile(ZipArchive& archive, const std::wstring& file);
