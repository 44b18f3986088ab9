// (c) Extract of a placeholder, which Explorer calls for every placeholder it
// shows (the handler tells it not to cache the icon): with a warm cache
// against the replay of its platform calls and against the bare conversion
// of icons of the same sizes, and cold against warm.
#include <memory>

#include "core/StdAfx.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "bench/BenchSections.h"
#include "bench/IconReplay.h"
#include "bench/PlatformReplay.h"

namespace bench {

namespace {

// Explorer's usual request: a large and a small icon of different sizes.
constexpr UINT kIconSizes = MAKELONG(32, 16);

// The two icons of one Extract, destroyed after each call as the shell does.
struct IconPair {
    HICON large = nullptr;
    HICON small = nullptr;
    void Destroy() {
        if (large) DestroyIcon(large);
        if (small) DestroyIcon(small);
        large = small = nullptr;
    }
};

SIZE IconSize(HICON icon) {
    SIZE size = {0, 0};
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info)) return size;
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    size.cx = bitmap.bmWidth;
    size.cy = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

// A placeholder icon handler of the library, loaded with the path.
ComPtr<IExtractIconW> LoadedIcon(const ShellLibrary& corvalis, const std::wstring& path, std::string* why) {
    ComPtr<IPersistFile> file = corvalis.Create<IPersistFile>(6, IID_IPersistFile, why);
    ComPtr<IExtractIconW> icon;
    if (!file) return icon;
    file->Load(path.c_str(), STGM_READ);
    if (FAILED(file->QueryInterface(IID_IExtractIconW, icon.put_void()))) *why = "no IExtractIconW";
    return icon;
}

// A subject that makes two icons per call, destroyed after it.
template <class Make>
Subject MakingIcons(Make make) {
    auto icons = std::make_shared<IconPair>();
    Subject subject;
    subject.call = [icons, make] { make(*icons); };
    subject.finish = [icons] { icons->Destroy(); };
    return subject;
}

Subject Extracting(ComPtr<IExtractIconW> icon, const std::wstring& path) {
    return MakingIcons([icon, path](IconPair& icons) {
        icon->Extract(path.c_str(), 0, &icons.large, &icons.small, kIconSizes);
    });
}

// GDI+ for the bare conversion and the replay, started here as the library
// starts it for its own.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

// Extract with a warm cache as the platform sees it, for the placeholder at
// 40 %: per icon the status read, the root and its record (all read anew on
// every call), then a copy of the cached base, the cached ring drawn over
// it, and the conversion.
class ExtractReplay {
public:
    ExtractReplay(const BenchTree& tree, SIZE large, SIZE small)
        : path_(tree.placeholder),
          status_(tree.placeholder),
          roots_(tree.placeholder.substr(0, tree.placeholder.size() - 5)),
          record_(tree.root, tree.owner),
          large_(large),
          small_(small) {}

    void Reads() const {
        for (int icon = 0; icon < 2; ++icon) ReadsOfOneIcon();
    }

    void Drawing(IconPair& icons) const {
        icons.large = ReplayCachedComposition(large_);
        icons.small = ReplayCachedComposition(small_);
    }

    void Run(IconPair& icons) const {
        PathFindExtensionW(path_.c_str());
        ReadsOfOneIcon();
        icons.large = ReplayCachedComposition(large_);
        ReadsOfOneIcon();
        icons.small = ReplayCachedComposition(small_);
    }

private:
    void ReadsOfOneIcon() const {
        status_.Run();
        PathFindExtensionW(path_.c_str());
        roots_.Run();
        record_.Run();
    }

    std::wstring path_;
    StatusReadReplay status_;
    FindRootReplay roots_;
    RecordReadReplay record_;
    CachedPictures large_, small_;
};

}  // namespace

