// The shell's side of a context menu for tests: a data object that holds the
// selection, a popup menu read back item by item, and synchronised folders
// with their records and placeholder status streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "contextmenu/AgentTestAgent.h"
#include "contextmenu/DropBlockTestSupport.h"
#include "core/ComPtr.h"
#include "shellext/SyncTreeTestSupport.h"
#include "util/utilexternal.h"

namespace menutest {

// The shell's data object of a selection, or any host's. Every GetData hands
// out a new CF_HDROP block whose release the object sees, so that a test can
// tell how many of them a menu still holds.
class TestDataObject : public IDataObject {
public:
    // Block serves `block`'s bytes as they are, whatever they hold.
    enum class Answer { DropList, Failure, NullHandle, Block };

    explicit TestDataObject(std::vector<std::wstring> names) : names_(std::move(names)) {}
    virtual ~TestDataObject() = default;

    Answer answer = Answer::DropList;
    droptest::Bytes block;
    // References other than the test's own one.
    ULONG references() const { return refCount_ - 1; }
    int liveMedia() const { return liveMedia_; }
    int getDataCalls() const { return getDataCalls_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject)) return E_NOINTERFACE;
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refCount_; }
    // The test owns the object; the count only shows who still holds it.
    STDMETHODIMP_(ULONG) Release() override { return --refCount_; }

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        ++getDataCalls_;
        if (answer == Answer::Failure) return E_FAIL;
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        HGLOBAL served = nullptr;
        if (answer == Answer::Block) {
            served = droptest::GlobalCopy(block);
        } else if (answer == Answer::DropList) {
            served = TestDropList(names_).release();
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = served;
        medium->pUnkForRelease = new MediumRelease(served, liveMedia_);
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    // ReleaseStgMedium releases this instead of freeing the block itself.
    class MediumRelease : public IUnknown {
    public:
        MediumRelease(HGLOBAL block, int& live) : block_(block), live_(live) { ++live_; }
        virtual ~MediumRelease() {
            if (block_) GlobalFree(block_);
            --live_;
        }
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            *ppv = nullptr;
            if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
            *ppv = this;
            AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refCount_; }
        STDMETHODIMP_(ULONG) Release() override {
            if (--refCount_ != 0) return refCount_;
            delete this;
            return 0;
        }

    private:
        HGLOBAL block_;
        int& live_;
        ULONG refCount_ = 1;
    };

    std::vector<std::wstring> names_;
    ULONG refCount_ = 1;
    int liveMedia_ = 0;
    int getDataCalls_ = 0;
};

// A popup menu, destroyed at the end of the scope.
class ScopedMenu {
public:
    ScopedMenu() : menu_(CreatePopupMenu()) {}
    ~ScopedMenu() { if (menu_) DestroyMenu(menu_); }
    ScopedMenu(const ScopedMenu&) = delete;
    ScopedMenu& operator=(const ScopedMenu&) = delete;

    HMENU get() const { return menu_; }

private:
    HMENU menu_;
};

// One item of a menu as the user would see it.
struct MenuLine {
    std::wstring text;
    UINT id;
    bool grayed;
    HBITMAP bitmap;

    // The bitmap is compared by the tests that look at its pixels.
    bool operator==(const MenuLine& other) const {
        return text == other.text && id == other.id && grayed == other.grayed;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MenuLine& line) {
    return out << "{\"" << WideToUtf8(line.text) << "\" id " << line.id
               << (line.grayed ? " grayed" : "") << "}";
}

inline std::vector<MenuLine> ReadMenu(HMENU menu) {
    std::vector<MenuLine> lines;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP | MIIM_ID | MIIM_STATE;
        GetMenuItemInfoW(menu, position, TRUE, &info);
        lines.push_back({text, info.wID, (info.fState & MF_GRAYED) != 0, info.hbmpItem});
    }
    return lines;
}

inline DWORD MenuStyle(HMENU menu) {
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    GetMenuInfo(menu, &info);
    return info.dwStyle;
}

// The shell's popup menu before a handler adds to it: two items of its own.
inline void AddShellItems(HMENU menu) {
    AppendMenuW(menu, MF_STRING, 1, L"Open");
    AppendMenuW(menu, MF_STRING, 2, L"Properties");
}

inline HRESULT InvokeVerb(IContextMenu* menu, const char* verb) {
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

inline HRESULT InvokeVerb(IContextMenu* menu, UINT_PTR verb) {
    return InvokeVerb(menu, reinterpret_cast<const char*>(verb));
}

using synctest::FolderRecord;

// A tree of synchronised folders in the temporary folder.
class MenuTree : public synctest::TempTree {
public:
    explicit MenuTree(const std::wstring& name) : synctest::TempTree(name) {}

    // A placeholder file; a percentage below 0 stores none.
    void Placeholder(const std::wstring& relative, int percent) {
        File(relative, "");
        if (percent >= 0) File(relative + L":com.marovek.Orvandel", synctest::StatusRecord(percent));
    }
};

}  // namespace menutest
