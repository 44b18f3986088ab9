// The machine state the benchmark runs in, made at start and put back at the
// end: a synchronised folder of its own with files, folders and placeholders,
// the overlay switch on, the log off (a log line per call would swamp every
// figure), and the service agent's pipe announced so that the context menu
// goes all the way.
#pragma once

#include <string>
#include <vector>

#include "core/Scoped.h"
#include "core/StdAfx.h"

namespace bench {

// A DWORD setting changed for the scope; the old value (or its absence) comes back.
class ScopedDwordSetting {
public:
    ScopedDwordSetting(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view, DWORD value);
    ~ScopedDwordSetting();
    ScopedDwordSetting(const ScopedDwordSetting&) = delete;
    ScopedDwordSetting& operator=(const ScopedDwordSetting&) = delete;

private:
    HKEY root_;
    std::wstring path_, name_;
    REGSAM view_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// What one selected item of the context-menu fixture is.
enum class ItemKind { RegularFile, Folder, DownloadingPlaceholder, IdlePlaceholder };

struct SelectedItem {
    std::wstring path;
    ItemKind kind;
};

// The files of the benchmark, removed with everything in them at the end.
class BenchTree {
public:
    BenchTree();
    ~BenchTree();
    BenchTree(const BenchTree&) = delete;
    BenchTree& operator=(const BenchTree&) = delete;

    bool ok() const { return ok_; }

    std::wstring base;         // everything lies below it
    std::wstring root;         // the synchronised folder: read-write, selective, owned by the user
    std::wstring deepFile;     // a regular file three levels inside the root
    std::wstring placeholder;  // a placeholder at 40 % three levels inside the root
    std::wstring outsideFile;  // a regular file in no synchronised folder
    std::vector<SelectedItem> selection;  // 100 items in the root: files, folders, placeholders

    // The record of the root, as the agent writes it, and the owner it names.
    std::string record;
    std::string owner;  // UTF-8

private:
    void Folder(const std::wstring& path);
    void File(const std::wstring& path, const std::string& content);

    bool ok_ = true;
    std::vector<std::wstring> folders_, files_;
};

// Everything above, for the run.
class BenchMachine {
public:
    BenchMachine();

    bool ok() const { return tree.ok() && agentMutex.valid(); }

    ScopedDwordSetting overlaySwitch;
    ScopedDwordSetting logSwitch;
    ScopedHandle agentMutex;
    BenchTree tree;
};

// Download status stream of a placeholder.
constexpr wchar_t kStatusStream[] = L"com.marovek.Orvandel";

}  // namespace bench
