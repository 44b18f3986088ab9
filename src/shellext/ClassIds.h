// Class identifiers of the five shell classes and the extension version that
// is part of each of them.
#pragma once

#include <cstdint>
#include <string>

#include "core/StdAfx.h"

struct ExtensionVersionNumbers {
    int major, minor, patch;
};
constexpr ExtensionVersionNumbers ExtensionVersion{2, 7, 2};

// Indices into the identifier template: 0/5 context menu, 1/6 placeholder
// icon (5 and 6 are registered), 2 read-write, 3 read-only, 4 done overlay.
constexpr int kClassIdCount = 7;

// "2.7.2"
std::wstring FormatExtensionVersion();
// "{3D71C2ii-B71E-0002-0702-B04F19D6E853}" for index ii.
std::wstring FormatClassId(uint8_t index);
// The binary form of the same identifier.
CLSID ClassIdGuid(uint8_t index);
bool IsClassId(REFCLSID clsid, uint8_t index);

// The texts of indices 0 to 6, built at load.
extern const std::wstring ClassIdStrings[kClassIdCount];
