// The five commands of the context menu: their command ids, texts, bitmaps
// and the action each asks of the agent.
#pragma once

#include <cstdint>
#include <string>

#include "core/StdAfx.h"

#include "contextmenu/AgentClient.h"

struct MenuItemRecord {
    // Takes NextCommandId as its command id and raises it.
    MenuItemRecord(uint32_t stringId, uint32_t bitmapIndex, AgentAction action);

    // Takes the text of `stringId` from the localized string table as it is
    // now; false, with no text kept, when memory ran out for the copies.
    bool LoadText() noexcept;
    // No text, its memory given back.
    void ClearText() noexcept;

    uint32_t commandId;    // offset from idCmdFirst; also the verb and the help-text key
    uint32_t bitmapIndex;  // into the menu's bitmaps
    uint32_t stringId;     // into LocalizedStrings
    AgentAction action;    // what InvokeCommand asks of the agent
    std::string utf8Text;  // the help text handed out narrow
    std::wstring text;     // the menu text; empty until the first menu is made
};

// The next command id to hand out: 1 at load, 6 once the records are built.
extern uint32_t NextCommandId;

// Built at load in this order, so that they get the command ids 1 to 5.
// The share command is handled but never offered.
extern MenuItemRecord ShareMenuItem;
extern MenuItemRecord SyncMenuItem;
extern MenuItemRecord CancelMenuItem;
extern MenuItemRecord RemoveLocalMenuItem;
extern MenuItemRecord RemoveAllMenuItem;

// The record with the command id, compared at pointer width; null when none.
const MenuItemRecord* FindMenuItem(UINT_PTR commandId);

// LoadText on the five records, in their order; false when memory ran out.
bool LoadMenuItemTexts();
// The five records without texts again, their memory given back.
void ClearMenuItemTexts() noexcept;
