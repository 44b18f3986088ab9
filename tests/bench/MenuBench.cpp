// (b) QueryContextMenu, which Explorer calls on every right-click, against
// the platform calls its algorithm makes for the same selection.
#include <memory>

#include "core/StdAfx.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "bench/BenchSections.h"
#include "bench/DropDataObject.h"
#include "bench/PlatformReplay.h"
#include "contextmenu/GdiOwners.h"

namespace bench {

namespace {

constexpr UINT kFirstCommand = 1;

// One item that the algorithm inserts for a selection.
struct MenuInsert {
    UINT commandId;
    UINT bitmapIndex;
    bool grayed;
    const wchar_t* text;
};

// The items for a selection in the fixture's root (read-write, selective,
// owned by the user), by the rules of the menu.
std::vector<MenuInsert> ExpectedItems(const std::vector<SelectedItem>& items) {
    bool anyFolder = false, anyRegular = false, anyIdle = false, anyDownloading = false;
    for (const SelectedItem& item : items) {
        anyFolder |= item.kind == ItemKind::Folder;
        anyRegular |= item.kind == ItemKind::RegularFile || item.kind == ItemKind::Folder;
        anyIdle |= item.kind == ItemKind::IdlePlaceholder;
        anyDownloading |= item.kind == ItemKind::DownloadingPlaceholder;
    }
    std::vector<MenuInsert> inserts;
    if (anyFolder || anyIdle) inserts.push_back({2, 0, false, L"Sync to this device"});
    if (anyDownloading) inserts.push_back({3, 0, false, L"Cancel receiving"});
    if (anyFolder || anyRegular) inserts.push_back({4, 1, false, L"Remove from this device"});
    inserts.push_back({5, 2, anyDownloading, L"Remove from all devices"});
    return inserts;
}

// QueryContextMenu as the platform sees it: the selection from the data
// object, the agent's mutex, the attributes of every item, the first item's
// root with its record and the user name, every placeholder's status, and
// the inserts with their bitmaps.
class MenuReplay {
public:
    MenuReplay(const std::vector<SelectedItem>& items, const BenchTree& tree, const HBITMAP* bitmaps)
        : paths_(Paths(items)),
          data_(MakeDropDataObject(paths_)),
          firstRoot_(items.front().path),
          firstMarker_(MarkerOf(items.front().path)),
          record_(tree.root, tree.owner),
          inserts_(ExpectedItems(items)),
          bitmaps_(bitmaps) {
        for (const SelectedItem& item : items) {
            const bool placeholder = item.kind == ItemKind::DownloadingPlaceholder ||
                                     item.kind == ItemKind::IdlePlaceholder;
            statuses_.push_back(placeholder ? std::make_shared<StatusReadReplay>(item.path) : nullptr);
        }
    }
    ~MenuReplay() { Release(); }
    MenuReplay(const MenuReplay&) = delete;
    MenuReplay& operator=(const MenuReplay&) = delete;

    void Run(HMENU menu) {
        Release();
        ReplayTakeDropList(data_.get(), medium_);
        if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\pipetervanecmd_KVD")) {
            CloseHandle(mutex);
        }
        for (size_t i = 0; i < paths_.size(); ++i) {
            const wchar_t* name = paths_[i].c_str();
            GetFileAttributesW(name);
            if (i == 0) {
                firstRoot_.Run();
                ReplayIsFile(firstMarker_.c_str());
                record_.Run();
                ReplayUserName();  // the record names an owner
            }
            PathFindExtensionW(name);
            if (statuses_[i]) statuses_[i]->Run();
        }
        UINT position = 0;
        for (const MenuInsert& insert : inserts_) {
            InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING | (insert.grayed ? MF_GRAYED : 0),
                        kFirstCommand + insert.commandId, insert.text);
            MENUITEMINFOW item = {};
            item.cbSize = sizeof item;
            item.fMask = MIIM_BITMAP;
            item.hbmpItem = bitmaps_[insert.bitmapIndex];
            SetMenuItemInfoW(menu, position, TRUE, &item);
            MENUINFO info = {};
            info.cbSize = sizeof info;
            info.fMask = MIM_STYLE;
            info.dwStyle = MNS_CHECKORBMP;
            SetMenuInfo(menu, &info);
            ++position;
        }
    }

private:
    static std::vector<std::wstring> Paths(const std::vector<SelectedItem>& items) {
        std::vector<std::wstring> paths;
        for (const SelectedItem& item : items) paths.push_back(item.path);
        return paths;
    }
    void Release() {
        if (medium_.hGlobal) ReleaseStgMedium(&medium_);
        medium_ = STGMEDIUM{};
    }

    std::vector<std::wstring> paths_;  // the names the handler reads out of the block
    ComPtr<IDataObject> data_;
    STGMEDIUM medium_ = {};
    FindRootReplay firstRoot_;
    std::wstring firstMarker_;
    RecordReadReplay record_;
    std::vector<std::shared_ptr<StatusReadReplay>> statuses_;
    std::vector<MenuInsert> inserts_;
    const HBITMAP* bitmaps_;
};

// What differs between the handler's menu and the expected items; empty when
// they are the same.
std::string CompareMenu(HMENU menu, const std::vector<MenuInsert>& expected) {
    const int count = GetMenuItemCount(menu);
    if (count != static_cast<int>(expected.size())) {
        return "the handler inserts " + std::to_string(count) + " items, the replay " +
               std::to_string(expected.size());
    }
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        const bool grayed = (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
        if (id != kFirstCommand + expected[i].commandId || grayed != expected[i].grayed) {
            return "item " + std::to_string(i) + " differs from the replay's";
        }
    }
    return std::string();
}