void RunIconRows(BenchContext& context, const ShellLibrary& corvalis) {
    context.table.Section("(c) Extract of a placeholder (a large and a small icon)");
    const std::wstring path = context.tree.placeholder;
    std::string why;
    ComPtr<IExtractIconW> icon = LoadedIcon(corvalis, path, &why);
    if (!icon) {
        context.table.Missing("warm / replay of its platform calls", why);
        context.table.Missing("warm / bare BitmapToIcon of the same sizes", why);
        context.table.Missing("cold / warm", why);
        return;
    }

    // The first call fills the cache and tells the sizes the shell hands out.
    IconPair first;
    const HRESULT answered = icon->Extract(path.c_str(), 0, &first.large, &first.small, kIconSizes);
    const SIZE large = IconSize(first.large), small = IconSize(first.small);
    first.Destroy();
    if (answered != S_OK || large.cx == 0 || small.cx == 0) {
        context.table.Failure("Extract", "no icons for the placeholder");
        return;
    }

    auto gdiplus = std::make_shared<GdiplusSession>();
    auto replay = std::make_shared<ExtractReplay>(context.tree, large, small);
    const Subject warm = Extracting(icon, path);
    const Subject replayed = MakingIcons([gdiplus, replay](IconPair& icons) { replay->Run(icons); });
    std::string ignored;
    if (ComPtr<IExtractIconW> iconBefore = LoadedIcon(context.corvalisBefore, path, &ignored)) {
        const Before before{Extracting(iconBefore, path), kInformational};
        context.table.Ratio("warm / replay of its platform calls", warm, replayed, Goal{1.2, "<= 1.2"},
                            Reference::Replay, &before);
    } else {
        context.table.Ratio("warm / replay of its platform calls", warm, replayed, Goal{1.2, "<= 1.2"});
    }

    // The conversion alone of two bitmaps of the same sizes, in its platform calls.
    auto bitmaps = std::make_shared<std::pair<FlatBitmap, FlatBitmap>>(NewArgbBitmap(large), NewArgbBitmap(small));
    const Subject bare = MakingIcons([gdiplus, bitmaps](IconPair& icons) {
        icons.large = ReplayBitmapToIcon(bitmaps->first.get());
        icons.small = ReplayBitmapToIcon(bitmaps->second.get());
    });
    const std::string sizes = std::to_string(large.cx) + " and " + std::to_string(small.cx) + " px";
    context.table.Ratio("warm / bare BitmapToIcon, " + sizes, warm, bare, Goal{1.5, "<= 1.5"}, Reference::Other);
    // Where the time of a warm call goes: within its platform calls, the
    // reads that the placeholder's status and folder record take anew.
    context.table.Ratio("  replay: status, root and record reads / warm",
                        Subject{[gdiplus, replay] { replay->Reads(); }}, warm, kInformational, Reference::Other);
    context.table.Ratio("  replay: copy, ring and conversion / warm",
                        MakingIcons([gdiplus, replay](IconPair& icons) { replay->Drawing(icons); }), warm,
                        kInformational, Reference::Other);

    // Any handler's destruction empties the cache that all of them share.
    Subject cold = Extracting(icon, path);
    cold.prepare = [&corvalis, path] {
        std::string ignored;
        LoadedIcon(corvalis, path, &ignored);
    };
    context.table.Ratio("cold / warm", cold, warm, kInformational, Reference::Other);
    // Each Extract makes and frees icons of 256 KB: a kept one shows within
    // a tenth of the calls.
    context.leaks.push_back({"Extract, warm cache", warm, 10});
    // As Explorer shows one placeholder: a new handler, its icon, its release
    // (which empties the cache, so every icon is composed from the shell's).
    Subject shown{[&corvalis, path] {
        std::string ignored;
        if (ComPtr<IExtractIconW> handler = LoadedIcon(corvalis, path, &ignored)) {
            wchar_t location[MAX_PATH];
            int index = 0;
            UINT flags = 0;
            handler->GetIconLocation(0, location, MAX_PATH, &index, &flags);
            IconPair icons;
            handler->Extract(path.c_str(), 0, &icons.large, &icons.small, kIconSizes);
            icons.Destroy();
        }
    }};
    context.leaks.push_back({"Extract on a new handler each time", shown, 100});
}

}  // namespace bench
