// Explorer's part in overlay icons: every registered identifier, created and
// asked for its icon and priority once, then asked per item in priority
// order; the first that claims an item draws its overlay.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "core/ComPtr.h"
#include "e2e/HostReport.h"
#include "e2e/ShellRegistry.h"

namespace explorer {

struct OverlayHandler {
    shellreg::Extension extension;
    std::wstring label;  // the name without the product text, e.g. "Done"
    ComPtr<IShellIconOverlayIdentifier> object;
    HRESULT created = E_FAIL;
    int priority = 0;
    HRESULT infoResult = E_FAIL;
    std::wstring iconFile;
    int iconIndex = -1;
    DWORD flags = 0;
};

inline std::vector<OverlayHandler> LoadOverlayHandlers(const std::wstring& namePrefix) {
    std::vector<OverlayHandler> handlers;
    for (shellreg::Extension& extension : shellreg::OverlayIdentifiers()) {
        OverlayHandler handler;
        handler.label = extension.name.compare(0, namePrefix.size(), namePrefix) == 0
                            ? extension.name.substr(namePrefix.size())
                            : extension.name;
        handler.extension = std::move(extension);
        handler.created =
            CoCreateInstance(handler.extension.clsid, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IShellIconOverlayIdentifier, handler.object.put_void());
        if (SUCCEEDED(handler.created)) {
            wchar_t file[MAX_PATH] = {};
            handler.infoResult =
                handler.object->GetOverlayInfo(file, MAX_PATH, &handler.iconIndex, &handler.flags);
            handler.iconFile = file;
            handler.object->GetPriority(&handler.priority);
        }
        handlers.push_back(std::move(handler));
    }
    // Equal priorities keep the order of the names.
    std::stable_sort(
        handlers.begin(), handlers.end(),
        [](const OverlayHandler& a, const OverlayHandler& b) { return a.priority < b.priority; });
    return handlers;
}

// What Explorer learns about one item: each handler's answer, and the
// overlay drawn (the label of the first that answered S_OK, or "none").
struct OverlayAnswer {
    std::wstring drawn = L"none";
    std::wstring answers;
};

inline OverlayAnswer AskOverlays(const std::vector<OverlayHandler>& handlers,
                                 const std::wstring& path) {
    OverlayAnswer answer;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD shellAttributes =
        SFGAO_FILESYSTEM | ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? SFGAO_FOLDER : 0);
    bool drawn = false;
    for (const OverlayHandler& handler : handlers) {
        if (!handler.object) continue;
        HRESULT hr = handler.object->IsMemberOf(path.c_str(), shellAttributes);
        if (!answer.answers.empty()) answer.answers += L", ";
        answer.answers += handler.label + L" " +
                          (hr == S_OK      ? L"S_OK"
                           : hr == S_FALSE ? L"S_FALSE"
                                           : Hex(uint32_t(hr)));
        if (hr == S_OK && !drawn) {
            answer.drawn = handler.label;
            drawn = true;
        }
    }
    return answer;
}

}  // namespace explorer
