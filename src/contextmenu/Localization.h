// The user-interface texts of Corvalis: built-in English, then the user's
// preferred UI language from the language archive among the library's
// resources, then an override file beside the host executable.
#pragma once

#include <cstdint>
#include <string>

#include "util/LanguageList.h"

// The one-time set-up, run by the first context menu of a process. False when
// memory ran out; only the standard library throws here (exhausted memory too).
// Either way the table may hold a part of the texts: ClearLocalization undoes it.
bool SetUpLocalization();
// Back to the state at load: an empty table and an empty language list, with
// their memory given back. Allocates nothing.
void ClearLocalization() noexcept;

// Every entry of LocalizedStrings := its built-in English text (up to its
// first NUL) with the product names substituted. Needs WidenBuiltinStrings.
void ResetLocalizedStrings();
// Replaces every "%APPNAME%" by the full product name, then every
// "%APPSHORTNAME%" by the short one.
void SubstituteAppNames(std::wstring& text);

// Asks for the user's first preferred UI language.
constexpr uint32_t kUserLanguage = 0xFFFFFFFF;
// Applies the language of `languageCode` (packed as LanguageEntry::code; a
// code with its high bit set stands for the user's language) from the archive
// among ModuleInstance's resources, English when there is none, then the
// override file beside the host executable. False when memory ran out.
bool LoadLanguage(uint32_t languageCode);
