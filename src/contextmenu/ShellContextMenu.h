// The context-menu handler for files, shortcuts and folders: offers the
// agent's commands for items of a selective synchronised folder of the user
// and sends the chosen one with every selected path.
#pragma once

#include <cstdint>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "contextmenu/AgentClient.h"
#include "contextmenu/DropList.h"
#include "contextmenu/GdiOwners.h"
#include "contextmenu/MenuDecision.h"
#include "core/ComPtr.h"
#include "shellext/ClassFactory.h"
#include "shellext/RefCountedObject.h"

class ShellContextMenu : public IContextMenu, private IShellExtInit, private RefCountedObject {
public:
    // Made only by its class object; the count starts at 0.
    ShellContextMenu();
    virtual ~ShellContextMenu();
    ShellContextMenu(const ShellContextMenu&) = delete;
    ShellContextMenu& operator=(const ShellContextMenu&) = delete;

    // IUnknown, shared by both interfaces. IUnknown is the IShellExtInit face.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                  UINT flags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, CHAR* name,
                                  UINT cchMax) override;

    // IShellExtInit
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject,
                            HKEY progId) override;

private:
    // Replaces the held drop list and its names with the data object's current
    // ones; false, with nothing held, when there is none or its block is no
    // whole drop list.
    bool TakeSelection();
    // The choices whose command offsets lie below rangeEnd.
    void InsertMenuItems(HMENU menu, UINT position, UINT idCmdFirst, uint32_t rangeEnd,
                         const std::vector<MenuChoice>& choices);
    // Three bitmaps, from the icon files beside the library or its icon resources.
    void LoadMenuBitmaps();
    void SetItemBitmap(HMENU menu, UINT position, uint32_t bitmapIndex);

    // Declared in this order so that the GDI+ use outlives the bitmaps and is
    // given back after everything else.
    ULONG refCount = 0;
    ScopedGdiplusUse gdiplusUse;
    uint32_t fileCount = 0;
    std::vector<ScopedBitmap> menuBitmaps;
    ScopedStgMedium medium;
    // The names of the drop list in `medium`, read once; what the menu decides
    // on and what a command sends.
    DropList selection;
    ComPtr<IDataObject> dataObject;
};

// The library's own module, found from an address inside it; its reference
// count is left alone. Null on failure.
HMODULE GetOwnModuleHandle();

// The once-per-process work that the first menu of a process needs: the
// texts of every menu (localization and the menu-item records) and the agent
// scope. Menus made while it runs wait for it; false when memory ran out, and
// then nothing of it is kept and the next menu tries again.
bool PrepareContextMenuProcess();

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellContextMenu>::CreateInstance(IUnknown* outer,
                                                                         REFIID riid, void** ppv);
