// Which items the three overlay handlers mark, over real synchronised
// folders, and the log lines each decision writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "overlay/OverlayHandlers.h"
#include "overlay/OverlayTestSupport.h"
#include "shellext/Log.h"
#include "shellext/LogTestSupport.h"

namespace {

using overlaytest::Record;

// States of the EnableOverlay value that the tests below set. The telling ones differ from a plain
// DWORD in type or size: Sz1 is stored as four bytes, SzEmpty as two zero bytes, and Qword1 as
// eight bytes, which the table expects to count as off although the number is 1.
enum class Switch { Missing, Dword0, Dword1, Sz1, SzEmpty, Qword1 };

void SetSwitch(overlaytest::OverlaySwitch& overlaySwitch, Switch value) {
    const uint64_t one = 1;
    switch (value) {
        case Switch::Missing: overlaySwitch.Remove(); break;
        case Switch::Dword0: overlaySwitch.SetDword(0); break;
        case Switch::Dword1: overlaySwitch.SetDword(1); break;
        // Registry strings are stored with their terminator, so L"1" takes 4 bytes, 31 00 00 00.
        // They are not all zero, and the table expects this text to switch the overlays on.
        case Switch::Sz1: overlaySwitch.Set(REG_SZ, L"1", 2 * sizeof(wchar_t)); break;
        case Switch::SzEmpty: overlaySwitch.Set(REG_SZ, L"", sizeof(wchar_t)); break;
        case Switch::Qword1: overlaySwitch.Set(REG_QWORD, &one, sizeof one); break;
    }
}

struct Handler {
    const char* name;
    ComPtr<IShellIconOverlayIdentifier> object;
    const wchar_t* logTag;
    bool closesWithVerdict;  // the folder handlers log "OK" or "FALSE"
};

class Membership : public ::testing::Test {
protected:
    // The members are built before this body runs, in declaration order: log, switch, tree. They
    // are torn down in reverse, so the saved switch value is put back after the temporary tree's
    // destructor has run. Logging is switched on before the logger starts.
    Membership() : log_(LogFileName) {
        log_.SetSwitch(1);
        logtest::StartLogger();
    }

    // Asks one handler; checks its answer and the lines the call logged.
    void Expect(Handler& handler, const wchar_t* path, bool member, const std::string& what) {
        SCOPED_TRACE(what + " / " + handler.name);
        // Earlier calls leave their lines in the same log, so only the lines past this count
        // belong to the call under test.
        const size_t before = logtest::ReadMessages(log_.log()).size();
        // S_FALSE is a success code too, so the exact value is compared; SUCCEEDED would accept
        // both answers.
        EXPECT_EQ(handler.object->IsMemberOf(path, 0), member ? S_OK : S_FALSE);
        std::vector<std::wstring> lines = logtest::ReadMessages(log_.log());
        // The smaller count keeps the erase within the vector. If the log shrank from 5 lines to
        // 3, all 3 go and the comparison fails on an empty list instead of erasing past the end.
        lines.erase(lines.begin(), lines.begin() + std::min(before, lines.size()));
        std::vector<std::wstring> expected = {std::wstring(handler.logTag) + L" " +
                                              (path ? path : L"<NULL>")};
        if (handler.closesWithVerdict) expected.push_back(member ? L"OK" : L"FALSE");
        EXPECT_EQ(lines, expected);
    }

