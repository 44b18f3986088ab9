// Emberlyn's three overlay handlers; they differ only in the values they are
// built with, and the done overlay in its membership test.
#pragma once

#include "overlay/IconOverlayBase.h"

// Marks the root of a read-write synchronised folder (type 2), "rw.ico".
class ShellRWFolderOverlayIcon : public IconOverlayBase {
public:
    ShellRWFolderOverlayIcon() : IconOverlayBase(3, 2) {}
};

// Marks the root of a read-only synchronised folder (type 1), "ro.ico".
class ShellROFolderOverlayIcon : public IconOverlayBase {
public:
    ShellROFolderOverlayIcon() : IconOverlayBase(2, 1) {}
};

// Marks finished regular files in a synchronised folder, "done.ico"; its
// folder type is never consulted.
class ShellDoneOverlayIcon : public IconOverlayBase {
public:
    ShellDoneOverlayIcon() : IconOverlayBase(0, 4) {}
    STDMETHODIMP IsMemberOf(LPCWSTR path, DWORD attributes) override;
};
