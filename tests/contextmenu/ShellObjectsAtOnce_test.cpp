// Shell threads at once creating, using and destroying Corvalis's shell
// objects, as Explorer and the file dialogs of other programs do: nothing
// crashes, every call answers, and once the last object is gone no GDI+ use
// is left.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/MenuTestSupport.h"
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

TEST(ShellObjectsAtOnce, SixteenThreadsLeaveNoGdiplusUseBehind) {
    logtest::LogEnvironment log(LogFileName);
    StartModule();
    logtest::StartLogger();
    TestMutex agent(kServiceAgentMutex);
    MenuTree tree(L"atonce");
    tree.RecordRoot(L"RW", FolderRecord(2, true, false, GetCurrentUserName()));
    tree.File(L"RW\\doc.txt", "text");
    tree.Placeholder(L"RW\\idle.mvka", -1);
    tree.Placeholder(L"RW\\half.mvka", 45);
    const std::vector<std::wstring> selection = {tree.Path(L"RW\\half.mvka"), tree.Path(L"RW\\idle.mvka"),
                                                 tree.Path(L"RW\\doc.txt")};

    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (!UseContextMenu(selection)) ++failures;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(GdiplusUserCount, 0u) << "every shell object gave its GDI+ use back";
}

}  // namespace
