/*
 * Defines the language list, which starts without any entries.
 */
#include "util/LanguageList.h"

std::vector<LanguageEntry> LanguageList;
