// Names of the three overlay handlers and their keys under Explorer's list
// of icon overlay identifiers, built at load. Each name begins with " !" and
// is used exactly as built.
#pragma once

#include <string>

extern const std::wstring ProductVersionText;  // "Marovek Orvandel 2.7.2"
extern const std::wstring RWOverlayName;       // " !Marovek Orvandel 2.7.2RW"
extern const std::wstring RWOverlayKey;
extern const std::wstring ROOverlayName;
extern const std::wstring ROOverlayKey;
extern const std::wstring DoneOverlayName;
extern const std::wstring DoneOverlayKey;
extern const std::wstring ClassesKeyPrefix;  // "Software\Classes\"
