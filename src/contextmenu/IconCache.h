// Faded base icons and drawn progress rings, shared by every placeholder icon
// object of the library and emptied whenever one of them is destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "contextmenu/GdiOwners.h"

// Guards IconCache. Taken before LogLock, never after it.
extern CRITICAL_SECTION IconCacheLock;
// Key to bitmap; the cache owns every bitmap stored in it. Keys compare by
// their UTF-16 code units, case-sensitively.
extern std::map<std::wstring, Gdiplus::Bitmap*> IconCache;

// The name's text from its last '.' on (folder components are searched too),
// "." when it has none, then "L" for large or "S" for small:
// "C:\Data\report.docx" -> ".docxL".
std::wstring MakeBaseIconKey(const std::wstring& name, bool large);
// The percent in decimal, then "L" or "S": "40L", "0S"; every negative
// percent, which draws the same empty ring, gives the one key "-1L" or "-1S".
// So the cache holds at most one base per extension and size class, and 102
// rings per size class.
std::wstring MakeProgressRingKey(int32_t percent, bool large);

// The functions below need IconCacheLock held.
// The stored bitmap, still the cache's, or null.
Gdiplus::Bitmap* GetCachedBitmap(const std::wstring& key);
// Stores the bitmap under the key, deleting what was stored there before, and
// answers it (now the cache's). A null bitmap is not stored.
Gdiplus::Bitmap* PutCachedBitmap(const std::wstring& key, BitmapPtr bitmap);
// Deletes every stored bitmap, in key order, and empties the map. GDI+ must
// still be running.
void EmptyIconCache();
