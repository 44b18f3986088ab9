// A host that loads a library, makes and uses each of its objects once and
// frees it again, 2,000 times: the process keeps its thread-local slots (the
// static runtime takes one at the first load and the library then stays, so
// no later load takes another) and its private bytes stay flat.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "oom/ShellCalls.h"

namespace {

using namespace oom;

constexpr int kCycles = 2000;
// Private bytes are compared from here on: the first cycles still grow the
// heaps of the platform (GDI+, the shell's image lists) to their working size.
constexpr int kSettleCycles = 200;

// Free thread-local slots: taken until none is left, then given back.
int FreeTlsSlots() {
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
    for (DWORD slot : taken) TlsFree(slot);
    return static_cast<int>(taken.size());
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// The platform's libraries that the two import stay loaded for the whole
// test, so that their own slots (shcore takes one at its load) are not
// counted as the libraries'.
void KeepPlatformLibrariesLoaded() {
    for (const wchar_t* name : {L"shell32.dll", L"shlwapi.dll", L"gdiplus.dll", L"ole32.dll", L"oleaut32.dll",
                                L"user32.dll", L"gdi32.dll", L"advapi32.dll", L"ws2_32.dll", L"mpr.dll",
                                L"comctl32.dll"}) {
        LoadLibraryW(name);
    }
}

// One load of a library, freed at the end of its scope.
class Library {
public:
    explicit Library(const std::wstring& path)
        : library_(path),
          getClassObject_(library_.get() ? library_.Export<DllGetClassObjectFn>("DllGetClassObject") : nullptr) {}

    bool loaded() const { return getClassObject_ != nullptr; }
    template <class Interface>
    ComPtr<Interface> Create(uint8_t classIndex, REFIID riid) const {
        return CreateThrough<Interface>(getClassObject_, classIndex, riid);
    }

private:
    dlltest::ScopedLibrary library_;
    const DllGetClassObjectFn getClassObject_;
};

// Every object of Corvalis made and used once; false when a call did not
// answer as it should.
bool UseCorvalis(const Library& library, const ShellWorld& world) {
    menutest::TestDataObject data({world.Path(L"sync\\folder"), world.Path(L"sync\\file.txt")});
    ComPtr<IContextMenu> menu = library.Create<IContextMenu>(5, IID_IContextMenu);
    ComPtr<IShellExtInit> init;
    if (!menu || FAILED(menu->QueryInterface(IID_IShellExtInit, init.put_void()))) return false;
    init->Initialize(nullptr, &data, nullptr);
    menutest::ScopedMenu popup;
    // Sync, remove from this device, remove from all devices.
    if (FAILED(menu->QueryContextMenu(popup.get(), 0, 100, 200, CMF_NORMAL)) || GetMenuItemCount(popup.get()) != 3) {
        return false;
    }
    wchar_t help[64] = {};
    if (FAILED(menu->GetCommandString(4, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(help), 64))) return false;
    TestAgentPipe pipe(kServiceAgentPipe);
    if (menutest::InvokeVerb(menu.get(), 4) != S_OK || !pipe.WaitForClient()) return false;
    bool complete = false;
    if (pipe.ReadMessages(&complete).size() != 2 || !complete) return false;
    init.reset();
    menu.reset();

    ComPtr<IExtractIconW> icon = library.Create<IExtractIconW>(6, IID_IExtractIconW);
    ComPtr<IPersistFile> file;
    if (!icon || FAILED(icon->QueryInterface(IID_IPersistFile, file.put_void()))) return false;
    file->Load(world.Path(L"sync\\report.txt.mvka").c_str(), STGM_READ);
    wchar_t location[MAX_PATH] = {};
    int index = 0;
    UINT flags = 0;
    icon->GetIconLocation(0, location, MAX_PATH, &index, &flags);
    HICON large = nullptr, small = nullptr;
    const HRESULT extracted = icon->Extract(L"", 0, &large, &small, 48 | (16 << 16));
    if (large) DestroyIcon(large);
    if (small) DestroyIcon(small);
    return extracted == S_OK && large && small;
}

// Every handler of Emberlyn made and asked once.
bool UseEmberlyn(const Library& library, const ShellWorld& world) {
    const std::wstring root = world.Path(L"sync"), file = world.Path(L"sync\\file.txt");
    const struct {
        uint8_t index;
        const std::wstring& member;
    } handlers[] = {{2, root}, {3, root}, {4, file}};
    for (const auto& h : handlers) {
        ComPtr<IShellIconOverlayIdentifier> handler =
            library.Create<IShellIconOverlayIdentifier>(h.index, IID_IShellIconOverlayIdentifier);
        if (!handler) return false;
        wchar_t path[MAX_PATH] = {};
        int index = 0, priority = -1;
        DWORD flags = 0;
        if (handler->GetOverlayInfo(path, MAX_PATH, &index, &flags) != S_OK) return false;
        if (handler->GetPriority(&priority) != S_OK || priority != 0) return false;
        // Read-write and done mark their path; read-only does not mark a read-write root.
        if (handler->IsMemberOf(h.member.c_str(), 0) != (h.index == 3 ? S_FALSE : S_OK)) return false;
    }
    return true;
}

void CheckLoadCycles(const wchar_t* fileName) {
    const bool corvalis = std::wstring(fileName) == L"Corvalis.dll";
    ShellWorld world(corvalis ? L"ShellExtCM.log" : L"ShellExtIO.log");
    ASSERT_TRUE(world.agentAnnounced());
    world.SetLogging(false);
    KeepPlatformLibrariesLoaded();
    const std::wstring path = BinFolder() + L"\\" + fileName;

    const int freeBefore = FreeTlsSlots();
    SIZE_T settled = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == kSettleCycles) settled = PrivateBytes();
        const Library library(path);
        ASSERT_TRUE(library.loaded()) << "cycle " << cycle;
        ASSERT_TRUE(corvalis ? UseCorvalis(library, world) : UseEmberlyn(library, world)) << "cycle " << cycle;
    }
    const double perCycle =
        (static_cast<double>(PrivateBytes()) - static_cast<double>(settled)) / (kCycles - kSettleCycles);
    const int freeAfter = FreeTlsSlots();
    std::printf("%ls: %d free thread-local slots before, %d after; %.0f private bytes per cycle\n", fileName,
                freeBefore, freeAfter, perCycle);

    EXPECT_GE(freeAfter, freeBefore - 1) << "thread-local slots taken by the load cycles";
    // Wine itself keeps about 96 bytes per icon that LoadImageW loads and
    // DestroyIcon frees (the menu's three bitmaps come from icons); a library
    // image or an object left behind per cycle would be kilobytes.
    EXPECT_LT(perCycle, 1024.0);
}

TEST(LoadCycles, Corvalis) { CheckLoadCycles(L"Corvalis.dll"); }
TEST(LoadCycles, Emberlyn) { CheckLoadCycles(L"Emberlyn.dll"); }

}  // namespace
