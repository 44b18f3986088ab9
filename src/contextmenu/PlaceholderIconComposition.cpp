#include "contextmenu/PlaceholderIcon.h"

#include <shlwapi.h>

#include <cstring>
#include <utility>

#include "contextmenu/IconCache.h"
#include "contextmenu/IconConversion.h"
#include "contextmenu/PlaceholderStatus.h"
#include "shellext/SyncFolder.h"
#include "util/ScopedLock.h"

namespace {

// The type a folder placeholder stands for: the shell gives it the folder icon.
constexpr wchar_t kFolderSuffix[] = L".qmx2fldr";

// The faded icon of the name's type from the cache, or fetched, faded and cached.
Gdiplus::Bitmap* FadedBaseIcon(const std::wstring& name, bool large, bool folder) {
    const std::wstring key = MakeBaseIconKey(name, large);
    if (Gdiplus::Bitmap* cached = GetCachedBitmap(key)) return cached;
    BitmapPtr base(GetShellIconBitmap(name, large, folder));
    if (!base) return nullptr;
    FadeBitmap(base.get());
    return PutCachedBitmap(key, std::move(base));
}

// The ring for the percent from the cache, or drawn on a transparent bitmap of
// the copy's size and format and cached; null when none can be allocated.
Gdiplus::Bitmap* ProgressRing(int32_t percent, bool large, Gdiplus::Bitmap* copy) {
    const std::wstring key = MakeProgressRingKey(percent, large);
    if (Gdiplus::Bitmap* cached = GetCachedBitmap(key)) return cached;
    BitmapPtr ring = NewBitmap(INT(copy->GetWidth()), INT(copy->GetHeight()), copy->GetPixelFormat());
    if (!ring) return nullptr;
    DrawProgressRing(ring.get(), percent);
    return PutCachedBitmap(key, std::move(ring));
}

// A copy of all of the bitmap in its own pixel format, made through the
// null-safe NewBitmap (the class layer's Clone constructs into whatever its
// allocation gives, null included).
BitmapPtr CopyBitmap(Gdiplus::Bitmap* bitmap) {
    const Gdiplus::PixelFormat format = bitmap->GetPixelFormat();
    BitmapPtr copy = NewBitmap(INT(bitmap->GetWidth()), INT(bitmap->GetHeight()), format);
    if (!copy) return nullptr;
    const ScopedBitmapLock source(bitmap, Gdiplus::ImageLockModeRead, format);
    const ScopedBitmapLock target(copy.get(), Gdiplus::ImageLockModeWrite, format);
    if (!source.locked() || !target.locked()) return nullptr;
    const Gdiplus::BitmapData& from = source.data();
    const Gdiplus::BitmapData& to = target.data();
    const size_t rowBytes = (size_t(from.Width) * Gdiplus::GetPixelFormatSize(format) + 7) / 8;
    for (UINT y = 0; y < from.Height; ++y) {
        std::memcpy(static_cast<uint8_t*>(to.Scan0) + ptrdiff_t(y) * to.Stride,
                    static_cast<const uint8_t*>(from.Scan0) + ptrdiff_t(y) * from.Stride, rowBytes);
    }
    return copy;
}

}  // namespace

HICON ComposePlaceholderIcon(const std::wstring& path, bool large) {
    // Read before the lock: the streams may be slow to open.
    const PlaceholderStatus status = ReadPlaceholderStatus(path);
    std::wstring name = path.substr(0, path.size() - std::wcslen(PathFindExtensionW(path.c_str())));
    if (status.isFolder) name += kFolderSuffix;

    // Held to the answer: a destructor on another thread empties the cache
    // under it, and the base and the ring are the cache's.
    const ScopedLock lock(&IconCacheLock);
    Gdiplus::Bitmap* base = FadedBaseIcon(name, large, status.isFolder);
    if (!base) return nullptr;

    // Outside every synchronised folder the record keeps its defaults; an
    // empty root would send the reader to ".tervane" in the host's current folder.
    SyncFolderRecord record;
    const std::wstring root = FindSyncRoot(name);
    if (!root.empty()) ReadSyncFolderRecord(root, record);

    int32_t percent = status.percent;
    if (percent == -1) {
        // Selective folders show placeholders that are not downloading without a ring.
        if (record.mode) return BitmapToIcon(base);
        percent = 0;
    }

    const BitmapPtr copy = CopyBitmap(base);
    if (!copy) return nullptr;
    if (Gdiplus::Bitmap* ring = ProgressRing(percent, large, copy.get())) {
        // A ring drawn for another size is scaled onto this one.
        Gdiplus::Graphics graphics(copy.get());
        graphics.DrawImage(ring, Gdiplus::Rect(0, 0, INT(copy->GetWidth()), INT(copy->GetHeight())));
    }
    return BitmapToIcon(copy.get());
}
