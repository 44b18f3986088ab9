// The placeholder icon handler as the shell uses it: creation, its two
// interfaces, Load, GetIconLocation and Extract, threads and leaks.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "contextmenu/PlaceholderIconTestSupport.h"
#include "contextmenu/ShellFileIcon.h"

namespace {

using namespace icontest;

// Uses the icon handler as the shell does: a class factory makes the object, Load on its
// IPersistFile side gives it a path, and Extract on its IExtractIconW side hands out a large and a
// small icon that the caller must destroy. Extract refuses until a path with the placeholder
// extension is loaded. Two states are shared by the whole process: GdiplusUserCount, which a live
// object holds up, and the bitmap cache, which is emptied when an object ends. The later tests
// read both to find what was left behind.
constexpr UINT kTwoSizes = 48 | (16 << 16);
// The low word is the large size and the high word the small one, so this is 0x00200020 and the
// value above 0x00100030. Equal halves are what the tests call one size.
constexpr UINT kOneSize = 32 | (32 << 16);
// Neither null nor a real icon, so an output that was never written can be told from one that was
// set to null.
const HICON kUntouched = reinterpret_cast<HICON>(static_cast<INT_PTR>(0x5A5A));

// The factory ends with this call; the object lives on through the reference returned.
ComPtr<IExtractIconW> NewIcon() {
    ClassFactory<ShellFileIcon> factory;
    ComPtr<IExtractIconW> icon;
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IExtractIconW, icon.put_void()), S_OK);
    return icon;
}

// The IPersistFile reference is given up on return, while the path stays with the object for the
// next Extract.
HRESULT Load(IExtractIconW* icon, const std::wstring& path) {
    ComPtr<IPersistFile> file;
    EXPECT_EQ(icon->QueryInterface(IID_IPersistFile, file.put_void()), S_OK);
    return file->Load(path.c_str(), STGM_READ);
}

// The two answers of one Extract, owned.
struct Extracted {
    HRESULT hr = E_FAIL;
    ScopedIcon largeIcon;
    ScopedIcon smallIcon;
};

// Besides returning the icons, checks the rule for the outputs: a pointer is written exactly when
// it was passed and the result is S_OK. An icon may still be null then.
Extracted Extract(IExtractIconW* icon, UINT sizes, bool wantLarge = true, bool wantSmall = true) {
    HICON largeOut = kUntouched;
    HICON smallOut = kUntouched;
    Extracted result;
    // The file name and index are arbitrary, as the icon depends on the path given to Load.
    result.hr = icon->Extract(L"ignored", 7, wantLarge ? &largeOut : nullptr, wantSmall ? &smallOut : nullptr, sizes);
    // The marker must not reach ScopedIcon, which would try to destroy it as an icon.
    if (largeOut != kUntouched) result.largeIcon.reset(largeOut);
    if (smallOut != kUntouched) result.smallIcon.reset(smallOut);
    EXPECT_EQ(largeOut == kUntouched, !wantLarge || result.hr != S_OK);
    EXPECT_EQ(smallOut == kUntouched, !wantSmall || result.hr != S_OK);
    return result;
}

int Width(HICON icon) { return IconImage(icon).width; }

// Release returns the count that is left, so adding one and taking it back reads the count without
// changing it.
LONG RefCount(IUnknown* object) {
    object->AddRef();
    return LONG(object->Release());
}

TEST(ShellFileIconCreation, AggregationAndUnknownInterfacesLeaveNoObject) {
    ClassFactory<ShellFileIcon> factory;
    // Starts as a non-null pointer, so the null seen later must have been written by
    // CreateInstance.
    void* object = &factory;
    // The outer object only has to be non-null for the request to count as aggregation.
    EXPECT_EQ(factory.CreateInstance(reinterpret_cast<IUnknown*>(&factory), IID_IExtractIconW, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = &factory;
    // IPersist is the base of IPersistFile, but the object does not answer to it.
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The object made for the refused interface is gone with its GDI+ use.
    EXPECT_EQ(GdiplusUserCount, 0u);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IExtractIconW, nullptr), E_POINTER);
}

