#include "contextmenu/ShellContextMenu.h"

#include <cstddef>

#include "contextmenu/Localization.h"
#include "contextmenu/MenuItems.h"
#include "core/RunOnce.h"
#include "shellext/ComBoundary.h"
#include "shellext/Log.h"

namespace {

INIT_ONCE processPrepared = INIT_ONCE_STATIC_INIT;

// All texts or none: a set-up that memory ran out for is undone whole, and
// the next menu tries again, rather than showing half-set texts for good.
bool PrepareProcess() noexcept {
    bool done = false;
    try {
        done = SetUpLocalization() && LoadMenuItemTexts();
    } catch (...) {
        // Only the standard library throws here: exhausted memory.
    }
    if (!done) {
        ClearMenuItemTexts();
        ClearLocalization();
        return false;
    }
    // Nothing else writes the scope, so setting it here, once, is the same as
    // at every construction without two threads ever writing it at once.
    if (PipeScope == 0) PipeScope = 2;
    return true;
}

}  // namespace

bool PrepareContextMenuProcess() { return RunOnce(processPrepared, PrepareProcess); }

ShellContextMenu::ShellContextMenu() { LoadMenuBitmaps(); }

ShellContextMenu::~ShellContextMenu() = default;

STDMETHODIMP ShellContextMenu::QueryInterface(REFIID riid, void** ppv) {
    return GuardedCall([&]() -> HRESULT {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExtInit)) {
            *ppv = static_cast<IShellExtInit*>(this);
        } else if (IsEqualIID(riid, IID_IContextMenu)) {
            *ppv = static_cast<IContextMenu*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    });
}

STDMETHODIMP_(ULONG) ShellContextMenu::AddRef() { return ++refCount; }

STDMETHODIMP_(ULONG) ShellContextMenu::Release() {
    if (--refCount != 0) return refCount;
    delete this;
    return 0;
}

STDMETHODIMP ShellContextMenu::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data,
                                          HKEY progId) {
    return GuardedCall([&] {
        if (data) data->AddRef();
        dataObject.reset(data);
        return S_OK;
    });
}

STDMETHODIMP ShellContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst,
                                                UINT idCmdLast, UINT flags) {
    return GuardedCall([&]() -> HRESULT {
        WriteLog(L"Called context menu");
        if (flags & CMF_VERBSONLY) {
            WriteLog(L"Skip shortcut target");
            return E_NOTIMPL;
        }
        if (!TakeSelection()) return E_NOTIMPL;
        if (GetAgentPipeName(PipeScope).empty()) {
            WriteLog(L"Context menu: menu will not be shown. No pipe and scope isn't USER");
            return E_NOTIMPL;
        }

        const uint32_t rangeEnd = CommandRangeEnd(idCmdFirst, idCmdLast);
        const SelectionFacts facts = ExamineSelection(selection);
        if (MenuGateOpen(facts)) {
            InsertMenuItems(menu, indexMenu, idCmdFirst, rangeEnd, DecideMenuItems(facts));
        } else {
            WriteLog(L"Selective Sync: inSyncFolder(%d) isSelectiveFolder(%d) isOwner(%d)",
                     int(facts.inSyncFolder), int(facts.selective), int(facts.isOwner));
        }
        WriteLog(L"End of menu handler");
        // The offsets the host's range holds, whatever was inserted.
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, rangeEnd);
    });
}

STDMETHODIMP ShellContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) {
    return GuardedCall([&]() -> HRESULT {
        // A host's structure may end before the verb: nothing beyond its size is read.
        if (!info || info->cbSize < offsetof(CMINVOKECOMMANDINFO, lpVerb) + sizeof(info->lpVerb)) {
            return E_INVALIDARG;
        }
        // A string verb is a pointer and never one of the small command ids.
        const MenuItemRecord* item = FindMenuItem(reinterpret_cast<UINT_PTR>(info->lpVerb));
        if (!item) return E_INVALIDARG;
        return SendAgentRequest(selection, item->action);
    });
}

bool ShellContextMenu::TakeSelection() {
    // A count without the names it counts must never outlive a failed request.
    fileCount = 0;
    selection.Clear();
    medium.reset();
    // Without a data object the answer is that of a failed request.
    HRESULT hr = E_UNEXPECTED;
    if (dataObject) {
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        hr = dataObject->GetData(&format, medium.put());
    }
    if (FAILED(hr)) medium.clear();
    // Only a global memory block that holds a whole drop list is read as one;
    // any other block counts as no handle, so nothing of it is shown or sent.
    DropList names;
    const bool haveDrop = SUCCEEDED(hr) && medium.get().tymed == TYMED_HGLOBAL &&
                          ReadDropList(medium.get().hGlobal, names);
    if (!haveDrop) {
        WriteLog(L"Context menu: GetData failed (%lx); mh : %d", hr, int(haveDrop));
        medium.reset();
        return false;
    }
    selection = std::move(names);
    fileCount = selection.size();
    return true;
}

STDMETHODIMP ShellContextMenu::GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved,
                                                CHAR* name, UINT cchMax) {
    return GuardedCall([&]() -> HRESULT {
        if (!name && cchMax != 0) return E_POINTER;
        const MenuItemRecord* item = FindMenuItem(idCmd);
        if (!item) return E_INVALIDARG;
        // The help text is the menu text itself.
        switch (type) {
        case GCS_HELPTEXTA:
            lstrcpynA(name, item->utf8Text.c_str(), int(cchMax));
            return S_OK;
        case GCS_HELPTEXTW:
            lstrcpynW(reinterpret_cast<wchar_t*>(name), item->text.c_str(), int(cchMax));
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    });
}
