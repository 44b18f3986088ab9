#include "contextmenu/MenuDecision.h"

#include <algorithm>

namespace {

// The highest id a menu item can carry.
constexpr uint64_t kLastMenuId = 0xFFFF;

}  // namespace

bool MenuGateOpen(const SelectionFacts& facts) {
    return facts.inSyncFolder && facts.selective && facts.isOwner;
}

uint32_t CommandRangeEnd(UINT idCmdFirst, UINT idCmdLast) {
    // In 64 bits, so that no id wraps around.
    const uint64_t last = std::min<uint64_t>(idCmdLast, kLastMenuId);
    if (uint64_t(idCmdFirst) + 1 > last) return 0;
    const uint64_t highestOffset = std::min<uint64_t>(last - idCmdFirst, NextCommandId - 1);
    return static_cast<uint32_t>(highestOffset + 1);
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
