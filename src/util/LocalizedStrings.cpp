/*
 * Defines the text table, whose entries start as empty strings.
 */
#include "util/LocalizedStrings.h"

std::wstring LocalizedStrings[LocalizedStringCount];
