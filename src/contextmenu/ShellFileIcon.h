// The icon handler of placeholder files: the shell loads the file's path and
// extracts the faded icon of its real type with the download ring.
#pragma once

#include "core/StdAfx.h"

#include <shlobj.h>

#include "contextmenu/GdiOwners.h"
#include "shellext/ClassFactory.h"
#include "shellext/RefCountedObject.h"

class ShellFileIcon : public IPersistFile, public IExtractIconW, private RefCountedObject {
public:
    // Made only by its class object; the count starts at 0.
    ShellFileIcon() = default;
    // Empties the icon cache shared by all objects, then gives the GDI+ use back.
    virtual ~ShellFileIcon();
    ShellFileIcon(const ShellFileIcon&) = delete;
    ShellFileIcon& operator=(const ShellFileIcon&) = delete;

    // IUnknown, shared by both interfaces. IUnknown is the IExtractIconW face.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPersistFile: only Load is offered.
    STDMETHODIMP GetClassID(CLSID* classId) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPCOLESTR fileName, DWORD mode) override;
    STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override;
    STDMETHODIMP SaveCompleted(LPCOLESTR fileName) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName) override;

    // IExtractIconW
    STDMETHODIMP GetIconLocation(UINT flags, PWSTR iconFile, UINT cchMax, int* index, UINT* iconFlags) override;
    STDMETHODIMP Extract(PCWSTR file, UINT iconIndex, HICON* largeIcon, HICON* smallIcon, UINT iconSize) override;

private:
    ULONG refCount = 0;
    // Given back after the destructor has emptied the cache.
    ScopedGdiplusUse gdiplusUse;
    // The path of the latest Load, cut to 259 characters.
    wchar_t filePath[MAX_PATH] = {};
};

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellFileIcon>::CreateInstance(IUnknown* outer, REFIID riid, void** ppv);
