#include "contextmenu/MenuDecision.h"

bool MenuGateOpen(const SelectionFacts& facts) {
    return facts.inSyncFolder && facts.selective && facts.isOwner;
}

std::vector<MenuChoice> DecideMenuItems(const SelectionFacts& facts) {
    std::vector<MenuChoice> choices;
    if (!MenuGateOpen(facts)) return choices;
    if (facts.anyFolder || facts.anyIdlePlaceholder) {
        choices.push_back({&SyncMenuItem, false, L"Added menu item - download"});
    }
    if (facts.anyDownloading) {
        choices.push_back({&CancelMenuItem, false, L"Added menu item - cancel downloading"});
    }
    if (facts.anyFolder || facts.anyRegular) {
        choices.push_back({&RemoveLocalMenuItem, false, L"Added menu item - remove from this"});
    }
    if (!facts.noRemoveAll) {
        // Only a read-write folder with nothing on its way may be removed everywhere.
        const bool enabled = facts.typeTwo && !facts.anyDownloading;
        choices.push_back({&RemoveAllMenuItem, !enabled, L"Added menu item - remove from all"});
    }
    return choices;
}
