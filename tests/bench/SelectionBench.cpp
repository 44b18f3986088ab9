// (f) Big selections: QueryContextMenu and InvokeCommand on the calling
// thread for up to 30,000 selected names, each against the platform calls it
// must make, the cost per name at 30,000 against that at 100, and where
// InvokeCommand's time goes.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>
#include <winnetwk.h>

#include "bench/BenchSections.h"
#include "util/Bencode.h"
#include "util/utilexternal.h"

namespace bench {

namespace {

constexpr UINT kFirstCommand = 1;
constexpr UINT_PTR kRemoveFromDevice = 4;  // one message per path
// Room for the universal name record and the longest path text behind it.
constexpr DWORD kUniversalNameBufferSize = 65544;

// The names of a short or traced run, and of a full one.
const std::vector<size_t> kShortCounts = {1, 100, 1000};
const std::vector<size_t> kFullCounts = {1, 100, 1000, 10000, 30000};

std::string Named(size_t count) {
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits + (count == 1 ? " name" : " names");
}

// Regular files in the fixture's root, made for the section and removed after it.
class SelectedFiles {
public:
    SelectedFiles(const std::wstring& root, size_t count) : folder_(root + L"\\Big") {
        ok_ = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
        for (size_t i = 0; ok_ && i < count; ++i) {
            items_.push_back({folder_ + L"\\item" + std::to_wstring(100000 + i) + L".txt", ItemKind::RegularFile});
            HANDLE file = CreateFileW(items_.back().path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ok_ = file != INVALID_HANDLE_VALUE;
            if (ok_) CloseHandle(file);
        }
    }
    ~SelectedFiles() {
        for (const SelectedItem& item : items_) DeleteFileW(item.path.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    SelectedFiles(const SelectedFiles&) = delete;
    SelectedFiles& operator=(const SelectedFiles&) = delete;

    bool ok() const { return ok_; }
    std::vector<SelectedItem> First(size_t count) const {
        return std::vector<SelectedItem>(items_.begin(), items_.begin() + count);
    }
    std::vector<std::wstring> FirstPaths(size_t count) const {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < count; ++i) paths.push_back(items_[i].path);
        return paths;
    }

private:
    std::wstring folder_;
    std::vector<SelectedItem> items_;
    bool ok_ = false;
};

// A handler of the library that has seen one QueryContextMenu over the
// items, so that it holds them for InvokeCommand; null, with `why` set, when
// the build has none or it does not offer the two commands of regular files.
ComPtr<IContextMenu> HandlerOver(const ShellLibrary& corvalis, const std::vector<SelectedItem>& items,
                                 std::string* why) {
    ComPtr<IContextMenu> menu = ContextMenuFor(corvalis, items, why);
    if (!menu) return menu;
    HMENU popup = CreatePopupMenu();
    const HRESULT answered = menu->QueryContextMenu(popup, 0, kFirstCommand, 0x7FFF, CMF_NORMAL);
    const int inserted = GetMenuItemCount(popup);
    DestroyMenu(popup);
    if (answered != MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6) || inserted != 2) {
        *why = "the handler does not offer the two commands of regular files";
        return ComPtr<IContextMenu>();
    }
    return menu;
}

Subject Invoking(ComPtr<IContextMenu> menu) {
    return Subject{[menu] {
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = MAKEINTRESOURCEA(kRemoveFromDevice);
        menu->InvokeCommand(&info);
    }};
}

// A subject called `times` times in a row: the cost of as many names as a
// bigger selection has, in pieces.
Subject Repeated(const Subject& piece, size_t times) {
    return Subject{[piece, times] {
        for (size_t i = 0; i < times; ++i) {
            if (piece.prepare) piece.prepare();
            piece.call();
            if (piece.finish) piece.finish();
        }
    }};
}

DWORD WINAPI ReplayWorker(void* module) {
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

// InvokeCommand of "Remove from this device" as the platform sees it on the
// calling thread: the agent's mutex, each name's universal form (through one
// buffer) and UTF-8 (its size, then the text), and the start of a worker
// that holds a module reference. The worker's own calls run on it.
class InvokeReplay {
public:
    explicit InvokeReplay(const std::vector<std::wstring>& names)
        : names_(names), universal_(kUniversalNameBufferSize) {
        for (const std::wstring& name : names_) {
            utf8_.emplace_back(WideToUtf8(name).size(), '\0');
        }
    }

    void Run() {
        if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\pipetervanecmd_KVD")) CloseHandle(mutex);
        for (size_t i = 0; i < names_.size(); ++i) {
            Convert(i);
            Encode(i);
        }
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(&ReplayWorker), &module)) {
            return;
        }
        if (HANDLE thread = CreateThread(nullptr, 0, ReplayWorker, module, 0, nullptr)) CloseHandle(thread);
    }

