// Which commands the context menu offers for the facts of a selection.
#pragma once

#include <cstdint>
#include <vector>

#include "contextmenu/MenuItems.h"
#include "contextmenu/MenuSelection.h"

struct MenuChoice {
    const MenuItemRecord* item;
    bool grayed;
    const wchar_t* logText;  // the log line of the insertion
};

// The first item lies in a selective synchronised folder that the user owns.
bool MenuGateOpen(const SelectionFacts& facts);

// One more than the highest command offset whose id, idCmdFirst + offset, is
// at most idCmdLast and fits the 16 bits of a menu id: the offsets below it
// may be inserted. NextCommandId when there is room for every command, 0 when
// not even the first fits.
uint32_t CommandRangeEnd(UINT idCmdFirst, UINT idCmdLast);

// The items to insert, in menu order; none while the gate is closed.
std::vector<MenuChoice> DecideMenuItems(const SelectionFacts& facts);