// A subject on a fresh menu per call, destroyed after it.
template <class Call>
Subject OnFreshMenu(Call call) {
    auto menu = std::make_shared<HMENU>(nullptr);
    Subject subject;
    subject.prepare = [menu] { *menu = CreatePopupMenu(); };
    subject.call = [menu, call] { call(*menu); };
    subject.finish = [menu] { DestroyMenu(*menu); };
    return subject;
}

// A context-menu handler of the library, initialised with the selection as
// Explorer does it; null, with `why` set, when the build has none.
ComPtr<IContextMenu> MenuFor(const ShellLibrary& corvalis, const std::vector<SelectedItem>& items,
                             std::string* why) {
    ComPtr<IShellExtInit> init = corvalis.Create<IShellExtInit>(5, IID_IShellExtInit, why);
    ComPtr<IContextMenu> menu;
    if (!init) return menu;
    if (FAILED(init->QueryInterface(IID_IContextMenu, menu.put_void()))) {
        *why = "no IContextMenu";
        return menu;
    }
    std::vector<std::wstring> paths;
    for (const SelectedItem& item : items) paths.push_back(item.path);
    init->Initialize(nullptr, MakeDropDataObject(paths).get(), nullptr);
    return menu;
}

// Menu-check sized bitmaps for a replay's items, as the handler has its own:
// their owners and their handles by bitmap index.
struct ReplayBitmaps {
    std::vector<ScopedBitmap> owners;
    std::vector<HBITMAP> handles;
};

std::shared_ptr<ReplayBitmaps> MakeReplayBitmaps() {
    const int cx = GetSystemMetrics(SM_CXMENUCHECK), cy = GetSystemMetrics(SM_CYMENUCHECK);
    auto bitmaps = std::make_shared<ReplayBitmaps>();
    for (int i = 0; i < 3; ++i) {
        bitmaps->owners.emplace_back(CreateBitmap(cx, cy, 1, 32, nullptr));
        bitmaps->handles.push_back(bitmaps->owners.back().get());
    }
    return bitmaps;
}

Subject Querying(ComPtr<IContextMenu> menu) {
    return OnFreshMenu([menu](HMENU target) {
        menu->QueryContextMenu(target, 0, kFirstCommand, 0x7FFF, CMF_NORMAL);
    });
}

}  // namespace

void RunMenuRows(BenchContext& context, const ShellLibrary& corvalis) {
    context.table.Section("(b) QueryContextMenu / replay of its platform calls");
    const std::shared_ptr<ReplayBitmaps> bitmaps = MakeReplayBitmaps();

    const std::vector<SelectedItem>& selection = context.tree.selection;
    for (size_t count : {size_t(1), size_t(10), size_t(100)}) {
        const std::string label = std::to_string(count) + (count == 1 ? " item" : " items") +
                                  " (files, folders, placeholders)";
        const std::vector<SelectedItem> items(selection.begin(), selection.begin() + count);
        std::string why;
        ComPtr<IContextMenu> menu = MenuFor(corvalis, items, &why);
        if (!menu) {
            context.table.Missing(label, why);
            continue;
        }
        HMENU check = CreatePopupMenu();
        const HRESULT answered = menu->QueryContextMenu(check, 0, kFirstCommand, 0x7FFF, CMF_NORMAL);
        std::string difference = CompareMenu(check, ExpectedItems(items));
        DestroyMenu(check);
        if (answered != MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6)) difference = "unexpected answer";
        if (!difference.empty()) {
            context.table.Failure(label, difference);
            continue;
        }
        auto replay = std::make_shared<MenuReplay>(items, context.tree, bitmaps->handles.data());
        Subject reference = OnFreshMenu([replay, bitmaps](HMENU target) { replay->Run(target); });
        std::string ignored;
        if (ComPtr<IContextMenu> menuBefore = MenuFor(context.corvalisBefore, items, &ignored)) {
            // A right-click on one item: the record read is most of its time.
            const Before before{Querying(menuBefore), count == 1 ? kFasterThanLanded : kInformational};
            context.table.Ratio(label, Querying(menu), reference, Goal{1.2, "<= 1.2"}, Reference::Replay, &before);
        } else {
            context.table.Ratio(label, Querying(menu), reference, Goal{1.2, "<= 1.2"});
        }
    }

    // One item of each kind: every way through the handler, at a cost that
    // allows many calls.
    const std::vector<SelectedItem> eachKind(selection.begin(), selection.begin() + 4);
    std::string why;
    if (ComPtr<IContextMenu> menu = MenuFor(corvalis, eachKind, &why)) {
        context.leaks.push_back({"QueryContextMenu, one item of each kind", Querying(menu)});
    }
}

ComPtr<IContextMenu> ContextMenuFor(const ShellLibrary& corvalis, const std::vector<SelectedItem>& items,
                                    std::string* why) {
    return MenuFor(corvalis, items, why);
}

Subject QueryingContextMenu(ComPtr<IContextMenu> menu) { return Querying(std::move(menu)); }

Subject QueryContextMenuReplay(const std::vector<SelectedItem>& items, const BenchTree& tree) {
    const std::shared_ptr<ReplayBitmaps> bitmaps = MakeReplayBitmaps();
    auto replay = std::make_shared<MenuReplay>(items, tree, bitmaps->handles.data());
    return OnFreshMenu([replay, bitmaps](HMENU target) { replay->Run(target); });
}

}  // namespace bench
