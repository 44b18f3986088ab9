/*
 * Composes the handlers' names and registry keys from the product's version text, so a new version
 * changes names and keys together.
 */
#include "overlay/OverlayNames.h"

#include "shellext/ClassIds.h"

namespace {
// Ends in a backslash because the names are appended directly.
const wchar_t kOverlayIdentifiersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\";
}  // namespace

// Built in this order, each from the ones before it.
const std::wstring ProductVersionText =
    std::wstring(L"Marovek Orvandel") + L" " + FormatExtensionVersion();
// The leading space belongs to the key name as well and sorts it early among the identifiers.
const std::wstring RWOverlayName = L" !" + ProductVersionText + L"RW";
const std::wstring RWOverlayKey = kOverlayIdentifiersKey + RWOverlayName;
const std::wstring ROOverlayName = L" !" + ProductVersionText + L"RO";
const std::wstring ROOverlayKey = kOverlayIdentifiersKey + ROOverlayName;
const std::wstring DoneOverlayName = L" !" + ProductVersionText + L"Done";
const std::wstring DoneOverlayKey = kOverlayIdentifiersKey + DoneOverlayName;
const std::wstring ClassesKeyPrefix = L"Software\\Classes\\";
