// Owners of the GDI, USER and GDI+ objects that the menu bitmaps and the
// placeholder icons make, one small wrapper per kind.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "core/StdAfx.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include "contextmenu/GdiplusUse.h"

// A GDI+ bitmap of the class layer: GdipAlloc'd, disposed by its virtual destructor.
using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// A new bitmap of the class layer from the arguments of one of its
// constructors; null when GdipAlloc or the native bitmap fails. The class's
// operator new is not declared non-throwing, so a plain new would construct
// into a null block.
template <class... Args>
BitmapPtr NewBitmap(Args&&... args) {
    void* block = Gdiplus::DllExports::GdipAlloc(sizeof(Gdiplus::Bitmap));
    if (!block) return nullptr;
    BitmapPtr bitmap(::new (block) Gdiplus::Bitmap(std::forward<Args>(args)...));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

// An icon from CreateIconIndirect, LoadImageW, DuplicateIcon or the shell.
class ScopedIcon {
public:
    ScopedIcon() = default;
    explicit ScopedIcon(HICON icon) : icon_(icon) {}
    ~ScopedIcon() { reset(); }
    ScopedIcon(const ScopedIcon&) = delete;
    ScopedIcon& operator=(const ScopedIcon&) = delete;
    ScopedIcon(ScopedIcon&& other) noexcept : icon_(other.release()) {}
    ScopedIcon& operator=(ScopedIcon&& other) noexcept { reset(other.release()); return *this; }

    HICON get() const { return icon_; }
    explicit operator bool() const { return icon_ != nullptr; }
    HICON release() { HICON icon = icon_; icon_ = nullptr; return icon; }
    void reset(HICON icon = nullptr) {
        if (icon_) DestroyIcon(icon_);
        icon_ = icon;
    }

private:
    HICON icon_ = nullptr;
};

// A GDI object (bitmap, brush, pen) freed with DeleteObject.
template <class Handle>
class ScopedGdiObject {
public:
    ScopedGdiObject() = default;
    explicit ScopedGdiObject(Handle handle) : handle_(handle) {}
    ~ScopedGdiObject() { reset(); }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    ScopedGdiObject(ScopedGdiObject&& other) noexcept : handle_(other.release()) {}
    ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
        reset(other.release());
        return *this;
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    Handle release() { Handle handle = handle_; handle_ = nullptr; return handle; }
    void reset(Handle handle = nullptr) {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};
using ScopedBitmap = ScopedGdiObject<HBITMAP>;

// A memory device context from CreateCompatibleDC.
class ScopedMemoryDC {
public:
    explicit ScopedMemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
    ~ScopedMemoryDC() { if (dc_) DeleteDC(dc_); }
    ScopedMemoryDC(const ScopedMemoryDC&) = delete;
    ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;

    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// The screen's device context from GetDC(NULL), released at scope end.
class ScopedScreenDC {
public:
    ScopedScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScopedScreenDC() { if (dc_) ReleaseDC(nullptr, dc_); }
    ScopedScreenDC(const ScopedScreenDC&) = delete;
    ScopedScreenDC& operator=(const ScopedScreenDC&) = delete;

    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// An object selected into a device context; the previous one is selected
// back at scope end.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection() { if (dc_ && previous_) SelectObject(dc_, previous_); }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A module from LoadLibraryW, freed at scope end.
class ScopedModule {
public:
    explicit ScopedModule(HMODULE module) : module_(module) {}
    ~ScopedModule() { if (module_) FreeLibrary(module_); }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;

    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// Pixels of a GDI+ bitmap locked for a scope; unlocked by the destructor.
class ScopedBitmapLock {
public:
    // Locks the whole bitmap; locked() tells whether it worked (a null bitmap never does).
    ScopedBitmapLock(Gdiplus::Bitmap* bitmap, UINT mode, Gdiplus::PixelFormat format)
        : bitmap_(bitmap) {
        if (!bitmap_) return;
        Gdiplus::Rect whole(0, 0, INT(bitmap_->GetWidth()), INT(bitmap_->GetHeight()));
        locked_ = bitmap_->LockBits(&whole, mode, format, &data_) == Gdiplus::Ok;
    }
    ~ScopedBitmapLock() { if (locked_) bitmap_->UnlockBits(&data_); }
    ScopedBitmapLock(const ScopedBitmapLock&) = delete;
    ScopedBitmapLock& operator=(const ScopedBitmapLock&) = delete;

    bool locked() const { return locked_; }
    const Gdiplus::BitmapData& data() const { return data_; }

private:
    Gdiplus::Bitmap* bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

// One GDI+ use (AcquireGdiplus) held for a scope, so that a shell object gives
// its use back also when its construction fails after taking it.
class ScopedGdiplusUse {
public:
    ScopedGdiplusUse() { AcquireGdiplus(); }
    ~ScopedGdiplusUse() { ReleaseGdiplus(); }
    ScopedGdiplusUse(const ScopedGdiplusUse&) = delete;
    ScopedGdiplusUse& operator=(const ScopedGdiplusUse&) = delete;
};