TEST(ShellFileIconCreation, InterfacesAndReferenceCount) {
    ClassFactory<ShellFileIcon> factory;
    // Raw pointers, so that each Release below is made by hand and its count can be checked.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(GdiplusUserCount, 1u);
    EXPECT_EQ(RefCount(unknown), 1);

    void* extract = nullptr;
    void* persist = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IExtractIconW, &extract), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IPersistFile, &persist), S_OK);
    EXPECT_EQ(extract, static_cast<void*>(unknown)) << "IUnknown is the IExtractIconW face";
    // The object has two interface bases, and the second one lies at another address.
    EXPECT_NE(persist, extract);
    void* back = nullptr;
    // COM requires the same IUnknown pointer from whichever interface is asked, as that pointer is
    // the object's identity.
    ASSERT_EQ(static_cast<IPersistFile*>(persist)->QueryInterface(IID_IUnknown, &back), S_OK);
    EXPECT_EQ(back, static_cast<void*>(unknown));
    // One reference from the creation and three from the successful queries.
    EXPECT_EQ(RefCount(unknown), 4);

    for (REFIID refused : {IID_IPersist, IID_IClassFactory, IID_IExtractIconA}) {
        void* none = &factory;
        EXPECT_EQ(unknown->QueryInterface(refused, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // The three interface pointers share one count, so releasing through them in turn goes 3, 2,
    // 1.
    EXPECT_EQ(static_cast<IUnknown*>(back)->Release(), 3u);
    EXPECT_EQ(static_cast<IPersistFile*>(persist)->Release(), 2u);
    EXPECT_EQ(static_cast<IExtractIconW*>(extract)->Release(), 1u);
    // The GDI+ use belongs to the object and not to its references: it stays at one until the last
    // Release.
    EXPECT_EQ(GdiplusUserCount, 1u);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(GdiplusUserCount, 0u);
}

TEST(ShellFileIconMethods, OnlyLoadOfThePersistFileMethodsIsOffered) {
    ComPtr<IExtractIconW> icon = NewIcon();
    ComPtr<IPersistFile> file;
    ASSERT_EQ(icon->QueryInterface(IID_IPersistFile, file.put_void()), S_OK);
    // Set to a known id first, so that a write by the refused method would show.
    CLSID classId = IID_IPersist;
    EXPECT_EQ(file->GetClassID(&classId), E_NOTIMPL);
    EXPECT_TRUE(IsEqualGUID(classId, IID_IPersist)) << "written by GetClassID";
    EXPECT_EQ(file->IsDirty(), E_NOTIMPL);
    EXPECT_EQ(file->Save(L"C:\\x.mvka", TRUE), E_NOTIMPL);
    EXPECT_EQ(file->SaveCompleted(L"C:\\x.mvka"), E_NOTIMPL);
    wchar_t marker[] = L"marker";
    LPOLESTR current = marker;
    EXPECT_EQ(file->GetCurFile(&current), E_NOTIMPL);
    // Compares the addresses, so even a replacement with the same text would fail.
    EXPECT_EQ(current, marker);
    // The mode is not checked, so meaningless bits are accepted; only the null path is refused.
    EXPECT_EQ(file->Load(L"C:\\x.mvka", 0xFFFFFFFF), S_OK);
    EXPECT_EQ(file->Load(nullptr, STGM_READ), E_POINTER);
}

// GIL_NOTFILENAME (0x8) makes the shell call Extract instead of opening a file, and GIL_DONTCACHE
// (0x10) keeps it from reusing an earlier icon after the download has moved on. Together they give
// 0x18, and name and index stay as they were.
TEST(ShellFileIconMethods, IconLocationTellsTheShellToExtractEveryTime) {
    ComPtr<IExtractIconW> icon = NewIcon();
    wchar_t file[8] = L"keep";
    int index = 12345;
    UINT flags = 0;
    EXPECT_EQ(icon->GetIconLocation(GIL_FORSHELL, file, 8, &index, &flags), S_OK);
    EXPECT_EQ(flags, UINT(GIL_NOTFILENAME | GIL_DONTCACHE));
    EXPECT_EQ(flags, 0x18u);
    EXPECT_STREQ(file, L"keep");
    EXPECT_EQ(index, 12345);
    EXPECT_EQ(icon->GetIconLocation(0, nullptr, 0, nullptr, nullptr), E_POINTER);
}

TEST(ShellFileIconExtract, OnlyThePlaceholderExtensionInAnyAsciiCase) {
    TempDir dir(L"iconext");
    ComPtr<IExtractIconW> icon = NewIcon();
    EXPECT_EQ(Extract(icon.get(), kTwoSizes).hr, E_NOTIMPL) << "nothing loaded";
    // None of these files is created: the decision rests on the name alone, and a missing file
    // with the right extension still gets an icon. The extension must end the last path component,
    // so one in a folder name does not count.
    const struct {
        const wchar_t* name;
        HRESULT hr;
    } cases[] = {
        {L"A.MVKA", S_OK},        {L"report.docx.mvka", S_OK}, {L"x.mVkA", S_OK},
        {L"a.mvka2", E_NOTIMPL},  {L"noextension", E_NOTIMPL}, {L"a.mvk", E_NOTIMPL},
        {L"dir.mvka\\file", E_NOTIMPL}, {L"a.mvka.txt", E_NOTIMPL},
        // The Kelvin sign folds to 'k' only without the ASCII rule.
        {L"a.mv\u212Aa", E_NOTIMPL},
    };
    for (const auto& c : cases) {
        // Narrowing keeps the low byte of each character, which is enough for a label.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        // The same object serves all cases, so a result must not carry over from the path before.
        ASSERT_EQ(Load(icon.get(), dir.Path() + L"\\" + c.name), S_OK);
        const Extracted result = Extract(icon.get(), kTwoSizes);
        EXPECT_EQ(result.hr, c.hr);
        EXPECT_EQ(bool(result.largeIcon), c.hr == S_OK);
    }
}

// 259 characters are MAX_PATH less the terminating null. A longer path is cut without an error,
// and the extension is judged on what remains.
TEST(ShellFileIconExtract, LoadKeepsTheFirst259Characters) {
    ComPtr<IExtractIconW> icon = NewIcon();
    // Cut after ".mvka": a placeholder.
    const std::wstring stem = L"C:\\" + std::wstring(259 - 3 - 5, L'p');
    // The stem has 3 + 251 = 254 characters and .mvka ends at 259, so the cut removes exactly the
    // 41 trailing x.
    ASSERT_EQ(Load(icon.get(), stem + L".mvka" + std::wstring(300 - 259, L'x')), S_OK);
    EXPECT_EQ(Extract(icon.get(), kOneSize).hr, S_OK);
    // A 300-character placeholder name loses its extension.
    ASSERT_EQ(Load(icon.get(), L"C:\\" + std::wstring(300 - 3 - 5, L'q') + L".mvka"), S_OK);
    // Here .mvka fills characters 296 to 300, all beyond the cut.
    EXPECT_EQ(Extract(icon.get(), kOneSize).hr, E_NOTIMPL);
    // The latest Load counts.
    ASSERT_EQ(Load(icon.get(), L"C:\\short.mvka"), S_OK);
    EXPECT_EQ(Extract(icon.get(), kOneSize).hr, S_OK);
}

// Only whether the two sizes differ matters, not their values. Different sizes give a 256 pixel
// large icon and a 16 pixel small one, although 48 was asked for; equal sizes give the 16 pixel
// composition twice, although 32 was asked for.
TEST(ShellFileIconExtract, SizesDecideBetweenTwoCompositionsAndADuplicate) {
    TempDir dir(L"iconsizes");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    ComPtr<IExtractIconW> icon = NewIcon();
    ASSERT_EQ(Load(icon.get(), path), S_OK);
    const struct {
        const char* what;
        UINT sizes;
        bool wantLarge, wantSmall;
        int largeWidth, smallWidth;  // 0: not handed out
    } cases[] = {
        {"two sizes", kTwoSizes, true, true, 256, 16},
        {"two sizes, large only", kTwoSizes, true, false, 256, 0},
        {"two sizes, small only", kTwoSizes, false, true, 0, 16},
        {"one size", kOneSize, true, true, 16, 16},
        {"one size, large only", kOneSize, true, false, 16, 0},
        {"one size, small only", kOneSize, false, true, 0, 16},
        {"one size, none wanted", kOneSize, false, false, 0, 0},
        {"two sizes, none wanted", kTwoSizes, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Extracted result = Extract(icon.get(), c.sizes, c.wantLarge, c.wantSmall);
        ASSERT_EQ(result.hr, S_OK);
        // An icon that was not asked for is null and has no width to read, so 0 stands in for it.
        EXPECT_EQ(c.largeWidth ? Width(result.largeIcon.get()) : 0, c.largeWidth);
        EXPECT_EQ(c.smallWidth ? Width(result.smallIcon.get()) : 0, c.smallWidth);
    }
    // One size: the small icon is a duplicate of the large one.
    const Extracted same = Extract(icon.get(), kOneSize);
    // The handles must differ because the caller destroys both; a shared one would be destroyed
    // twice.
    EXPECT_NE(same.largeIcon.get(), same.smallIcon.get());
    EXPECT_TRUE(IconImage(same.largeIcon.get()).pixels == IconImage(same.smallIcon.get()).pixels);
    // Two sizes: both compositions are cached.
    EXPECT_EQ(CacheKeys(), (std::vector<std::wstring>{L".docxL", L".docxS", L"40L", L"40S"}));
}

// When composing fails, Extract still returns S_OK and writes null to both outputs, so a caller
// has to check the icons as well as the result.
TEST(ShellFileIconExtract, NoIconIsStillAnAnswer) {
    TempDir dir(L"iconnull");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    ComPtr<IExtractIconW> icon = NewIcon();
    ASSERT_EQ(Load(icon.get(), path), S_OK);
    // A cached base that is locked cannot be copied, so no icon can be made.
    BitmapPtr held = NewBitmap(16, 16, PixelFormat32bppARGB);
    // Stays locked until the test ends. It is declared after the icon object and so is unlocked
    // before that object's end clears the cache.
    const ScopedBitmapLock lock(held.get(), Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    {
        // The cache is changed only under its lock, and the block gives the lock up before Extract
        // runs.
        const ScopedLock cacheLock(&IconCacheLock);
        // This is the key a one-size Extract of report.docx.mvka looks up, so it finds the locked
        // bitmap instead of making its own.
        PutCachedBitmap(L".docxS", std::move(held));
    }
    const Extracted result = Extract(icon.get(), kOneSize);
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_FALSE(result.largeIcon);
    EXPECT_FALSE(result.smallIcon);
}

// Eight threads make 96 objects in all, and each one that ends may empty the cache while other
// threads are composing from it.
TEST(ShellFileIconThreads, ComposingAndDestroyingAtOnceEndsWithNothingHeld) {
    TempDir dir(L"iconthreads");
    // Covers a part download, a complete one, a name without an inner extension or status, and a
    // folder.
    const std::vector<std::wstring> paths = {
        MakePlaceholder(dir.Path(), L"a.docx.mvka", StatusRecord(40)),
        MakePlaceholder(dir.Path(), L"b.txt.mvka", StatusRecord(100)),
        MakePlaceholder(dir.Path(), L"c.mvka", ""),
        MakePlaceholder(dir.Path(), L"Photos.mvka", "d10:qmx_statusi5e8:qmx_typei2ee"),
    };
    // The threads only count; the main thread judges the total after joining them.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is copied because the loop changes it; what is captured by reference
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 12; ++round) {
                ClassFactory<ShellFileIcon> factory;
                IExtractIconW* icon = nullptr;
                if (factory.CreateInstance(nullptr, IID_IExtractIconW, reinterpret_cast<void**>(&icon)) != S_OK) {
                    ++failures;
                    continue;
                }
                IPersistFile* file = nullptr;
                icon->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
                // Thread 3 in round 2 takes path 5 % 4 = 1. Over 12 rounds each thread loads each
                // of the four paths three times.
                file->Load(paths[size_t(t + round) % paths.size()].c_str(), STGM_READ);
                file->Release();
                HICON largeIcon = nullptr;
                HICON smallIcon = nullptr;
                const UINT sizes = round % 2 ? kTwoSizes : kOneSize;
                if (icon->Extract(L"", 0, &largeIcon, &smallIcon, sizes) != S_OK || !largeIcon || !smallIcon) {
                    ++failures;
                }
                // The icons belong to the caller and do not depend on the object or its cache.
                DestroyIcon(largeIcon);
                DestroyIcon(smallIcon);
                // The last reference, so the object ends here, in the middle of the other threads'
                // work.
                icon->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(CacheKeys(), std::vector<std::wstring>{});
    EXPECT_EQ(GdiplusUserCount, 0u);
}

// GDI objects that can still be made: exact under Wine, where the usual
// counters read 0. Icons hold GDI bitmaps, so a lost icon shows here too.
size_t GdiObjectHeadroom() {
    // Makes small bitmaps until the system refuses one; their number is the room that was left. A
    // leaked GDI object lowers it by one.
    std::vector<HBITMAP> made;
    while (HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(bitmap);
    // They must all be freed before returning, or no GDI object could be made afterwards.
    for (HBITMAP bitmap : made) DeleteObject(bitmap);
    return made.size();
}

size_t PagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

TEST(ShellFileIconLeaks, TenThousandExtractsLeaveNothingBehind) {
    TempDir dir(L"iconleak");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    ComPtr<IExtractIconW> icon = NewIcon();
    ASSERT_EQ(Load(icon.get(), path), S_OK);
    // A failed ASSERT leaves only this lambda, so the rounds after it still run.
    auto extract = [&](int round) {
        // Now and then a second object ends and empties the cache, so that
        // the shell queries, the fading and the ring run again.
        if (round % 500 == 0) NewIcon();
        // Each tenth round composes both sizes, the others only the small one. The icons are
        // destroyed when the result goes out of scope.
        const Extracted result = Extract(icon.get(), round % 10 == 0 ? kTwoSizes : kOneSize);
        ASSERT_EQ(result.hr, S_OK);
        ASSERT_TRUE(result.largeIcon && result.smallIcon);
    };
    // The first rounds grow the heap a little; after them it stays flat.
    for (int round = 0; round < 500; ++round) extract(round);
    // Taken after the warm-up, so that one-time allocations do not count as leaks.
    const size_t headroom = GdiObjectHeadroom();
    // Read after the headroom probe, as the probe's long list can itself enlarge the heap.
    const size_t usage = PagefileUsage();
    // These rounds include 1000 with two sizes and 20 that empty the cache.
    for (int round = 0; round < 10000; ++round) extract(round);
    EXPECT_EQ(GdiObjectHeadroom(), headroom) << "GDI objects left behind";
    // One leaked 256 x 256 composition per tenth round would be 250 MiB, one
    // leaked 16 x 16 icon per round 10 MiB.
    EXPECT_LT(PagefileUsage(), usage + (4u << 20)) << "memory left behind";
}

}  // namespace
