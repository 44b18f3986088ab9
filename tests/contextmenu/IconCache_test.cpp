// The icon cache: its keys, its ownership of the bitmaps, what a composition
// stores in it, and its emptying by any icon object's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contextmenu/PlaceholderIcon.h"
#include "contextmenu/PixelTestSupport.h"
#include "contextmenu/PlaceholderIconTestSupport.h"
#include "contextmenu/ShellFileIcon.h"

namespace {

using namespace icontest;
using namespace pixeltest;
using Keys = std::vector<std::wstring>;

// The key is the text from the last dot of the whole path, with L or S for the size appended. A
// dot in a folder name therefore counts when the file has none: for C:\my.docs\README, large, the
// key is ".docs\README" plus "L". A path without a dot and a name that ends in one share the key
// "." plus the size letter, and case is kept, as .GZL shows.
TEST(IconCacheKeys, BaseKeyRunsFromTheLastDotOfTheWholeName) {
    const struct {
        const wchar_t* name;
        bool large;
        const wchar_t* key;
    } cases[] = {
        {L"C:\\Data\\report.docx", true, L".docxL"},
        {L"C:\\Data\\report.docx", false, L".docxS"},
        {L"C:\\my.docs\\README", true, L".docs\\READMEL"},
        {L"C:\\Data\\README", true, L".L"},
        {L"C:\\Data\\README", false, L".S"},
        {L"C:\\Data\\Photos.qmx2fldr", true, L".qmx2fldrL"},
        {L"C:\\Data\\archive.tar.GZ", true, L".GZL"},
        {L"C:\\Data\\trailing.", false, L".S"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeBaseIconKey(c.name, c.large), c.key) << std::wstring(c.name).size();
    }
}

TEST(IconCacheKeys, RingKeyIsThePercentInDecimalAndOneForEveryNegativePercent) {
    EXPECT_EQ(MakeProgressRingKey(40, true), L"40L");
    EXPECT_EQ(MakeProgressRingKey(0, false), L"0S");
    EXPECT_EQ(MakeProgressRingKey(100, true), L"100L");
    // -2147483646 is 2147483650 read as a signed 32-bit number, the first value
    // EveryNegativePercentSharesOneEmptyRing stores.
    for (int32_t negative : {-1, -6, -2147483646, INT32_MIN}) {
        EXPECT_EQ(MakeProgressRingKey(negative, true), L"-1L") << negative;
        EXPECT_EQ(MakeProgressRingKey(negative, false), L"-1S") << negative;
    }
}

// A bitmap that notes its deletion.
class NotingBitmap : public Gdiplus::Bitmap {
public:
    // Only the pointer to the name and a reference to the list are kept, so both must outlive the
    // bitmap; string literals and the fixture's list do.
    NotingBitmap(const char* name, std::vector<std::string>& deleted)
        : Gdiplus::Bitmap(1, 1, PixelFormat32bppARGB), name_(name), deleted_(deleted) {}
    // Runs through the virtual destructor of the GDI+ class, so a delete through a plain
    // Gdiplus::Bitmap pointer is noted too.
    ~NotingBitmap() override { deleted_.push_back(name_); }

private:
    const char* name_;
    std::vector<std::string>& deleted_;
};

class IconCacheTest : public GdiplusTest {
protected:
    BitmapPtr Noting(const char* name) { return BitmapPtr(new NotingBitmap(name, deleted)); }
    std::vector<std::string> deleted;
};

TEST_F(IconCacheTest, OwnsWhatItStoresAndDeletesItInKeyOrder) {
    // Held to the end of the test, because every call below reads or changes the shared cache.
    const ScopedLock lock(&IconCacheLock);
    EXPECT_EQ(GetCachedBitmap(L".docxL"), nullptr);
    Gdiplus::Bitmap* first = PutCachedBitmap(L".docxL", Noting("first"));
    EXPECT_EQ(GetCachedBitmap(L".docxL"), first);
    // Keys are case-sensitive: another entry.
    PutCachedBitmap(L".DOCXL", Noting("upper"));
    // A second bitmap under the same key replaces the first, which goes.
    Gdiplus::Bitmap* second = PutCachedBitmap(L".docxL", Noting("second"));
    // The replaced bitmap is deleted during the Put itself, not at the next emptying. The pointer
    // in first dangles from here on.
    EXPECT_EQ(deleted, std::vector<std::string>{"first"});
    EXPECT_EQ(GetCachedBitmap(L".docxL"), second);
    EXPECT_EQ(PutCachedBitmap(L"40L", nullptr), nullptr);
    // A null bitmap leaves no entry behind. The look-up returns null for a missing key, so count
    // is what tells an absent entry from an empty one.
    EXPECT_EQ(IconCache.count(L"40L"), 0u);
    // UTF-16 units compare unsigned: U+00E9 after 'z'.
    PutCachedBitmap(L"\u00e9S", Noting("e-acute"));
    // Stored after the e-acute but sorted before it, so the order of deletion below cannot be
    // mistaken for the order of insertion.
    PutCachedBitmap(L"zS", Noting("z"));
    // Put in directly, since PutCachedBitmap stores no null; emptying must pass over such an
    // entry.
    IconCache[L"-1L"] = nullptr;
    EmptyIconCache();
    // "first" went when it was replaced. The rest follow their keys: -1L holds nothing to note,
    // then come .DOCXL, .docxL, zS and the e-acute.
    EXPECT_EQ(deleted, (std::vector<std::string>{"first", "upper", "second", "z", "e-acute"}));
    EXPECT_TRUE(IconCache.empty());
}

class CompositionKeys : public GdiplusTest {
protected:
    void SetUp() override {
        GdiplusTest::SetUp();
        // The key of a name without a dot would reach into the folder's name.
        ASSERT_EQ(dir.Path().find(L'.'), std::wstring::npos);
    }
    // Starts from an empty cache, so the keys returned are those of this one composition.
    Keys ComposedKeys(const std::wstring& path, bool large) {
        {
            // The lock covers the emptying alone; the scope closes before the composition starts.
            const ScopedLock lock(&IconCacheLock);
            EmptyIconCache();
        }
        const ScopedIcon icon(ComposePlaceholderIcon(path, large));
        EXPECT_TRUE(icon);
        return CacheKeys();
    }
    TempDir dir{L"iconkeys"};
};

TEST_F(CompositionKeys, OneBaseAndOneRingPerComposition) {
    ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"\\my.docs").c_str(), nullptr));
    // The placeholder's own .mvka ending takes no part in the key: report.docx.mvka gives .docxL.
    // The 40 in the record gives the ring key, and the empty records below give 0.
    const std::wstring report = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    const std::wstring readmeInDocs = MakePlaceholder(dir.Path() + L"\\my.docs", L"README.mvka", "");
    const std::wstring readme = MakePlaceholder(dir.Path(), L"README.mvka", "");
    // Status 40 and type 2. Photos has no dot, like README, but this type makes the base key
    // .qmx2fldrL instead of .L.
    const std::wstring photos = MakePlaceholder(dir.Path(), L"Photos.mvka", "d10:qmx_statusi40e8:qmx_typei2ee");

    // CacheKeys lists in key order: '.' sorts before the digits, so the base comes ahead of the
    // ring.
    EXPECT_EQ(ComposedKeys(report, true), (Keys{L".docxL", L"40L"}));
    EXPECT_EQ(ComposedKeys(report, false), (Keys{L".docxS", L"40S"}));
    EXPECT_EQ(ComposedKeys(readmeInDocs, true), (Keys{L".docs\\READMEL", L"0L"}));
    EXPECT_EQ(ComposedKeys(readme, true), (Keys{L".L", L"0L"}));
    EXPECT_EQ(ComposedKeys(readme, false), (Keys{L".S", L"0S"}));
    EXPECT_EQ(ComposedKeys(photos, true), (Keys{L".qmx2fldrL", L"40L"}));
}

