// Reading the language files of the language archive into the string table.
#pragma once

#include <string>

class ZipArchive;

// A whole entry as a new NUL-terminated UTF-16 text (calloc; the caller
// frees), a leading byte-order mark skipped; null when it cannot be read.
wchar_t* ReadArchiveText(ZipArchive& archive, const std::wstring& name);

// Line k of `file` translates line k of "english.txt": every entry whose
// built-in text is that English line gets the translation, with the product
// names substituted. Lines beyond the shorter file are not used; when either
// file cannot be read nothing changes.
void ApplyLanguageFile(ZipArchive& archive, const std::wstring& file);
