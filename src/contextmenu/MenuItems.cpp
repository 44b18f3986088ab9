/*
 * Builds the five command records at load, which fixes their ids, and fills in their texts later
 * from the localized table. Lookup, loading and clearing all walk one pointer table, so a record
 * left out of it would be neither found nor given a text.
 */
#include "contextmenu/MenuItems.h"

#include "util/LocalizedStrings.h"
#include "util/utilexternal.h"

// Constant-initialised, so it holds 1 before any record below is built.
uint32_t NextCommandId = 1;

MenuItemRecord ShareMenuItem(262, 0, kAgentShare);
MenuItemRecord SyncMenuItem(263, 0, kAgentSyncToDevice);
MenuItemRecord CancelMenuItem(259, 0, kAgentCancelReceiving);
MenuItemRecord RemoveLocalMenuItem(261, 1, kAgentRemoveFromDevice);
MenuItemRecord RemoveAllMenuItem(260, 2, kAgentRemoveFromAllDevices);

namespace {

MenuItemRecord* const kMenuItems[] = {&ShareMenuItem, &SyncMenuItem, &CancelMenuItem,
                                      &RemoveLocalMenuItem, &RemoveAllMenuItem};

}  // namespace

MenuItemRecord::MenuItemRecord(uint32_t stringId, uint32_t bitmapIndex, AgentAction action)
    : commandId(NextCommandId++), bitmapIndex(bitmapIndex), stringId(stringId), action(action) {}

bool MenuItemRecord::LoadText() noexcept {
    try {
        // An id past the table's end gives an empty text and still counts as success.
        text = stringId < LocalizedStringCount ? LocalizedStrings[stringId] : std::wstring();
        utf8Text = WideToUtf8(text);
        return true;
    } catch (...) {
        // Without memory for a copy the item keeps no text rather than a stale one.
        ClearText();
        return false;
    }
}

void MenuItemRecord::ClearText() noexcept {
    // Swapping with an empty temporary frees the buffer, which clear() may keep, and needs no
    // memory itself.
    std::wstring().swap(text);
    std::string().swap(utf8Text);
}

const MenuItemRecord* FindMenuItem(UINT_PTR commandId) {
    for (const MenuItemRecord* item : kMenuItems) {
        if (commandId == item->commandId) return item;
    }
    return nullptr;
}

bool LoadMenuItemTexts() {
    for (MenuItemRecord* item : kMenuItems) {
        // Stops at the first failure with earlier records already filled; PrepareProcess then
        // clears all five.
        if (!item->LoadText()) return false;
    }
    return true;
}

void ClearMenuItemTexts() noexcept {
    for (MenuItemRecord* item : kMenuItems) item->ClearText();
}
