// Every call a host makes of the two built libraries, each with what it needs
// around it, so that an out-of-memory test can run the call alone under the
// heap seam: the library loaded from bin/, a synchronised folder with a
// folder, a file and a placeholder, the agent's mutex and pipe, the overlay
// switch on, and the log switched on or off.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contextmenu/MenuTestSupport.h"
#include "core/ComPtr.h"
#include "oom/HeapSeam.h"
#include "overlay/OverlayTestSupport.h"
#include "shellext/ClassIds.h"
#include "shellext/LogTestSupport.h"

namespace oom {

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using DllInstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

inline std::wstring BinFolder() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L'\\'));
}

inline std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

inline std::wstring CurrentUser() {
    wchar_t name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return name;
}

// A built library loaded for the life of the process, its heap under the seam.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const wchar_t* fileName)
        : fileName_(fileName), module_(LoadLibraryW((BinFolder() + L"\\" + fileName).c_str())) {
        if (!module_) return;
        getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        install_ = reinterpret_cast<DllInstallFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DllInstall")));
        seamAttached_ = HeapSeam::Attach(module_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool ready() const { return module_ && getClassObject_ && install_ && seamAttached_; }
    const std::wstring& fileName() const { return fileName_; }

    HRESULT GetClassObject(uint8_t classIndex, ComPtr<IClassFactory>& factory) const {
        return getClassObject_(ClassIdGuid(classIndex), IID_IClassFactory, factory.put_void());
    }
    HRESULT Install(BOOL install) const { return install_(install, L""); }

    // A new object of the class, made the way COM makes it; null on failure.
    template <class Interface>
    ComPtr<Interface> Create(uint8_t classIndex, REFIID riid) const {
        ComPtr<IClassFactory> factory;
        ComPtr<Interface> object;
        if (SUCCEEDED(GetClassObject(classIndex, factory))) {
            factory->CreateInstance(nullptr, riid, object.put_void());
        }
        return object;
    }

private:
    std::wstring fileName_;
    HMODULE module_;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllInstallFn install_ = nullptr;
    bool seamAttached_ = false;
};

// What a host saw of one call: the answer and, where it gets more than that,
// a text of it (menu items, icon sizes, messages on the agent's pipe).
struct Answer {
    HRESULT hr = E_FAIL;
    std::string seen;
};

inline std::string Describe(const Answer& answer) {
    return Hex(answer.hr) + (answer.seen.empty() ? "" : " " + answer.seen);
}

// One call of a host. Only `call` runs under the seam; `setUp` makes what the
// call is made on and `tearDown` releases it.
struct ShellCall {
    std::string name;
    std::function<void()> setUp = [] {};
    std::function<Answer()> call;
    std::function<void()> tearDown = [] {};
    // Whether `got` is an acceptable answer beside an error code; by default
    // only the answer of a run without failures.
    std::function<bool(const Answer& normal, const Answer& got)> acceptable = [](const Answer& normal,
                                                                                 const Answer& got) {
        return got.hr == normal.hr && got.seen == normal.seen;
    };
};

// The state on disk and in the registry that the calls read.
class ShellWorld {
public:
    explicit ShellWorld(const wchar_t* logFileName)
        : log_(logFileName), tree_(L"oomtree"), announce_(kServiceAgentMutex) {
        tree_.RecordRoot(L"sync", synctest::FolderRecord(2, true, CurrentUser()));
        tree_.Folder(L"sync\\folder");
        tree_.File(L"sync\\file.txt", "content");
        tree_.Placeholder(L"sync\\report.txt.mvka", 40);
        overlay_.SetDword(1);
    }

    void SetLogging(bool on) { log_.SetSwitch(on ? 1 : 0); }
    std::wstring Path(const std::wstring& relative) const { return tree_.Path(relative); }
    bool agentAnnounced() const { return announce_.valid(); }

private:
    logtest::LogEnvironment log_;
    menutest::MenuTree tree_;
    overlaytest::OverlaySwitch overlay_;
    TestMutex announce_;
};

// The lines of a menu as a text.
inline std::string MenuText(HMENU menu) {
    std::string text;
    for (const menutest::MenuLine& line : menutest::ReadMenu(menu)) {
        text += "[" + WideToUtf8(line.text) + " " + std::to_string(line.id) + (line.grayed ? " grayed" : "") + "]";
    }
    return text;
}

// The calls of Corvalis after its first class request.
inline std::vector<ShellCall> CorvalisCalls(const LoadedLibrary& library, const ShellWorld& world) {
    struct MenuState {
        std::unique_ptr<menutest::TestDataObject> data;
        ComPtr<IClassFactory> factory;
        ComPtr<IContextMenu> menu;
        std::unique_ptr<TestAgentPipe> pipe;
        ComPtr<IExtractIconW> icon;
    };
    auto state = std::make_shared<MenuState>();
    const std::vector<std::wstring> selection = {world.Path(L"sync\\folder"), world.Path(L"sync\\file.txt")};
    const std::wstring placeholder = world.Path(L"sync\\report.txt.mvka");

    auto newMenu = [&library, state, selection] {
        state->data = std::make_unique<menutest::TestDataObject>(selection);
        state->menu = library.Create<IContextMenu>(5, IID_IContextMenu);
        ComPtr<IShellExtInit> init;
        if (state->menu && SUCCEEDED(state->menu->QueryInterface(IID_IShellExtInit, init.put_void()))) {
            init->Initialize(nullptr, state->data.get(), nullptr);
        }
    };
    auto queryMenu = [state] {
        menutest::ScopedMenu menu;
        return state->menu->QueryContextMenu(menu.get(), 0, 100, 200, CMF_NORMAL);
    };
    auto release = [state] {
        state->menu.reset();
        state->icon.reset();
        state->factory.reset();
        state->data.reset();
        state->pipe.reset();
    };
    auto newIcon = [&library, state] { state->icon = library.Create<IExtractIconW>(6, IID_IExtractIconW); };
    auto loadIcon = [state, placeholder] {
        ComPtr<IPersistFile> file;
        if (state->icon && SUCCEEDED(state->icon->QueryInterface(IID_IPersistFile, file.put_void()))) {
            file->Load(placeholder.c_str(), STGM_READ);
        }
    };

    std::vector<ShellCall> calls;
    for (uint8_t index : {uint8_t(5), uint8_t(6)}) {
        ShellCall c;
        c.name = "DllGetClassObject(" + std::to_string(index) + ")";
        c.call = [&library, state, index] {
            Answer answer;
            answer.hr = library.GetClassObject(index, state->factory);
            state->factory.reset();
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "CreateInstance(ShellContextMenu)";
        c.setUp = [&library, state] { library.GetClassObject(5, state->factory); };
        c.call = [state] {
            Answer answer;
            answer.hr = state->factory->CreateInstance(nullptr, IID_IContextMenu, state->menu.put_void());
            state->menu.reset();
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "QueryContextMenu";
        c.setUp = newMenu;
        c.call = [state] {
            menutest::ScopedMenu menu;
            Answer answer;
            answer.hr = state->menu->QueryContextMenu(menu.get(), 0, 100, 200, CMF_NORMAL);
            answer.seen = MenuText(menu.get());
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "GetCommandString";
        c.setUp = [newMenu, queryMenu] {
            newMenu();
            queryMenu();
        };
        c.call = [state] {
            wchar_t text[64] = {};
            Answer answer;
            answer.hr = state->menu->GetCommandString(4, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 64);
            answer.seen = WideToUtf8(text);
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    // Remove from this device (one message per item) and share (one message
    // with a list of all items, never offered but handled).
    for (UINT_PTR verb : {UINT_PTR(4), UINT_PTR(1)}) {
        // The worker's whole run belongs to the call: the seam is armed until it ends.
        ShellCall c;
        c.name = "InvokeCommand(" + std::to_string(verb) + ")";
        c.setUp = [newMenu, queryMenu, state] {
            newMenu();
            queryMenu();
            state->pipe = std::make_unique<TestAgentPipe>(kServiceAgentPipe);
        };
        c.call = [state, verb] {
            Answer answer;
            answer.hr = menutest::InvokeVerb(state->menu.get(), verb);
            // A worker that memory ran out for before it opened the pipe never comes.
            bool connected = false;
            while (!(connected = state->pipe->WaitForClient(20)) && HeapSeam::ThreadRunning()) {
            }
            if (connected) {
                bool complete = false;
                for (const std::string& message : state->pipe->ReadMessages(&complete)) answer.seen += message + "|";
            }
            HeapSeam::JoinThreads(30000);
            return answer;
        };
        c.tearDown = release;
        // A message that cannot be built is not sent; the others still go, each whole.
        c.acceptable = [](const Answer& normal, const Answer& got) {
            if (got.hr != normal.hr) return false;
            size_t at = 0;
            for (size_t start = 0; start < got.seen.size();) {
                const size_t end = got.seen.find('|', start);
                const std::string message = got.seen.substr(start, end - start + 1);
                at = normal.seen.find(message, at);
                if (at == std::string::npos) return false;
                at += message.size();
                start = end + 1;
            }
            return true;
        };
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "CreateInstance(ShellFileIcon)";
        c.setUp = [&library, state] { library.GetClassObject(6, state->factory); };
        c.call = [state] {
            Answer answer;
            answer.hr = state->factory->CreateInstance(nullptr, IID_IExtractIconW, state->icon.put_void());
            state->icon.reset();
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "IPersistFile::Load";
        c.setUp = newIcon;
        c.call = [state, placeholder] {
            ComPtr<IPersistFile> file;
            Answer answer;
            answer.hr = state->icon->QueryInterface(IID_IPersistFile, file.put_void());
            if (SUCCEEDED(answer.hr)) answer.hr = file->Load(placeholder.c_str(), STGM_READ);
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "GetIconLocation";
        c.setUp = [newIcon, loadIcon] {
            newIcon();
            loadIcon();
        };
        c.call = [state] {
            wchar_t file[MAX_PATH] = {};
            int index = 0;
            UINT flags = 0;
            Answer answer;
            answer.hr = state->icon->GetIconLocation(0, file, MAX_PATH, &index, &flags);
            answer.seen = "flags " + std::to_string(flags);
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "Extract";
        c.setUp = [newIcon, loadIcon] {
            newIcon();
            loadIcon();
        };
        c.call = [state] {
            HICON large = nullptr, small = nullptr;
            Answer answer;
            answer.hr = state->icon->Extract(L"", 0, &large, &small, 48 | (16 << 16));
            answer.seen = std::string(large ? "large" : "-") + (small ? " small" : " -");
            if (large) DestroyIcon(large);
            if (small) DestroyIcon(small);
            return answer;
        };
        c.tearDown = release;
        calls.push_back(c);
    }
    return calls;
}

// The calls of Emberlyn after its first class request.
inline std::vector<ShellCall> EmberlynCalls(const LoadedLibrary& library, const ShellWorld& world) {
    struct OverlayState {
        ComPtr<IClassFactory> factory;
        ComPtr<IShellIconOverlayIdentifier> handler;
    };
    auto state = std::make_shared<OverlayState>();
    auto release = [state] {
        state->handler.reset();
        state->factory.reset();
    };
    struct Handler {
        uint8_t index;
        const char* name;
        std::wstring member;  // a path it marks
    };
    const std::vector<Handler> handlers = {
        {2, "RW", world.Path(L"sync")},
        {3, "RO", world.Path(L"sync")},
        {4, "Done", world.Path(L"sync\\file.txt")},
    };

    std::vector<ShellCall> calls;
    for (const Handler& h : handlers) {
        const std::string suffix = std::string("(") + h.name + ")";
        auto newHandler = [&library, state, h] {
            state->handler = library.Create<IShellIconOverlayIdentifier>(h.index, IID_IShellIconOverlayIdentifier);
        };
        {
            ShellCall c;
            c.name = "DllGetClassObject" + suffix;
            c.call = [&library, state, h] {
                Answer answer;
                answer.hr = library.GetClassObject(h.index, state->factory);
                state->factory.reset();
                return answer;
            };
            c.tearDown = release;
            calls.push_back(c);
        }
        {
            ShellCall c;
            c.name = "CreateInstance" + suffix;
            c.setUp = [&library, state, h] { library.GetClassObject(h.index, state->factory); };
            c.call = [state] {
                Answer answer;
                answer.hr = state->factory->CreateInstance(nullptr, IID_IShellIconOverlayIdentifier,
                                                           state->handler.put_void());
                state->handler.reset();
                return answer;
            };
            c.tearDown = release;
            calls.push_back(c);
        }
        {
            ShellCall c;
            c.name = "GetOverlayInfo" + suffix;
            c.setUp = newHandler;
            c.call = [state] {
                wchar_t file[MAX_PATH] = {};
                int index = -7;
                DWORD flags = 0;
                Answer answer;
                answer.hr = state->handler->GetOverlayInfo(file, MAX_PATH, &index, &flags);
                answer.seen = WideToUtf8(file) + " " + std::to_string(index) + " " + std::to_string(flags);
                return answer;
            };
            c.tearDown = release;
            calls.push_back(c);
        }
        {
            ShellCall c;
            c.name = "GetPriority" + suffix;
            c.setUp = newHandler;
            c.call = [state] {
                int priority = -1;
                Answer answer;
                answer.hr = state->handler->GetPriority(&priority);
                answer.seen = std::to_string(priority);
                return answer;
            };
            c.tearDown = release;
            calls.push_back(c);
        }
        {
            ShellCall c;
            c.name = "IsMemberOf" + suffix;
            c.setUp = newHandler;
            c.call = [state, h] {
                Answer answer;
                answer.hr = state->handler->IsMemberOf(h.member.c_str(), FILE_ATTRIBUTE_DIRECTORY);
                return answer;
            };
            c.tearDown = release;
            calls.push_back(c);
        }
    }
    return calls;
}

// DllInstall both ways; each installation is undone outside the seam.
inline std::vector<ShellCall> InstallCalls(const LoadedLibrary& library) {
    std::vector<ShellCall> calls;
    {
        ShellCall c;
        c.name = "DllInstall(install)";
        c.call = [&library] {
            Answer answer;
            answer.hr = library.Install(TRUE);
            return answer;
        };
        c.tearDown = [&library] { library.Install(FALSE); };
        calls.push_back(c);
    }
    {
        ShellCall c;
        c.name = "DllInstall(uninstall)";
        c.setUp = [&library] { library.Install(TRUE); };
        c.call = [&library] {
            Answer answer;
            answer.hr = library.Install(FALSE);
            return answer;
        };
        c.tearDown = [&library] { library.Install(FALSE); };
        calls.push_back(c);
    }
    return calls;
}

}  // namespace oom
