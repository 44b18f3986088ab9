// The user-interface texts of Corvalis: built-in English, then the user's
// preferred UI language from the language archive among the library's
// resources, then an override file beside the host executable.
#pragma once

#include "util/LanguageList.h"

// The one-time set-up, run by the first context menu of a process.
void SetUpLocalization();
