// (c) Extract of a placeholder, which Explorer calls for every placeholder it
// shows (the handler tells it not to cache the icon): with a warm cache
// against the bare conversion of icons of the same sizes, and cold against
// warm.
#include <memory>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "bench/BenchSections.h"
#include "contextmenu/IconConversion.h"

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

Subject Extracting(ComPtr<IExtractIconW> icon, const std::wstring& path) {
    auto icons = std::make_shared<IconPair>();
    Subject subject;
    subject.call = [icon, path, icons] {
        icon->Extract(path.c_str(), 0, &icons->large, &icons->small, kIconSizes);
    };
    subject.finish = [icons] { icons->Destroy(); };
    return subject;
}

// GDI+ for the bare conversion, started here as the library starts it for its own.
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

}  // namespace

void RunIconRows(BenchContext& context, const ShellLibrary& corvalis) {
    context.table.Section("(c) Extract of a placeholder (a large and a small icon)");
    const std::wstring path = context.tree.placeholder;
    std::string why;
    ComPtr<IExtractIconW> icon = LoadedIcon(corvalis, path, &why);
    if (!icon) {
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
    auto bitmaps = std::make_shared<std::pair<BitmapPtr, BitmapPtr>>(
        BitmapPtr(new Gdiplus::Bitmap(large.cx, large.cy, PixelFormat32bppARGB)),
        BitmapPtr(new Gdiplus::Bitmap(small.cx, small.cy, PixelFormat32bppARGB)));
    auto converted = std::make_shared<IconPair>();
    Subject bare;
    bare.call = [gdiplus, bitmaps, converted] {
        converted->large = BitmapToIcon(bitmaps->first.get());
        converted->small = BitmapToIcon(bitmaps->second.get());
    };
    bare.finish = [converted] { converted->Destroy(); };

    const Subject warm = Extracting(icon, path);
    const std::string sizes = std::to_string(large.cx) + " and " + std::to_string(small.cx) + " px";
    context.table.Ratio("warm / bare BitmapToIcon, " + sizes, warm, bare,
                        Goal{1.5, "<= 1.5"});

    // Any handler's destruction empties the cache that all of them share.
    Subject cold = Extracting(icon, path);
    cold.prepare = [&corvalis, path] {
        std::string ignored;
        LoadedIcon(corvalis, path, &ignored);
    };
    context.table.Ratio("cold / warm", cold, warm, kInformational);
    context.leaks.push_back({"Extract, warm cache", warm});
}

}  // namespace bench
