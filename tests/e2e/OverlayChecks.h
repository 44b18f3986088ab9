// The overlay Explorer draws on every item of the sample, with the per-user
// switch EnableOverlay on and off.
#pragma once

#include <string>
#include <vector>

#include "e2e/ExplorerOverlays.h"
#include "e2e/HostRun.h"
#include "e2e/OverlaySwitch.h"

namespace overlays {

// Where the shell takes the handler's picture from: an icon file next to
// Emberlyn.dll when one is installed, else the library's own icon group.
inline std::wstring ShownInfo(const HostRun& run, const explorer::OverlayHandler& handler) {
    // CheckOverlays compares this text with the one from ExpectedInfo, so both functions must keep
    // the same wording, order and punctuation.
    std::wstring file = handler.iconFile;
    // The trailing backslash keeps a sibling folder whose name merely begins the same from
    // matching. Case is ignored, and a match is shortened to an ellipsis so that the text does not
    // depend on where the libraries lie. An icon from elsewhere keeps its full path and so fails
    // the comparison.
    const std::wstring folder = run.binFolder + L"\\";
    if (_wcsnicmp(file.c_str(), folder.c_str(), folder.size()) == 0) {
        file = L"\u2026\\" + file.substr(folder.size());
    }
    std::wstring text = ShownResult(handler.infoResult) + L", " + file;
    if (handler.flags & ISIOI_ICONINDEX) text += L" index " + std::to_wstring(handler.iconIndex);
    text += L", flags " + std::to_wstring(handler.flags) + L", priority " +
            std::to_wstring(handler.priority);
    // The picture itself must load.
    HICON icon = nullptr;
    // An index counts only when the handler sets ISIOI_ICONINDEX; otherwise the first icon of the
    // file is tried. The load needs the full path, not the shortened text.
    const int index = (handler.flags & ISIOI_ICONINDEX) ? handler.iconIndex : 0;
    if (ExtractIconExW(handler.iconFile.c_str(), index, &icon, nullptr, 1) == 1 && icon) {
        DestroyIcon(icon);
    } else {
        // ExpectedInfo never contains these words, so a picture that does not load fails the
        // comparison.
        text += L", its icon does not load";
    }
    return text;
}

inline std::wstring ExpectedInfo(const HostRun& run, const product::OverlayFacts& facts) {
    const std::wstring iconFile = run.Library(facts.iconFile);
    // The expectation follows the disk. With ro.ico absent, the RO row gives index 1 and flags 3,
    // which is ISIOI_ICONFILE (1) plus ISIOI_ICONINDEX (2); with it present, flag 1 alone is
    // expected.
    if (GetFileAttributesW(iconFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return L"S_OK, \u2026\\" + std::wstring(facts.iconFile) + L", flags 1, priority 0";
    }
    return L"S_OK, \u2026\\Emberlyn.dll index " + std::to_wstring(facts.iconGroup) +
           L", flags 3, priority 0";
}

inline std::wstring ExpectedAnswers(sample::Overlay overlay) {
    std::wstring answers;
    // ReadOnly gives "Done S_FALSE, RO S_OK, RW S_FALSE"; None matches no row and gives S_FALSE
    // throughout.
    for (const product::OverlayFacts& facts : product::kOverlays) {
        if (!answers.empty()) answers += L", ";
        answers += std::wstring(facts.suffix) + (facts.overlay == overlay ? L" S_OK" : L" S_FALSE");
    }
    return answers;
}

inline void CheckOverlays(HostRun& run) {
    const std::vector<explorer::OverlayHandler> handlers =
        explorer::LoadOverlayHandlers(product::kOverlayPrefix);
    std::wstring order;
    for (const explorer::OverlayHandler& handler : handlers) {
        order += (order.empty() ? L"" : L", ") + handler.label;
    }
    std::wstring expectedOrder;
    for (const product::OverlayFacts& facts : product::kOverlays) {
        expectedOrder += (expectedOrder.empty() ? L"" : L", ") + std::wstring(facts.suffix);
    }
    run.report.Compare(L"identifiers in the order Explorer asks them", order, expectedOrder);
    int created = 0;
    for (const product::OverlayFacts& facts : product::kOverlays) {
        const explorer::OverlayHandler* handler = nullptr;
        for (const explorer::OverlayHandler& candidate : handlers) {
            if (candidate.label == facts.suffix) handler = &candidate;
        }
        // A handler that was not found already shows as a difference in the order comparison
        // above.
        if (!handler) continue;
        if (!handler->object) {
            run.report.Missing(CreationFailure(std::wstring(L"the overlay handler ") + facts.suffix,
                                               handler->created, handler->extension.server));
            continue;
        }
        ++created;
        run.report.Compare(std::wstring(facts.suffix) + L" GetOverlayInfo",
                           ShownInfo(run, *handler), ExpectedInfo(run, facts));
    }
    if (created == 0) {
        // The count equals the comparisons given up by returning here: one per item with the
        // switch on and one for all items with it off, 18 + 1 = 19.
        run.report.Missing(L"no overlay handler could be created, so no item can be checked",
                           int(std::size(sample::kItems)) + 1);
        return;
    }

    // The constructor records the user's value, so this object must exist before the first Set;
    // its destructor puts the value back when the function ends.
    explorer::ScopedOverlaySwitch overlaySwitch;
    if (!overlaySwitch.Set(true)) run.report.Missing(L"EnableOverlay cannot be set");
    run.report.Info(L"");
    run.report.Info(L"EnableOverlay 1:");
    for (const sample::Item& item : sample::kItems) {
        explorer::OverlayAnswer answer = explorer::AskOverlays(handlers, run.sample / item.path);
        run.report.Compare(
            item.path, answer.drawn + L"  (" + answer.answers + L")",
            product::OverlayLabel(item.overlay) + L"  (" + ExpectedAnswers(item.overlay) + L")");
    }
    if (!overlaySwitch.Set(false)) run.report.Missing(L"EnableOverlay cannot be cleared");
    std::wstring drawn;
    for (const sample::Item& item : sample::kItems) {
        explorer::OverlayAnswer answer = explorer::AskOverlays(handlers, run.sample / item.path);
        // Only items that still show an overlay are collected, so a failure names them, for
        // example "Team RW".
        if (answer.drawn != L"none")
            drawn += (drawn.empty() ? L"" : L", ") + std::wstring(item.path) + L" " + answer.drawn;
    }
    run.report.Compare(L"EnableOverlay 0: overlays on the " +
                           std::to_wstring(std::size(sample::kItems)) + L" items",
                       drawn.empty() ? L"none" : drawn, L"none");
}

}  // namespace overlays
