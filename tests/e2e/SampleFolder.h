// The sample: synchronised folders laid out in a temporary folder exactly as
// the agent keeps them on disk (a ".tervane\ID" marker per root, the folder
// record in one of its three places, placeholder files with their status
// streams), and what Explorer must show for each of its items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "core/ComPtr.h"
#include "core/Scoped.h"
#include "e2e/HostReport.h"

namespace sample {

// Where the agent put a root's folder record.
enum class RecordPlace { FolderTypeFile, IdStream, TypeStream };

// One synchronised folder. FolderRecord writes type, selective and the owner into the record, and
// place decides which file or stream CreateRoot puts it in.
struct Root {
    const wchar_t* name;
    uint32_t type;  // 1 read-only, 2 read-write
    bool selective;
    bool ownedByUser;  // else owned by kOtherOwner
    RecordPlace place;
    const wchar_t* description;
};

// This must differ from the user name given to Create, or the root "Shared" would count as the
// user's own and its expected results would no longer hold.
constexpr char kOtherOwner[] = "someone.else";

// Between them the rows use every RecordPlace, and each of the two conditions, not selective and
// not owned by the user, has a root that differs from Team in that respect.
const Root kRoots[] = {
    {L"Team", 2, true, true, RecordPlace::FolderTypeFile,
     L"read-write, selective, owned by the user; record in .tervane\\FolderType"},
    {L"Library", 1, true, true, RecordPlace::IdStream,
     L"read-only, selective, owned by the user; record in stream com.marovek.Orvandel of ID"},
    {L"Shared", 2, true, false, RecordPlace::TypeStream,
     L"read-write, selective, owned by someone.else; record in stream _TYPE of ID"},
    {L"Everything", 2, false, true, RecordPlace::FolderTypeFile,
     L"read-write, not selective, owned by the user; record in .tervane\\FolderType"},
};

enum class Kind { Root, Folder, File, Shortcut, Placeholder };

// The overlay Explorer draws on an item while EnableOverlay is on.
enum class Overlay { None, ReadWrite, ReadOnly, Done };

// Parents must precede their children because CreateDirectoryW makes only the last folder of a
// path and WriteBytes makes none.
struct Item {
    const wchar_t* path;  // below the sample folder; parents come first
    Kind kind;
    Overlay overlay;
};

// A Root row needs an entry of the same name in kRoots, because CreateItem dereferences the
// FindRoot result directly. A Placeholder row needs the identical path in kPlaceholders, or its
// creation fails. Done is expected only on files and shortcuts in selective roots that the user
// owns.
const Item kItems[] = {
    {L"readme.txt", Kind::File, Overlay::None},
    {L"Team", Kind::Root, Overlay::ReadWrite},
    {L"Team\\notes.txt", Kind::File, Overlay::Done},
    {L"Team\\notes.lnk", Kind::Shortcut, Overlay::Done},
    {L"Team\\Docs", Kind::Folder, Overlay::None},
    {L"Team\\Docs\\plan.txt", Kind::File, Overlay::Done},
    {L"Team\\report.docx.mvka", Kind::Placeholder, Overlay::None},
    {L"Team\\slides.pptx.mvka", Kind::Placeholder, Overlay::None},
    {L"Team\\video.mp4.mvka", Kind::Placeholder, Overlay::None},
    {L"Team\\archive.zip.mvka", Kind::Placeholder, Overlay::None},
    {L"Team\\Photos.mvka", Kind::Placeholder, Overlay::None},
    {L"Library", Kind::Root, Overlay::ReadOnly},
    {L"Library\\manual.pdf", Kind::File, Overlay::Done},
    {L"Shared", Kind::Root, Overlay::None},
    {L"Shared\\budget.xlsx", Kind::File, Overlay::None},
    {L"Everything", Kind::Root, Overlay::ReadWrite},
    {L"Everything\\photo.jpg", Kind::File, Overlay::None},
    {L"Everything\\song.mp3.mvka", Kind::Placeholder, Overlay::None},
};

// The shortcut points at the file of the same name with ".txt".
inline std::wstring ShortcutTarget(const std::wstring& path) {
    // The four characters cut off are ".lnk", so "Team\notes.lnk" becomes "Team\notes.txt". The
    // path must have at least four characters.
    return path.substr(0, path.size() - 4) + L".txt";
}

// The stream that holds a placeholder's status.
enum class StatusStream { Orvandel, Kaltrova, QmxDown };

// StatusRecord writes this value out like any other percentage, so an unknown status is stored as
// -1.
constexpr int64_t kUnknown = -1;

// The path is the lookup key and must equal the item's path in kItems. The stored status alone
// does not decide the ring: with the same unknown status, a placeholder in Team expects none and
// one in Everything expects 0.
struct Placeholder {
    const wchar_t* path;
    StatusStream stream;
    int64_t stored;  // the percentage as the agent stores it; kUnknown: not known
    bool folder;     // stands for a folder
    int ring;        // the ring its icon shows: a percentage, or -1 for none
    const wchar_t* description;
};

const Placeholder kPlaceholders[] = {
    {L"Team\\report.docx.mvka", StatusStream::Orvandel, kUnknown, false, -1,
     L"status not known, selective root: no ring"},
    {L"Team\\slides.pptx.mvka", StatusStream::Orvandel, 0, false, 0, L"0 %"},
    {L"Team\\video.mp4.mvka", StatusStream::Kaltrova, 40, false, 40,
     L"40 %, in stream com.kaltrova.tervane"},
    {L"Team\\archive.zip.mvka", StatusStream::QmxDown, 100, false, 100,
     L"100 %, in the 8-byte stream QMXDOWN"},
    {L"Team\\Photos.mvka", StatusStream::Orvandel, kUnknown, true, -1,
     L"folder placeholder, status not known: no ring"},
    {L"Everything\\song.mp3.mvka", StatusStream::Orvandel, kUnknown, false, 0,
     L"status not known, root not selective: ring at 0 %"},
};

// The commands of the context menu, by the offset of their id from idCmdFirst.
enum class Command { Sync = 2, Cancel = 3, RemoveLocal = 4, RemoveAll = 5 };

// The action number is one above the command's offset: Sync, at offset 2, gives 3, and RemoveAll
// gives 6.
inline uint32_t ActionOf(Command command) { return uint32_t(command) + 1; }

struct MenuItem {
    Command command;
    bool grayed;
};

// The menu lists the expected items in order; an empty list means that none of the commands is
// expected.
struct Selection {
    std::vector<const wchar_t*> paths;  // all in one folder, as in Explorer
    std::vector<MenuItem> menu;
    const wchar_t* why;
};

inline std::vector<Selection> Selections() {
    using C = Command;
    const MenuItem sync{C::Sync, false}, cancel{C::Cancel, false},
        removeLocal{C::RemoveLocal, false}, removeAll{C::RemoveAll, false},
        removeAllGrayed{C::RemoveAll, true};
    return {
        {{L"Team\\Docs"}, {sync, removeLocal, removeAll}, L"a folder in a read-write root"},
        {{L"Team"}, {sync, removeLocal, removeAll}, L"the root itself"},
        {{L"Team\\notes.txt"}, {removeLocal, removeAll}, L"a regular file"},
        {{L"Team\\notes.lnk"}, {removeLocal, removeAll}, L"a shortcut"},
        {{L"Team\\report.docx.mvka"}, {sync, removeAll}, L"a placeholder, status not known"},
        {{L"Team\\Photos.mvka"}, {sync, removeAll}, L"a folder placeholder, status not known"},
        {{L"Team\\video.mp4.mvka"}, {cancel, removeAllGrayed}, L"a placeholder at 40 %"},
        {{L"Team\\archive.zip.mvka"}, {cancel, removeAllGrayed}, L"a placeholder at 100 %"},
        {{L"Team\\notes.txt", L"Team\\slides.pptx.mvka", L"Team\\report.docx.mvka"},
         {sync, cancel, removeLocal, removeAllGrayed},
         L"a file, a placeholder at 0 % and an idle one"},
        {{L"Library\\manual.pdf"}, {removeLocal, removeAllGrayed}, L"a file in a read-only root"},
        {{L"Shared\\budget.xlsx"}, {}, L"a root owned by someone else"},
        {{L"Everything\\photo.jpg"}, {}, L"a root without selective sync"},
        {{L"readme.txt", L"Team"}, {}, L"first item outside every root"},
    };
}

// An empty string means that the name could not be read.
inline std::wstring CurrentUserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    return GetUserNameW(name, &size) ? std::wstring(name) : std::wstring();
}

