/*
 * Builds the machine state on construction and undoes it on destruction, so the lifetime of one
 * BenchMachine spans a run. Registry values are saved before they are overwritten, and files and
 * folders are noted as they are made, which tells the destructors what to put back or remove. A
 * file or folder that cannot be made is reported on stderr and clears the tree's ok flag, while
 * construction carries on.
 */
#include "bench/BenchMachine.h"

#include <algorithm>
#include <cstdio>

#include "fs/util/Handle.h"
#include "util/utilexternal.h"

namespace bench {

namespace {

const wchar_t kSettingsKey[] = L"Software\\Marovek\\Tervane";
const wchar_t kServiceAgentMutex[] = L"Global\\pipetervanecmd_KVD";

// The process id keeps runs that overlap apart. GetEnvironmentVariableW gives 0 for a missing
// variable and the needed size, MAX_PATH or more, for one that does not fit; both fall back to the
// temp folder, whose trailing backslash is cut because the join adds its own.
std::wstring BaseFolder() {
    wchar_t profile[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        GetTempPathW(MAX_PATH, profile);
        length = static_cast<DWORD>(wcslen(profile));
        if (length > 0 && profile[length - 1] == L'\\') profile[length - 1] = L'\0';
    }
    return std::wstring(profile) + L"\\tervane-bench-" + std::to_wstring(GetCurrentProcessId());
}

// Converts in two passes, first for the size, then into the string. The explicit length keeps a
// terminator out of the count, and empty text gives an empty string.
std::string Utf8(const std::wstring& text) {
    std::string utf8;
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size,
                        nullptr, nullptr);
    return utf8;
}

// The prefix counts bytes, not characters, so text must already be UTF-8: "root" becomes "4:root".
std::string BencodedString(const std::string& text) {
    return std::to_string(text.size()) + ":" + text;
}

// folder\NNN-suffix
std::wstring ItemPath(const std::wstring& folder, size_t i, const wchar_t* suffix) {
    // Item 7 gives "007-"; eight characters leave room for six digits, the dash and the
    // terminator.
    wchar_t number[8];
    swprintf(number, 8, L"%03u-", static_cast<unsigned>(i));
    return folder + L"\\" + number + suffix;
}

}  // namespace

ScopedDwordSetting::ScopedDwordSetting(HKEY root, const wchar_t* path, const wchar_t* name,
                                       REGSAM view, DWORD value)
    : root_(root), path_(path), name_(name), view_(view) {
    ScopedRegKey key;
    if (RegCreateKeyExW(root_, path, 0, nullptr, 0, KEY_READ | KEY_WRITE | view_, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS) {
        return;
    }
    DWORD size = 0;
    // The first query yields only type and size, the second the bytes. Keeping the type lets a
    // value that was no DWORD come back unchanged.
    if (RegQueryValueExW(key.get(), name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegQueryValueExW(key.get(), name, nullptr, &type_, data_.data(), &size) ==
                   ERROR_SUCCESS;
    }
    RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Removes the value if there was none before; a key the constructor had to create stays. The same
// view flag as at the start leads to the same key.
ScopedDwordSetting::~ScopedDwordSetting() {
    ScopedRegKey key;
    if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_WRITE | view_, key.put()) != ERROR_SUCCESS) return;
    if (existed_) {
        RegSetValueExW(key.get(), name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    } else {
        RegDeleteValueW(key.get(), name_.c_str());
    }
}

BenchTree::BenchTree() {
    base = BaseFolder();
    // A run stopped half way leaves its tree behind, and Wine hands out the
    // same process ids again: a tree under our name is a dead run's.
    DeleteTree(base.c_str());
    root = base + L"\\Orvandel";
    const std::wstring inner = root + L"\\Projects\\2024";
    deepFile = inner + L"\\report.docx";
    placeholder = inner + L"\\draft.docx.mvka";
    outsideFile = base + L"\\Outside\\notes.txt";

    owner = Utf8(GetCurrentUserName());
    // Bencode wants dictionary keys sorted, hence mode, owner, type. For the owner "root" this is
    // d4:modei1e5:owner4:root4:typei2ee.
    record = "d4:modei1e5:owner" + BencodedString(owner) + "4:typei2ee";
    const std::string downloading = "d10:qmx_statusi40e8:qmx_typei1ee";
    const std::string idle = "d8:qmx_typei1ee";

    Folder(base);
    Folder(root);
    Folder(root + L"\\.tervane");
    File(root + L"\\.tervane\\ID", "");
    File(root + L"\\.tervane\\FolderType", record);
    Folder(root + L"\\Projects");
    Folder(inner);
    File(deepFile, "report");
    File(placeholder, "");
    // CREATE_NEW applies to the stream here, so the existing file is no obstacle. The other order
    // would fail, as making the stream also makes its file.
    File(placeholder + L":" + kStatusStream, downloading);
    Folder(base + L"\\Outside");
    File(outsideFile, "notes");

    // Files, folders and placeholders by turns, as a mixed selection is.
    const std::wstring selected = root + L"\\Selection";
    Folder(selected);
    for (size_t i = 0; i < 100; ++i) {
        // Gives 25 items of each kind; the first ten hold 3, 3, 2 and 2 of them.
        switch (i % 4) {
        case 0:
            selection.push_back({ItemPath(selected, i, L"notes.txt"), ItemKind::RegularFile});
            File(selection.back().path, "notes");
            break;
        case 1:
            selection.push_back({ItemPath(selected, i, L"folder"), ItemKind::Folder});
            Folder(selection.back().path);
            break;
        case 2:
            selection.push_back(
                {ItemPath(selected, i, L"draft.docx.mvka"), ItemKind::DownloadingPlaceholder});
            File(selection.back().path, "");
            File(selection.back().path + L":" + kStatusStream, downloading);
            break;
        default:
            selection.push_back(
                {ItemPath(selected, i, L"photo.jpg.mvka"), ItemKind::IdlePlaceholder});
            File(selection.back().path, "");
            File(selection.back().path + L":" + kStatusStream, idle);
            break;
        }
    }
}

BenchTree::~BenchTree() {
    // Streams were made after their files, so the reverse order removes them first.
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) DeleteFileW(file->c_str());
    // RemoveDirectoryW takes only empty folders, so files go first and then children before
    // parents.
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        RemoveDirectoryW(folder->c_str());
    }
}

// Parents must be made first. An existing folder counts as a failure and is not noted, so the
// destructor leaves it alone.
void BenchTree::Folder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        std::fprintf(stderr, "bench: cannot create folder %ls (%lu)\n", path.c_str(), GetLastError());
        ok_ = false;
        return;
    }
    folders_.push_back(path);
}

void BenchTree::File(const std::wstring& path, const std::string& content) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.valid() ||
        !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr)) {
        std::fprintf(stderr, "bench: cannot write %ls (%lu)\n", path.c_str(), GetLastError());
        ok_ = false;
        return;
    }
    files_.push_back(path);
}

// Members are destroyed in reverse order of declaration: the tree goes first, the settings come
// back last. The mutex is created unowned; if the name already exists, the call opens it and ok()
// still holds.
BenchMachine::BenchMachine()
    : overlaySwitch(HKEY_CURRENT_USER, kSettingsKey, L"EnableOverlay", 0, 1),
      logSwitch(HKEY_LOCAL_MACHINE, kSettingsKey, L"ShellExtLog", KEY_WOW64_64KEY, 0),
      agentMutex(CreateMutexW(nullptr, FALSE, kServiceAgentMutex)) {}

}  // namespace bench