// Two files with the same extension and percent share both bitmaps. A second Put under either key
// would have replaced the bitmap, so unchanged pointers show that the cached ones were kept.
TEST_F(CompositionKeys, LaterCompositionsUseWhatIsCached) {
    const std::wstring a = MakePlaceholder(dir.Path(), L"a.docx.mvka", StatusRecord(40));
    const std::wstring b = MakePlaceholder(dir.Path(), L"b.docx.mvka", StatusRecord(40));
    const ScopedIcon first(ComposePlaceholderIcon(a, true));
    Gdiplus::Bitmap* base;
    Gdiplus::Bitmap* ring;
    {
        const ScopedLock lock(&IconCacheLock);
        base = GetCachedBitmap(L".docxL");
        ring = GetCachedBitmap(L"40L");
    }
    const ScopedIcon second(ComposePlaceholderIcon(b, true));
    // Declared after both icons, so the lock is released before they are destroyed.
    const ScopedLock lock(&IconCacheLock);
    EXPECT_EQ(GetCachedBitmap(L".docxL"), base);
    EXPECT_EQ(GetCachedBitmap(L"40L"), ring);
    EXPECT_EQ(IconCache.size(), 2u);
    EXPECT_TRUE(IconImage(first.get()).pixels == IconImage(second.get()).pixels);
}