// A bencode string is its length, a colon and the text; "someone.else" becomes "12:someone.else".
// The length counts bytes, not characters, which matters for names outside ASCII.
inline std::string Bytes(const std::string& text) {
    return std::to_string(text.size()) + ":" + text;
}

// The folder record as the agent writes it: keys in bencode order.
inline std::string FolderRecord(const Root& root, const std::string& owner) {
    // The record of "Shared" is "d4:modei1e5:owner12:someone.else4:typei2ee". The key lengths are
    // part of the literals and must change with the key names, and the last two letters close the
    // integer and the dictionary.
    return "d4:modei" + std::string(root.selective ? "1" : "0") + "e5:owner" + Bytes(owner) +
           "4:typei" + std::to_string(root.type) + "ee";
}

inline std::string StatusRecord(const Placeholder& placeholder) {
    if (placeholder.stream == StatusStream::QmxDown) {
        // This form has no way to mark an unknown status, since -1 would turn into 0xFFFFFFFF, so
        // rows using this stream need a real percentage.
        const uint32_t value = uint32_t(placeholder.stored);
        std::string record(8, '\0');
        // The value goes into the first four bytes, low byte first, and the rest stay zero: 100
        // gives 0x64 followed by seven zero bytes.
        for (int i = 0; i < 4; ++i) record[i] = char((value >> (8 * i)) & 0xFF);
        return record;
    }
    // Photos.mvka, a folder of unknown status, gives "d10:qmx_statusi-1e8:qmx_typei2ee";
    // video.mp4.mvka gives "d10:qmx_statusi40ee". The type entry is left out for files and must
    // stay after the status to keep the keys sorted.
    return "d10:qmx_statusi" + std::to_string(placeholder.stored) + "e" +
           (placeholder.folder ? "8:qmx_typei2e" : "") + "e";
}

