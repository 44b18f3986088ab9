// The chosen commands go into the shell's menu, each with its bitmap.
#include "contextmenu/ShellContextMenu.h"

#include "shellext/Log.h"

void ShellContextMenu::InsertMenuItems(HMENU menu, UINT position, UINT idCmdFirst, uint32_t rangeEnd,
                                       const std::vector<MenuChoice>& choices) {
    for (const MenuChoice& choice : choices) {
        // An id beyond the host's range would be taken for another handler's.
        if (choice.item->commandId >= rangeEnd) continue;
        WriteLog(L"%s", choice.logText);
        const UINT flags = MF_BYPOSITION | MF_STRING | (choice.grayed ? MF_GRAYED : 0);
        InsertMenuW(menu, position, flags, idCmdFirst + choice.item->commandId,
                    choice.item->text.c_str());
        SetItemBitmap(menu, position, choice.item->bitmapIndex);
        ++position;
    }
}

void ShellContextMenu::SetItemBitmap(HMENU menu, UINT position, uint32_t bitmapIndex) {
    if (bitmapIndex >= menuBitmaps.size()) return;
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = menuBitmaps[bitmapIndex].get();  // may be null: no bitmap
    SetMenuItemInfoW(menu, position, TRUE, &item);
    // Bitmaps in the check-mark column, for the whole menu.
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_CHECKORBMP;
    SetMenuInfo(menu, &info);
}