    logtest::LogEnvironment log_;
    overlaytest::OverlaySwitch switch_;
    overlaytest::SyncTree tree_;
};

TEST_F(Membership, TableOfItems) {
    const std::wstring user = GetCurrentUserName();
    ASSERT_FALSE(user.empty());
    // A name without letters, such as "123", would come back unchanged, and the rows for an owner
    // in another case would then test the matching owner.
    ASSERT_NE(overlaytest::OtherCase(user), user) << "the user name needs a letter";
    tree_.Root(L"RW", Record(2, true, user));
    tree_.Root(L"RO", Record(1, false, user));  // no selective synchronisation
    tree_.Root(L"NoOwner", Record(2, true, L""));
    tree_.Root(L"Other", Record(2, true, L"someone-else"));
    tree_.Root(L"Case", Record(2, true, overlaytest::OtherCase(user)));
    // Type 3 separates the two kinds of handler: neither folder handler marks the root, yet a file
    // in it is marked done.
    tree_.Root(L"Type3", Record(3, true, user));
    tree_.Folder(L"RW\\sub");
    tree_.Folder(L"Plain");
    // The same a.txt lies in every root and in the plain folder, so with the switch on only the
    // folder's record, or its absence, can explain different answers.
    for (const wchar_t* file : {L"RW\\a.txt", L"RW\\a.mvka", L"RW\\a.MVKA", L"RW\\a.mvkax",
                                L"RW\\b", L"RW\\sub\\deep.txt", L"RO\\a.txt", L"NoOwner\\a.txt",
                                L"Other\\a.txt", L"Case\\a.txt", L"Type3\\a.txt", L"Plain\\a.txt"}) {
        tree_.File(file, "x");
    }

    struct Case {
        const char* what;
        Switch value;
        std::wstring path;
        bool rw, ro, done;
    } cases[] = {
        {"read-write root", Switch::Dword1, L"RW", true, false, false},
        {"read-only root", Switch::Dword1, L"RO", false, true, false},
        {"root of another type", Switch::Dword1, L"Type3", false, false, false},
        {"switch missing", Switch::Missing, L"RW", false, false, false},
        {"switch DWORD 0", Switch::Dword0, L"RW", false, false, false},
        {"switch REG_SZ \"1\"", Switch::Sz1, L"RW", true, false, false},
        {"switch empty REG_SZ", Switch::SzEmpty, L"RW", false, false, false},
        {"switch REG_QWORD 1", Switch::Qword1, L"RW", false, false, false},
        {"empty owner", Switch::Dword1, L"NoOwner", false, false, false},
        {"other owner", Switch::Dword1, L"Other", false, false, false},
        {"owner in another case", Switch::Dword1, L"Case", false, false, false},
        {"sub-folder of a root", Switch::Dword1, L"RW\\sub", false, false, false},
        {"plain folder", Switch::Dword1, L"Plain", false, false, false},
        {"file in a root", Switch::Dword1, L"RW\\a.txt", false, false, true},
        {"file in a sub-folder", Switch::Dword1, L"RW\\sub\\deep.txt", false, false, true},
        {"file, switch REG_SZ \"1\"", Switch::Sz1, L"RW\\a.txt", false, false, true},
        {"file, switch missing", Switch::Missing, L"RW\\a.txt", false, false, false},
        {"file, switch REG_QWORD 1", Switch::Qword1, L"RW\\a.txt", false, false, false},
        {"file, switch DWORD 0", Switch::Dword0, L"RW\\a.txt", false, false, false},
        {"placeholder", Switch::Dword1, L"RW\\a.mvka", false, false, false},
        {"upper-case placeholder extension", Switch::Dword1, L"RW\\a.MVKA", false, false, true},
        {"longer extension", Switch::Dword1, L"RW\\a.mvkax", false, false, true},
        // Win32 drops a trailing dot, so this names the file "b" with an empty extension.
        {"name ending in a dot", Switch::Dword1, L"RW\\b.", false, false, true},
        {"missing file", Switch::Dword1, L"RW\\missing.txt", false, false, false},
        {"record file of a root", Switch::Dword1, L"RW\\.tervane\\FolderType", false, false, false},
        {"file, selective synchronisation off", Switch::Dword1, L"RO\\a.txt", false, false, false},
        {"file, empty owner", Switch::Dword1, L"NoOwner\\a.txt", false, false, false},
        {"file, other owner", Switch::Dword1, L"Other\\a.txt", false, false, false},
        {"file, owner in another case", Switch::Dword1, L"Case\\a.txt", false, false, false},
        {"file, any folder type", Switch::Dword1, L"Type3\\a.txt", false, false, true},
        {"file outside every root", Switch::Dword1, L"Plain\\a.txt", false, false, false},
    };
    // The handlers are made once and asked for every row, while the switch goes from on to off and
    // back. A handler that kept the first switch value would fail at the "switch missing" row.
    Handler handlers[] = {
        {"read-write", overlaytest::MakeHandler<ShellRWFolderOverlayIcon>(),
         L"ShellFolderOverlayIcon", true},
        {"read-only", overlaytest::MakeHandler<ShellROFolderOverlayIcon>(),
         L"ShellFolderOverlayIcon", true},
        {"done", overlaytest::MakeHandler<ShellDoneOverlayIcon>(), L"ShellDoneOverlayIcon", false},
    };
    for (const Case& c : cases) {
        SetSwitch(switch_, c.value);
        const std::wstring path = tree_.Path(c.path);
        const bool expected[] = {c.rw, c.ro, c.done};
        for (size_t h = 0; h < 3; ++h) Expect(handlers[h], path.c_str(), expected[h], c.what);
    }
}

TEST_F(Membership, EmptyAndNullPaths) {
    // With the switch on, a refusal below has to come from the path.
    switch_.SetDword(1);
    Handler handlers[] = {
        {"read-write", overlaytest::MakeHandler<ShellRWFolderOverlayIcon>(),
         L"ShellFolderOverlayIcon", true},
        {"done", overlaytest::MakeHandler<ShellDoneOverlayIcon>(), L"ShellDoneOverlayIcon", false},
    };
    for (Handler& handler : handlers) {
        Expect(handler, L"", false, "empty path");
        // The null path must be logged as "<NULL>", while the empty one leaves the tag followed by
        // a bare space.
        Expect(handler, nullptr, false, "null path");
    }
}

// Files and folders made outside the scratch tree, removed newest first.
class MadeOutside {
public:
    ~MadeOutside() {
        // RemoveDirectoryW takes only an empty folder, so the files in .tervane, made after it,
        // have to go first.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            it->second ? RemoveDirectoryW(it->first.c_str()) : DeleteFileW(it->first.c_str());
        }
    }
    void Folder(const std::wstring& path) {
        // A folder that already exists fails here and returns from this helper before it is
        // recorded, so the destructor never removes a folder this object did not make.
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << "left over? " << GetLastError();
        made_.emplace_back(path, true);
    }
    void File(const std::wstring& path, const std::string& content) {
        ASSERT_FALSE(PathExists(path)) << "left over";
        ASSERT_TRUE(WriteTestFile(path, content));
        made_.emplace_back(path, false);
    }

private:
    std::vector<std::pair<std::wstring, bool>> made_;  // path, is a folder
};

// Paths of four characters or fewer are never marked, even where a longer
// one is: the root of drive C: becomes a synchronised root for this test.
TEST_F(Membership, ShortPaths) {
    MadeOutside made;
    made.Folder(L"C:\\.tervane");
    made.File(L"C:\\.tervane\\ID", "");
    made.File(L"C:\\.tervane\\FolderType", Record(2, true, GetCurrentUserName()));
    made.File(L"C:\\a", "x");
    made.File(L"C:\\ab", "x");
    switch_.SetDword(1);

    Handler done = {"done", overlaytest::MakeHandler<ShellDoneOverlayIcon>(),
                    L"ShellDoneOverlayIcon", false};
    // Both files exist in the same root and have no extension, so length is the only difference
    // that matters: C:\ab counts 5 characters and is marked, C:\a counts 4 and is not.
    Expect(done, L"C:\\ab", true, "five characters");
    Expect(done, L"C:\\a", false, "four characters");
}

}  // namespace