inline const wchar_t* StreamName(StatusStream stream) {
    switch (stream) {
    case StatusStream::Orvandel: return L"com.marovek.Orvandel";
    case StatusStream::Kaltrova: return L"com.kaltrova.tervane";
    case StatusStream::QmxDown: return L"QMXDOWN";
    }
    return L"";
}

// Creates or replaces a file, or a named stream when the path ends in ":name". The folder must
// exist already. An empty text still creates the file and counts as success, because zero bytes
// were asked for and written.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() &&
           WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The calling thread must have initialised COM, or creating the shell link fails and the answer is
// false.
inline bool WriteShortcut(const std::wstring& path, const std::wstring& target) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void())) ||
        FAILED(link->SetPath(target.c_str()))) {
        return false;
    }
    // IShellLinkW only holds the target; saving to disk goes through the same object's
    // IPersistFile interface.
    ComPtr<IPersistFile> file;
    return SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) &&
           SUCCEEDED(file->Save(path.c_str(), TRUE));
}

// The match is exact, case included, and the pointer refers to the constant table, so the caller
// does not own it.
inline const Root* FindRoot(const std::wstring& name) {
    for (const Root& root : kRoots) {
        if (name == root.name) return &root;
    }
    return nullptr;
}

// Expects the path relative to the sample folder, as in kItems, not the full path on disk.
inline const Placeholder* FindPlaceholder(const std::wstring& path) {
    for (const Placeholder& placeholder : kPlaceholders) {
        if (path == placeholder.path) return &placeholder;
    }
    return nullptr;
}

// Removes a folder with everything in it. Wine keeps named streams as files
// of their own ("name:stream") that directory listings show, so they go too.
inline void DeleteFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find.valid()) {
        do {
            const std::wstring name = data.cFileName;
            // Following these two entries would recurse into the folder itself or its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find.get(), &data));
    }
    // This works only on an empty folder, so it comes after the contents. Failures are not
    // reported here; a base folder that survives shows up when Create cannot make it.
    RemoveDirectoryW(folder.c_str());
}

