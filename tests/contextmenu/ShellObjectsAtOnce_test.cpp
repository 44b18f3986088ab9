// Shell threads at once creating, using and destroying Corvalis's shell
// objects, as Explorer and the file dialogs of other programs do: nothing
// crashes, every call answers, and once the last object is gone no GDI+ use
// is left and the icon cache is empty.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconCache.h"
#include "contextmenu/MenuTestSupport.h"
#include "contextmenu/PlaceholderIconTestSupport.h"
#include "contextmenu/ShellContextMenu.h"
#include "shellext/ClassIds.h"
#include "shellext/LogTestSupport.h"
#include "shellext/Module.h"

namespace {

using namespace menutest;

constexpr int kThreads = 16;
constexpr int kRounds = 25;
constexpr UINT kFirst = 100;

// One context menu through its whole life: made by its class object,
// initialised with a selection, asked for its items and their help texts.
bool UseContextMenu(const std::vector<std::wstring>& selection) {
    ComPtr<IClassFactory> factory;
    ComPtr<IContextMenu> menu;
    if (DllGetClassObject(ClassIdGuid(5), IID_IClassFactory, factory.put_void()) != S_OK ||
        factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()) != S_OK) {
        return false;
    }
    TestDataObject data(selection);
    ComPtr<IShellExtInit> init;
    if (menu->QueryInterface(IID_IShellExtInit, init.put_void()) != S_OK ||
        init->Initialize(nullptr, &data, nullptr) != S_OK) {
        return false;
    }
    ScopedMenu popup;
    AddShellItems(popup.get());
    if (FAILED(menu->QueryContextMenu(popup.get(), 1, kFirst, kFirst + 50, CMF_NORMAL))) return false;
    wchar_t text[64] = {};
    menu->GetCommandString(2, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 64);
    return ReadMenu(popup.get()).size() > 2;
}

// One placeholder icon through its whole life: made by its class object,
// loaded with a placeholder and asked for its icons.
bool UsePlaceholderIcon(const std::wstring& path, UINT sizes) {
    ComPtr<IClassFactory> factory;
    ComPtr<IExtractIconW> icon;
    if (DllGetClassObject(ClassIdGuid(6), IID_IClassFactory, factory.put_void()) != S_OK ||
        factory->CreateInstance(nullptr, IID_IExtractIconW, icon.put_void()) != S_OK) {
        return false;
    }
    ComPtr<IPersistFile> file;
    if (icon->QueryInterface(IID_IPersistFile, file.put_void()) != S_OK || file->Load(path.c_str(), STGM_READ) != S_OK) {
        return false;
    }
    wchar_t location[MAX_PATH] = {};
    int index = 0;
    UINT flags = 0;
    icon->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags);
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    const bool extracted = icon->Extract(location, UINT(index), &largeIcon, &smallIcon, sizes) == S_OK;
    const ScopedIcon largeOwner(largeIcon), smallOwner(smallIcon);
    return extracted && largeIcon && smallIcon;
}

TEST(ShellObjectsAtOnce, SixteenThreadsLeaveNoGdiplusUseAndNoCachedIcon) {
    logtest::LogEnvironment log(LogFileName);
    StartModule();
    logtest::StartLogger();
    TestMutex agent(kServiceAgentMutex);
    MenuTree tree(L"atonce");
    tree.RecordRoot(L"RW", FolderRecord(2, true, false, GetCurrentUserName()));
    tree.File(L"RW\\doc.txt", "text");
    tree.Placeholder(L"RW\\idle.mvka", -1);
    tree.Placeholder(L"RW\\half.mvka", 45);
    tree.Placeholder(L"RW\\report.docx.mvka", 100);
    const std::vector<std::wstring> selection = {tree.Path(L"RW\\half.mvka"), tree.Path(L"RW\\idle.mvka"),
                                                 tree.Path(L"RW\\doc.txt")};
    const std::vector<std::wstring> placeholders = {tree.Path(L"RW\\half.mvka"), tree.Path(L"RW\\idle.mvka"),
                                                    tree.Path(L"RW\\report.docx.mvka")};
    // One size for both icons, or two: two compositions, or one and a copy.
    const UINT sizes[] = {48 | (16 << 16), 32 | (32 << 16)};

    // A host has its window system running before the shell hands out any
    // object. Under Wine user32 loads its display driver at its first use, and
    // that first use on one thread while another loads the shell's image lists
    // deadlocks inside Wine.
    GetSystemMetrics(SM_CXMENUCHECK);

    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            // Each thread takes turns between the two kinds, half of them
            // starting with each, so that both are always alive at once.
            for (int round = 0; round < kRounds; ++round) {
                const int turn = t + round;
                const bool used = turn % 2 ? UseContextMenu(selection)
                                           : UsePlaceholderIcon(placeholders[size_t(turn / 2) % placeholders.size()],
                                                                sizes[size_t(turn / 2) % 2]);
                if (!used) ++failures;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(GdiplusUserCount, 0u) << "every shell object gave its GDI+ use back";
    EXPECT_EQ(icontest::CacheKeys(), std::vector<std::wstring>{});
}

}  // namespace
