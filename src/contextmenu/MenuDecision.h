// Which commands the context menu offers for the facts of a selection.
#pragma once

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

// The items to insert, in menu order; none while the gate is closed.
std::vector<MenuChoice> DecideMenuItems(const SelectionFacts& facts);
