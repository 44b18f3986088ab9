#include "contextmenu/IconCache.h"

#include "util/ScopedLock.h"

CRITICAL_SECTION IconCacheLock;
std::map<std::wstring, Gdiplus::Bitmap*> IconCache;

namespace {

// Lives from the library's load to its unload. At unload the map's nodes go
// without their bitmaps: GDI+ may be shut down by then, and the map is empty
// anyway unless an icon object is still alive.
const CriticalSectionLifetime iconCacheLockLifetime(&IconCacheLock);

const wchar_t* SizeClass(bool large) { return large ? L"L" : L"S"; }

// The percent under whose key every negative percent's ring is kept.
constexpr int32_t kEmptyRingPercent = -1;

}  // namespace

std::wstring MakeBaseIconKey(const std::wstring& name, bool large) {
    const size_t dot = name.rfind(L'.');
    std::wstring key = dot == std::wstring::npos ? std::wstring(L".") : name.substr(dot);
    return key + SizeClass(large);
}

std::wstring MakeProgressRingKey(int32_t percent, bool large) {
    // Every negative percent draws the same empty ring: one entry serves them
    // all, or each of some 429 million values would keep a bitmap of its own.
    return std::to_wstring(percent < 0 ? kEmptyRingPercent : percent) + SizeClass(large);
}

Gdiplus::Bitmap* GetCachedBitmap(const std::wstring& key) {
    const auto found = IconCache.find(key);
    return found == IconCache.end() ? nullptr : found->second;
}

Gdiplus::Bitmap* PutCachedBitmap(const std::wstring& key, BitmapPtr bitmap) {
    if (!bitmap) return nullptr;
    Gdiplus::Bitmap*& slot = IconCache[key];
    if (slot != bitmap.get()) delete slot;
    slot = bitmap.release();
    return slot;
}

void EmptyIconCache() {
    for (auto& entry : IconCache) delete entry.second;
    IconCache.clear();
}
