// The context menu of each sample selection, the way Explorer builds it, and
// what the agent receives for each item the user can pick.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "contextmenu/AgentTestAgent.h"
#include "e2e/AgentMessages.h"
#include "e2e/ExplorerMenu.h"
#include "e2e/HostRun.h"
#include "e2e/ShellRegistry.h"

namespace menus {

// A handler's menu after QueryContextMenu, or why there is none.
struct ShownMenu {
    // Empty when ShowMenu got as far as reading the menu; otherwise the reason it stopped, and the
    // members filled after that point keep their defaults.
    std::wstring missing;
    HRESULT query = E_FAIL;
    ComPtr<IContextMenu> handler;
    explorer::ScopedMenu menu;
    std::vector<explorer::ShownItem> items;
    std::vector<std::wstring> dropped;  // CF_HDROP of the shell's data object
};

// Finds the registered handler, creates it, initializes it with the shell's data object and lets
// it fill a menu. The first step that fails leaves its reason in shown->missing and ends the work.
// paths must not be empty, because the handlers are looked up for its first entry alone.
inline void ShowMenu(const std::vector<std::wstring>& paths, ShownMenu* shown) {
    shellreg::Extension extension;
    for (const shellreg::Extension& handler : shellreg::MenuHandlersFor(paths[0])) {
        // Class ids are compared without regard to case. With several matches the last one is
        // kept.
        if (_wcsicmp(handler.classId.c_str(), product::kMenuClassId.c_str()) == 0) {
            extension = handler;
        }
    }
    if (!extension.validClassId) {
        shown->missing = L"no context-menu handler " + product::kMenuClassId + L" is registered";
        return;
    }
    explorer::ShellSelection selection = explorer::SelectItems(paths);
    if (!selection.failure.empty()) {
        shown->missing = L"no shell data object: " + selection.failure;
        return;
    }
    shown->dropped = explorer::DroppedPaths(selection.data.get());
    ComPtr<IShellExtInit> init;
    HRESULT hr = CoCreateInstance(extension.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                  init.put_void());
    if (FAILED(hr)) {
        shown->missing = CreationFailure(L"the context-menu handler", hr, extension.server);
        return;
    }
    hr = init->Initialize(selection.folder.get(), selection.data.get(), nullptr);
    // Only S_OK counts here: another success code such as S_FALSE ends the work too.
    if (hr != S_OK) {
        shown->missing = L"IShellExtInit::Initialize answers " + ShownResult(hr);
        return;
    }
    hr = init->QueryInterface(IID_IContextMenu, shown->handler.put_void());
    if (FAILED(hr)) {
        shown->missing = L"the handler offers no IContextMenu: " + ShownResult(hr);
        return;
    }
    // Explorer's own items go in first, so that the handler inserts at kHandlerIndex into a menu
    // that is already filled and its items land between Open and Properties.
    explorer::AddExplorerItems(shown->menu.get());
    // The answer is kept and not judged here: a refusal is the expected result in
    // CheckWithoutAgent, and the menu is read back either way.
    shown->query = shown->handler->QueryContextMenu(shown->menu.get(), explorer::kHandlerIndex,
                                                    explorer::kFirstHandlerId,
                                                    explorer::kLastHandlerId, CMF_NORMAL);
    shown->items = explorer::ReadMenu(shown->menu.get());
}

inline std::wstring MenuLine(const std::vector<std::wstring>& texts) {
    std::wstring line;
    for (const std::wstring& text : texts) line += (line.empty() ? L"" : L" | ") + text;
    return line;
}

inline std::wstring ShownText(const std::wstring& text, bool grayed) {
    return grayed ? text + L" (grayed)" : text;
}

inline bool IsHandlerItem(const explorer::ShownItem& item) {
    // Both bounds belong to the range handed to QueryContextMenu.
    return item.id >= explorer::kFirstHandlerId && item.id <= explorer::kLastHandlerId;
}

// The whole menu, Explorer's items included, as the user reads it.
inline std::wstring ObservedMenu(const ShownMenu& shown) {
    std::vector<std::wstring> texts;
    for (const explorer::ShownItem& item : shown.items) {
        // ExpectedMenu writes no separators, so one added by the handler makes the comparison
        // fail.
        texts.push_back(item.separator ? L"----" : ShownText(item.text, item.grayed));
    }
    return MenuLine(texts);
}

// The text of the handler's item for a command; empty when it is not in the menu.
inline std::wstring ItemText(const ShownMenu& shown, sample::Command command) {
    for (const explorer::ShownItem& item : shown.items) {
        // A command's number is its offset from the first id: with 0x100 as the first id, command
        // 3 is the item with id 0x103.
        if (IsHandlerItem(item) && item.id == explorer::kFirstHandlerId + UINT(command)) {
            return item.text;
        }
    }
    return std::wstring();
}

inline std::wstring ExpectedMenu(const HostRun& run, const sample::Selection& selection) {
    // The handler's items are expected between Explorer's two; a selection without items gives
    // "Open | Properties".
    std::vector<std::wstring> texts = {L"Open"};
    for (const sample::MenuItem& item : selection.menu) {
        texts.push_back(ShownText(run.texts.Of(item.command), item.grayed));
    }
    texts.push_back(L"Properties");
    return MenuLine(texts);
}

// Everything about the handler's items that the user does not read: the
// answer of QueryContextMenu, the command ids, the bitmaps and the menu style.
inline std::wstring ObservedDetails(const ShownMenu& shown) {
    std::wstring ids;
    // Turns false for an item without a bitmap and also for one whose bitmap differs in width,
    // height or depth from the first one found, which serves as the measure.
    bool everyBitmap = true;
    BITMAP first{};
    bool haveFirst = false;
    for (const explorer::ShownItem& item : shown.items) {
        if (!IsHandlerItem(item)) continue;
        ids += L" +" + std::to_wstring(item.id - explorer::kFirstHandlerId);
        if (!item.bitmap) {
            everyBitmap = false;
        } else if (!haveFirst) {
            first = item.bitmapInfo;
            haveFirst = true;
        } else if (item.bitmapInfo.bmWidth != first.bmWidth ||
                   item.bitmapInfo.bmHeight != first.bmHeight ||
                   item.bitmapInfo.bmBitsPixel != first.bmBitsPixel) {
            everyBitmap = false;
        }
    }
    // Hexadecimal and not ShownResult, because a successful answer carries a number: 6 is shown as
    // 0x00000006.
    std::wstring line = L"QueryContextMenu " + Hex(uint32_t(shown.query));
    if (ids.empty()) return line;
    line += L"; ids" + ids + L"; ";
    if (!everyBitmap || !haveFirst) {
        line += L"not every item has a bitmap";
    } else {
        line += L"bitmaps " + std::to_wstring(first.bmWidth) + L"x" +
                std::to_wstring(first.bmHeight) + L" " + std::to_wstring(first.bmBitsPixel) +
                L"-bit";
    }
    return line + (explorer::MenuHasCheckOrBitmapStyle(shown.menu.get())
                       ? L"; style MNS_CHECKORBMP"
                       : L"; style without MNS_CHECKORBMP");
}

inline std::wstring ExpectedDetails(const sample::Selection& selection) {
    // One more than the highest command id, whatever was inserted.
    std::wstring line = L"QueryContextMenu " + Hex(6);
    // The same number is expected when the handler adds no items; the line then ends here, as it
    // does in ObservedDetails.
    if (selection.menu.empty()) return line;
    line += L"; ids";
    for (const sample::MenuItem& item : selection.menu) {
        line += L" +" + std::to_wstring(unsigned(item.command));
    }
    // The bitmap size depends on the system's metrics, so it is asked for at run time.
    return line + L"; bitmaps " + std::to_wstring(GetSystemMetrics(SM_CXMENUCHECK)) + L"x" +
           std::to_wstring(GetSystemMetrics(SM_CYMENUCHECK)) + L" 32-bit; style MNS_CHECKORBMP";
}

// Observed and expected help texts both go through here, so the two lines are formed alike, as in
// +0 "first", +2 "second".
inline void AddHelpEntry(std::wstring& line, unsigned offset, const std::wstring& text) {
    line += (line.empty() ? L"+" : L", +") + std::to_wstring(offset) + L" \"" + text + L"\"";
}

// The status-bar text of each of the handler's items, wide and narrow; the
// narrow one is shown only where it is not the UTF-8 form of the wide one.
inline std::wstring ObservedHelpTexts(const ShownMenu& shown) {
    std::wstring line;
    for (const explorer::ShownItem& item : shown.items) {
        if (!IsHandlerItem(item)) continue;
        const UINT offset = item.id - explorer::kFirstHandlerId;
        const std::wstring wide = explorer::HelpText(shown.handler.get(), offset);
        const std::string narrow = explorer::NarrowHelpText(shown.handler.get(), offset);
        AddHelpEntry(line, offset, wide);
        // ExpectedHelpTexts never writes this addition, so a narrow text that differs fails the
        // comparison.
        if (narrow != Utf8(wide)) line += L" narrow \"" + Widen(narrow) + L"\"";
    }
    return line.empty() ? L"none" : line;
}

inline std::wstring ExpectedHelpTexts(const HostRun& run, const sample::Selection& selection) {
    std::wstring line;
    for (const sample::MenuItem& item : selection.menu) {
        // The help text expected for an item is its menu text, without the mark for a grayed one.
        AddHelpEntry(line, unsigned(item.command), run.texts.Of(item.command));
    }
    return line;
}

// The user picks one item; the agent's pipe must bring exactly these messages.
inline void CheckInvocation(HostRun& run, IContextMenu* handler, const std::wstring& text,
                            sample::Command command, const std::vector<std::wstring>& paths) {
    // The pipe has to exist before the item is invoked, or the handler would find nothing to
    // connect to.
    TestAgentPipe pipe(kServiceAgentPipe);
    const HRESULT hr = explorer::Invoke(handler, UINT(command));
    std::vector<std::string> messages;
    // If no client connects within 10 seconds the list stays empty, and the report line says 0
    // messages.
    if (pipe.WaitForClient(10000)) messages = pipe.ReadMessages();
    const std::vector<std::string> expected =
        agent::ExpectedMessages(sample::ActionOf(command), paths);
    const std::wstring count =
        std::to_wstring(messages.size()) + (messages.size() == 1 ? L" message" : L" messages");
    // The number, the order and the bytes of the messages must all agree, and the call must answer
    // exactly S_OK.
    const bool ok = hr == S_OK && messages == expected;
    run.report.Check(ok,
                     L"\"" + text + L"\": InvokeCommand " + ShownResult(hr) + L", the agent read " +
                         count + (ok ? L", byte for byte as expected" : L""),
                     ok ? L"" : L"InvokeCommand S_OK and these messages:");
    // After a failure the expected messages come first, then what arrived; after a pass the
    // arrived ones are still listed for the reader.
    if (!ok) {
        for (const std::string& message : expected)
            run.report.Info(L"   " + agent::Describe(message, run.sample.base()));
        run.report.Info(L"what arrived:");
    }
    for (const std::string& message : messages) {
        run.report.Info(agent::Describe(message, run.sample.base()));
    }
}

inline std::vector<std::wstring> FullPaths(const HostRun& run, const sample::Selection& selection) {
    std::vector<std::wstring> paths;
    // The order of the selection is kept, since CheckSelection compares this list with the data
    // object's paths element by element.
    for (const wchar_t* path : selection.paths) paths.push_back(run.sample / path);
    return paths;
}

inline std::wstring ShownSelection(const sample::Selection& selection) {
    std::wstring text;
    for (const wchar_t* path : selection.paths)
        text += (text.empty() ? L"" : L" + ") + std::wstring(path);
    return text;
}

// Without the service agent's pipe announced the handler shows nothing, even
// while a user agent announces its own.
inline void CheckWithoutAgent(HostRun& run) {
    const sample::Selection selection = sample::Selections()[0];
    // Only the user agent's mutex is held here. CheckMenus has to call this before it creates the
    // service agent's own, or the case tested would no longer be the one without that agent.
    TestMutex userAgent(kUserAgentMutex);
    ShownMenu shown;
    ShowMenu(FullPaths(run, selection), &shown);
    const std::wstring what =
        L"service agent not running (a user agent is), " + ShownSelection(selection);
    if (!shown.missing.empty()) {
        run.report.Missing(what + L": " + shown.missing);
        return;
    }
    run.report.Compare(
        what, L"QueryContextMenu " + ShownResult(shown.query) + L", menu " + ObservedMenu(shown),
        L"QueryContextMenu E_NOTIMPL, menu Open | Properties");
}

inline void CheckSelection(HostRun& run, const sample::Selection& selection) {
    const std::vector<std::wstring> paths = FullPaths(run, selection);
    run.report.Info(L"");
    run.report.Info(ShownSelection(selection) + L"  (" + selection.why + L")");
    ShownMenu shown;
    ShowMenu(paths, &shown);
    const int invocations =
        int(std::count_if(selection.menu.begin(), selection.menu.end(),
                          [](const sample::MenuItem& item) { return !item.grayed; }));
    if (!shown.missing.empty()) {
        // Counts as failed what would have been checked: menu and items, the help texts when items
        // are expected, and one invocation for each item not grayed. Three items of which one is
        // grayed give 3 + 2 = 5; an empty menu gives 2.
        run.report.Missing(shown.missing, (selection.menu.empty() ? 2 : 3) + invocations);
        return;
    }
    // Reported only on a mismatch, so it adds no check to a run that passes; the comparisons below
    // go on regardless.
    if (shown.dropped != paths) {
        run.report.Check(false, L"the shell's data object carries other paths than the selection");
    }
    run.report.Compare(L"menu", ObservedMenu(shown), ExpectedMenu(run, selection));
    run.report.Compare(L"items", ObservedDetails(shown), ExpectedDetails(selection));
    if (!selection.menu.empty()) {
        run.report.Compare(L"help texts (wide, and narrow in UTF-8)", ObservedHelpTexts(shown),
                           ExpectedHelpTexts(run, selection));
    }
    for (const sample::MenuItem& item : selection.menu) {
        if (item.grayed) continue;  // the user cannot pick it
        const std::wstring text = ItemText(shown, item.command);
        // Missing counts the one check that CheckInvocation would have made, so the total stays
        // the same whether or not the item is there.
        if (text.empty()) {
            run.report.Missing(L"command +" + std::to_wstring(unsigned(item.command)) +
                               L" is not in the menu, so it cannot be picked");
            continue;
        }
        CheckInvocation(run, shown.handler.get(), text, item.command, paths);
    }
}

inline void CheckMenus(HostRun& run) {
    run.report.Info(L"For each selection: the shell's own data object (IShellFolder::GetUIObjectOf,");
    run.report.Info(L"CF_HDROP), QueryContextMenu at position 1 of a popup menu holding Explorer's");
    run.report.Info(L"Open and Properties, idCmdFirst 0x100; every item the user can pick is invoked");
    run.report.Info(L"and the agent's pipe read.");
    CheckWithoutAgent(run);
    // Held until the function returns, so that the service agent counts as running for every
    // selection below.
    TestMutex announce(kServiceAgentMutex);
    if (!announce.valid()) {
        // No selection is checked without the mutex; all of them together count as one failed
        // check.
        run.report.Missing(L"the agent's mutex Global\\pipetervanecmd_KVD cannot be created");
        return;
    }
    for (const sample::Selection& selection : sample::Selections()) CheckSelection(run, selection);
}

}  // namespace menus
