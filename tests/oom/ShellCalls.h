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
#include "shellext/DllTestSupport.h"
#include "shellext/LogTestSupport.h"

namespace oom {

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using DllInstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

using dlltest::BinFolder;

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

// A new object of the class, made through the library's DllGetClassObject
// the way COM makes it; null on failure.
template <class Interface>
ComPtr<Interface> CreateThrough(DllGetClassObjectFn getClassObject, uint8_t classIndex, REFIID riid) {
    ComPtr<IClassFactory> factory;
    ComPtr<Interface> object;
    if (getClassObject &&
        SUCCEEDED(getClassObject(ClassIdGuid(classIndex), IID_IClassFactory, factory.put_void()))) {
        factory->CreateInstance(nullptr, riid, object.put_void());
    }
    return object;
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

    template <class Interface>
    ComPtr<Interface> Create(uint8_t classIndex, REFIID riid) const {
        return CreateThrough<Interface>(getClassObject_, classIndex, riid);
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

inline ShellCall MakeCall(std::string name, std::function<void()> setUp, std::function<Answer()> call,
                          std::function<void()> tearDown) {
    ShellCall c;
    c.name = std::move(name);
    c.setUp = std::move(setUp);
    c.call = std::move(call);
    c.tearDown = std::move(tearDown);
    return c;
}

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

// DllGetClassObject of one class, its class object released again.
inline ShellCall ClassObjectCall(const LoadedLibrary& library, const std::string& name, uint8_t classIndex) {
    ShellCall c;
    c.name = "DllGetClassObject(" + name + ")";
    c.call = [&library, classIndex] {
        ComPtr<IClassFactory> factory;
        Answer answer;
        answer.hr = library.GetClassObject(classIndex, factory);
        return answer;
    };
    return c;
}

// CreateInstance of one class object, the object released again.
inline ShellCall CreateInstanceCall(const LoadedLibrary& library, const std::string& name, uint8_t classIndex,
                                    REFIID riid) {
    auto factory = std::make_shared<ComPtr<IClassFactory>>();
    ShellCall c;
    c.name = "CreateInstance(" + name + ")";
    c.setUp = [&library, factory, classIndex] { library.GetClassObject(classIndex, *factory); };
    c.call = [factory, &riid] {
        ComPtr<IUnknown> object;
        Answer answer;
        answer.hr = (*factory)->CreateInstance(nullptr, riid, object.put_void());
        return answer;
    };
    c.tearDown = [factory] { factory->reset(); };
    return c;
}

// The calls of Corvalis after its first class request.
inline std::vector<ShellCall> CorvalisCalls(const LoadedLibrary& library, const ShellWorld& world) {
    struct MenuState {
        std::unique_ptr<menutest::TestDataObject> data;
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

    auto menuQueried = [newMenu, queryMenu] {
        newMenu();
        queryMenu();
    };
    auto iconLoaded = [newIcon, loadIcon] {
        newIcon();
        loadIcon();
    };

    std::vector<ShellCall> calls = {
        ClassObjectCall(library, "5", 5),
        ClassObjectCall(library, "6", 6),
        CreateInstanceCall(library, "ShellContextMenu", 5, IID_IContextMenu),
    };
    calls.push_back(MakeCall(
        "QueryContextMenu", newMenu,
        [state] {
            menutest::ScopedMenu menu;
            Answer answer;
            answer.hr = state->menu->QueryContextMenu(menu.get(), 0, 100, 200, CMF_NORMAL);
            answer.seen = MenuText(menu.get());
            return answer;
        },
        release));
    calls.push_back(MakeCall(
        "GetCommandString", menuQueried,
        [state] {
            wchar_t text[64] = {};
            Answer answer;
            answer.hr = state->menu->GetCommandString(4, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 64);
            answer.seen = WideToUtf8(text);
            return answer;
        },
        release));
    // Remove from this device (one message per item) and share (one message
    // with a list of all items, never offered but handled).
    for (UINT_PTR verb : {UINT_PTR(4), UINT_PTR(1)}) {
        // The worker's whole run belongs to the call: the seam is armed until it ends.
        ShellCall c;
        c.name = "InvokeCommand(" + std::to_string(verb) + ")";
        c.setUp = [menuQueried, state] {
            menuQueried();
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
    calls.push_back(CreateInstanceCall(library, "ShellFileIcon", 6, IID_IExtractIconW));
    calls.push_back(MakeCall(
        "IPersistFile::Load", newIcon,
        [state, placeholder] {
            ComPtr<IPersistFile> file;
            Answer answer;
            answer.hr = state->icon->QueryInterface(IID_IPersistFile, file.put_void());
            if (SUCCEEDED(answer.hr)) answer.hr = file->Load(placeholder.c_str(), STGM_READ);
            return answer;
        },
        release));
    calls.push_back(MakeCall(
        "GetIconLocation", iconLoaded,
        [state] {
            wchar_t file[MAX_PATH] = {};
            int index = 0;
            UINT flags = 0;
            Answer answer;
            answer.hr = state->icon->GetIconLocation(0, file, MAX_PATH, &index, &flags);
            answer.seen = "flags " + std::to_string(flags);
            return answer;
        },
        release));
    calls.push_back(MakeCall(
        "Extract", iconLoaded,
        [state] {
            HICON large = nullptr, small = nullptr;
            Answer answer;
            answer.hr = state->icon->Extract(L"", 0, &large, &small, 48 | (16 << 16));
            answer.seen = std::string(large ? "large" : "-") + (small ? " small" : " -");
            if (large) DestroyIcon(large);
            if (small) DestroyIcon(small);
            return answer;
        },
        release));
    return calls;
}

// The calls of Emberlyn after its first class request.
inline std::vector<ShellCall> EmberlynCalls(const LoadedLibrary& library, const ShellWorld& world) {
    auto handler = std::make_shared<ComPtr<IShellIconOverlayIdentifier>>();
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
        calls.push_back(ClassObjectCall(library, h.name, h.index));
        calls.push_back(CreateInstanceCall(library, h.name, h.index, IID_IShellIconOverlayIdentifier));
        // A call of a handler made outside the seam.
        auto handlerCall = [&library, handler, h](const std::string& name, std::function<Answer()> call) {
            return MakeCall(
                name + "(" + h.name + ")",
                [&library, handler, h] {
                    *handler = library.Create<IShellIconOverlayIdentifier>(h.index, IID_IShellIconOverlayIdentifier);
                },
                std::move(call), [handler] { handler->reset(); });
        };
        calls.push_back(handlerCall("GetOverlayInfo", [handler] {
            wchar_t file[MAX_PATH] = {};
            int index = -7;
            DWORD flags = 0;
            Answer answer;
            answer.hr = (*handler)->GetOverlayInfo(file, MAX_PATH, &index, &flags);
            answer.seen = WideToUtf8(file) + " " + std::to_string(index) + " " + std::to_string(flags);
            return answer;
        }));
        calls.push_back(handlerCall("GetPriority", [handler] {
            int priority = -1;
            Answer answer;
            answer.hr = (*handler)->GetPriority(&priority);
            answer.seen = std::to_string(priority);
            return answer;
        }));
        calls.push_back(handlerCall("IsMemberOf", [handler, h] {
            Answer answer;
            answer.hr = (*handler)->IsMemberOf(h.member.c_str(), FILE_ATTRIBUTE_DIRECTORY);
            return answer;
        }));
    }
    return calls;
}

// DllInstall both ways; each installation is undone outside the seam.
inline std::vector<ShellCall> InstallCalls(const LoadedLibrary& library) {
    auto install = [&library](BOOL on) {
        return [&library, on] {
            Answer answer;
            answer.hr = library.Install(on);
            return answer;
        };
    };
    auto uninstall = [&library] { library.Install(FALSE); };
    return {
        MakeCall("DllInstall(install)", [] {}, install(TRUE), uninstall),
        MakeCall("DllInstall(uninstall)", [&library] { library.Install(TRUE); }, install(FALSE), uninstall),
    };
}

}  // namespace oom