// The sample in a fresh temporary folder, removed again at the end.
class SampleFolder {
public:
    // Only chooses the path and clears it; the folder itself is made by Create.
    SampleFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        wchar_t longTemp[MAX_PATH] = {};
        // The temporary path may contain short 8.3 names, so it is replaced by its long form; if
        // that fails, the path stays as it was.
        if (GetLongPathNameW(temp, longTemp, MAX_PATH)) lstrcpynW(temp, longTemp, MAX_PATH);
        // GetTempPathW ends its path with a backslash, so none is added. The process id keeps
        // hosts that run at the same time apart.
        base_ = std::wstring(temp) + L"tervane-sample-" + std::to_wstring(GetCurrentProcessId());
        // Process ids are reused, so a folder left by an earlier run may bear this name, and
        // CreateDirectoryW in Create would fail on it.
        DeleteFolderTree(base_);
    }
    ~SampleFolder() { DeleteFolderTree(base_); }
    // A copy would delete the folder in its own destructor while the other object still used it.
    SampleFolder(const SampleFolder&) = delete;
    SampleFolder& operator=(const SampleFolder&) = delete;

    const std::wstring& base() const { return base_; }
    std::wstring operator/(const std::wstring& relative) const { return base_ + L"\\" + relative; }

    // Lays out every item; answers the paths that could not be made.
    std::vector<std::wstring> Create(const std::string& userName) {
        // Creation goes on after a failure, so one missing folder also brings in the items below
        // it. The base folder is listed by its full path, the items by their relative ones.
        std::vector<std::wstring> failed;
        if (!CreateDirectoryW(base_.c_str(), nullptr)) failed.push_back(base_);
        for (const Item& item : kItems) {
            if (!CreateItem(item, userName)) failed.push_back(item.path);
        }
        return failed;
    }

private:
    bool CreateItem(const Item& item, const std::string& userName) {
        const std::wstring path = *this / item.path;
        switch (item.kind) {
        case Kind::Folder: return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
        case Kind::File: return WriteBytes(path, "Sample content of a synchronised file.\r\n");
        // In kItems notes.txt comes before notes.lnk, so the target already exists when the
        // shortcut is saved.
        case Kind::Shortcut: return WriteShortcut(path, ShortcutTarget(path));
        case Kind::Root: return CreateRoot(*FindRoot(item.path), userName);
        case Kind::Placeholder: {
            // Without a matching row nothing is written and the item counts as failed. The file is
            // made first, then the stream attached to it.
            const Placeholder* placeholder = FindPlaceholder(item.path);
            // A placeholder file is empty; its status is in one named stream.
            return placeholder && WriteBytes(path, "") &&
                   WriteBytes(path + L":" + StreamName(placeholder->stream),
                              StatusRecord(*placeholder));
        }
        }
        return false;
    }

    bool CreateRoot(const Root& root, const std::string& userName) {
        const std::wstring path = *this / root.name;
        const std::wstring metadata = path + L"\\.tervane";
        const std::wstring id = metadata + L"\\ID";
        // The order matters: each folder needs its parent, and ID must exist before the record,
        // which for two of the three places is a stream of ID.
        if (!CreateDirectoryW(path.c_str(), nullptr) ||
            !CreateDirectoryW(metadata.c_str(), nullptr) ||
            !WriteBytes(id, "sample-" + Utf8(root.name) + "\n")) {
            return false;
        }
        // The owner is the only part of the record that depends on who runs the host; the rest
        // comes from the table.
        const std::string record = FolderRecord(root, root.ownedByUser ? userName : kOtherOwner);
        switch (root.place) {
        case RecordPlace::FolderTypeFile: return WriteBytes(metadata + L"\\FolderType", record);
        case RecordPlace::IdStream: return WriteBytes(id + L":com.marovek.Orvandel", record);
        case RecordPlace::TypeStream: return WriteBytes(id + L":_TYPE", record);
        }
        return false;
    }

    // The full path without a trailing backslash, fixed by the constructor; operator/ adds the
    // separator.
    std::wstring base_;
};

}  // namespace sample