    // The parts of it, for every name.
    void Conversions() {
        for (size_t i = 0; i < names_.size(); ++i) Convert(i);
    }
    void Encodings() {
        for (size_t i = 0; i < names_.size(); ++i) Encode(i);
    }

private:
    void Convert(size_t i) {
        DWORD size = kUniversalNameBufferSize;
        WNetGetUniversalNameW(names_[i].c_str(), UNIVERSAL_NAME_INFO_LEVEL, universal_.data(), &size);
    }
    void Encode(size_t i) {
        const int length = static_cast<int>(names_[i].size());
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, names_[i].data(), length, nullptr, 0, nullptr, nullptr);
        WideCharToMultiByte(CP_UTF8, 0, names_[i].data(), length, &utf8_[i][0], bytes, nullptr, nullptr);
    }

    std::vector<std::wstring> names_;
    std::vector<uint8_t> universal_;
    std::vector<std::string> utf8_;
};

// The messages of a request without the conversion calls: each name's UTF-8
// in a message of its own.
Subject EncodingTheMessages(const std::vector<std::wstring>& names) {
    return Subject{[names] {
        std::deque<std::unique_ptr<BencodedDict>> queue;
        for (const std::wstring& name : names) {
            auto message = std::make_unique<BencodedDict>();
            message->InsertInt("action", 5);
            message->Insert("path", BencodedDict::MakeString(WideToUtf8(name)));
            queue.push_back(std::move(message));
        }
    }};
}

// A copy of every name, as a request takes each one out of the held list.
Subject CopyingTheNames(const std::vector<std::wstring>& names) {
    return Subject{[names] {
        for (const std::wstring& name : names) {
            const std::wstring copy(name.c_str());
            volatile wchar_t last = copy.back();  // the copy is used, so it is made
            (void)last;
        }
    }};
}

}  // namespace

void RunSelectionRows(BenchContext& context, const ShellLibrary& corvalis) {
    const bool full = !context.settings.shortMode && !context.settings.trace;
    const std::vector<size_t>& counts = full ? kFullCounts : kShortCounts;
    SelectedFiles files(context.tree.root, counts.back());
    context.table.Section("(f) big selections: regular files of the root / replay of the platform calls");
    if (!files.ok()) {
        context.table.Failure("the selected files", "cannot be made");
        return;
    }
    std::vector<ComPtr<IContextMenu>> handlers;
    for (size_t count : counts) {
        std::string why;
        handlers.push_back(HandlerOver(corvalis, files.First(count), &why));
        if (!handlers.back()) {
            context.table.Missing("QueryContextMenu and InvokeCommand, " + Named(count), why);
            return;
        }
    }

    for (size_t i = 0; i < counts.size(); ++i) {
        context.table.Ratio("QueryContextMenu, " + Named(counts[i]), QueryingContextMenu(handlers[i]),
                            QueryContextMenuReplay(files.First(counts[i]), context.tree), Goal{1.2, "<= 1.2"});
    }
    for (size_t i = 0; i < counts.size(); ++i) {
        auto replay = std::make_shared<InvokeReplay>(files.FirstPaths(counts[i]));
        context.table.Ratio("InvokeCommand, " + Named(counts[i]), Invoking(handlers[i]),
                            Subject{[replay] { replay->Run(); }}, Goal{1.2, "<= 1.2"});
    }
    if (context.settings.trace) return;  // the rows below are no replays

    // Per name: the biggest selection against as many names in selections of 100.
    const size_t big = counts.back(), times = counts.back() / 100;
    const std::string perName = "per name: " + Named(big) + " / 100";
    context.table.Ratio("QueryContextMenu " + perName, Repeated(QueryingContextMenu(handlers.back()), 1),
                        Repeated(QueryingContextMenu(handlers[1]), times), Goal{1.2, "<= 1.2"});
    context.table.Ratio("InvokeCommand " + perName, Invoking(handlers.back()),
                        Repeated(Invoking(handlers[1]), times), Goal{1.2, "<= 1.2"});

    // Where InvokeCommand's time goes, as parts of it.
    const size_t partCount = 1000;
    const std::vector<std::wstring> names = files.FirstPaths(partCount);
    const Subject invoking = Invoking(handlers[2]);
    auto parts = std::make_shared<InvokeReplay>(names);
    context.table.Section("(f) InvokeCommand, " + Named(partCount) + ": its parts / the whole call");
    context.table.Ratio("the conversion calls (WNetGetUniversalNameW)", Subject{[parts] { parts->Conversions(); }},
                        invoking, kInformational);
    context.table.Ratio("the UTF-8 conversion calls", Subject{[parts] { parts->Encodings(); }}, invoking,
                        kInformational);
    context.table.Ratio("the encoding (UTF-8 and the bencoded messages)", EncodingTheMessages(names), invoking,
                        kInformational);
    context.table.Ratio("the copy of the names", CopyingTheNames(names), invoking, kInformational);
}

}  // namespace bench