TEST_F(CompositionKeys, OutsideEveryFolderNoRecordIsRead) {
    // A selective record where a reader given no root would find it.
    TempDir current(L"iconcwd");
    MakeSyncRoot(current.Path(), "d4:modei1ee");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
    const std::wstring unknown = MakePlaceholder(dir.Path(), L"report.docx.mvka", "");
    const Keys keys = ComposedKeys(unknown, true);
    // Restored before the check, and before the temporary folder goes: Windows does not remove a
    // folder that is a process's current directory.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(keys, (Keys{L".docxL", L"0L"})) << "an unknown percent outside every folder gets a 0 % ring";
}

// Stored values from 2^31 + 2 on read as negative percents, each its own; they
// all draw the same empty ring, which the cache keeps once per size class.
TEST_F(CompositionKeys, EveryNegativePercentSharesOneEmptyRing) {
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", "");
    auto composeWithValue = [&](uint32_t value) {
        // Writes the record into a named stream of the placeholder, replacing the value of the
        // round before. A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_TRUE(WriteTestFile(path + L":com.marovek.Orvandel",
                                  "d10:qmx_statusi" + std::to_string(value) + "ee"));
        // Each temporary destroys its icon at the end of the statement, so the memory measured
        // below is not that of icons still held.
        ScopedIcon(ComposePlaceholderIcon(path, true));
        ScopedIcon(ComposePlaceholderIcon(path, false));
    };
    // 2^31 + 2, which reads as -2147483646. The last value, 5 * 209 further on, reads as
    // -2147482601, so the whole run stays negative.
    const uint32_t firstNegative = 2147483650u;
    // The first rounds grow the heap a little; after them it stays flat.
    for (uint32_t k = 0; k < 10; ++k) composeWithValue(firstNegative + 5 * k);
    const size_t usage = PagefileUsage();
    for (uint32_t k = 10; k < 210; ++k) composeWithValue(firstNegative + 5 * k);
    // 420 compositions leave four entries; '-' sorts before '.', so here the rings come first.
    EXPECT_EQ(CacheKeys(), (Keys{L"-1L", L"-1S", L".docxL", L".docxS"}));
    // A large ring is 256 KiB: one per value would be 50 MiB.
    EXPECT_LT(PagefileUsage(), usage + (8u << 20));
}

// Icon objects made and used the way the shell does.
ComPtr<IExtractIconW> LoadedIcon(const std::wstring& path) {
    ClassFactory<ShellFileIcon> factory;
    ComPtr<IExtractIconW> icon;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IExtractIconW, icon.put_void()), S_OK);
    ComPtr<IPersistFile> file;
    EXPECT_EQ(icon->QueryInterface(IID_IPersistFile, file.put_void()), S_OK);
    EXPECT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
    return icon;
}

void ExtractBoth(IExtractIconW* icon) {
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    // The sizes share one number, the large in the low word and the small in the high: 48 and 16
    // give 0x100030. Both icons belong to the caller.
    ASSERT_EQ(icon->Extract(L"", 0, &largeIcon, &smallIcon, 48 | (16 << 16)), S_OK);
    EXPECT_TRUE(largeIcon && smallIcon);
    DestroyIcon(largeIcon);
    DestroyIcon(smallIcon);
}

TEST(IconCacheLifetime, AnyObjectsEndEmptiesTheCache) {
    TempDir dir(L"iconlife");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    ComPtr<IExtractIconW> first = LoadedIcon(path);
    ComPtr<IExtractIconW> second = LoadedIcon(path);
    ExtractBoth(first.get());
    EXPECT_EQ(CacheKeys(), (Keys{L".docxL", L".docxS", L"40L", L"40S"}));
    // The second object is still alive, yet the cache empties: it is shared, and does not wait for
    // its last user. GDI+ does, as the count of 1 shows.
    first.reset();
    EXPECT_EQ(CacheKeys(), Keys{});
    EXPECT_EQ(GdiplusUserCount, 1u);
    // The second object fetches and draws again.
    ExtractBoth(second.get());
    EXPECT_EQ(CacheKeys().size(), 4u);
    second.reset();
    EXPECT_EQ(CacheKeys(), Keys{});
    EXPECT_EQ(GdiplusUserCount, 0u);
}

}  // namespace
