// The shared part of Emberlyn's three icon overlay identifiers.
#pragma once

#include <cstdint>

#include "core/StdAfx.h"
#include "overlay/RefCounter.h"

#include <shlobj.h>

class IconOverlayBase : public IShellIconOverlayIdentifier, private RefCounter {
public:
    // iconIndex selects the icon file: 0 "done.ico", 2 "ro.ico", 3 "rw.ico"
    // (1 has none); folderType is the record type the folder overlays require.
    IconOverlayBase(int32_t iconIndex, int32_t folderType);
    virtual ~IconOverlayBase();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // The folder overlays: a synchronised root of folderType owned by the user.
    STDMETHODIMP IsMemberOf(LPCWSTR path, DWORD attributes) override;
    STDMETHODIMP GetOverlayInfo(LPWSTR iconFile, int cchMax, int* index, DWORD* flags) override;
    STDMETHODIMP GetPriority(int* priority) override;

    int32_t IconIndex() const { return iconIndex; }
    int32_t FolderType() const { return folderType; }

protected:
    const int32_t iconIndex;
    const int32_t folderType;
};
