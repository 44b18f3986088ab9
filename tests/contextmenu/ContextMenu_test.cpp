// The context menu over real synchronised folders: what it offers for a
// selection, what it logs, and what reaches the agent when a command is chosen.
#include "contextmenu/ShellContextMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>

#include "contextmenu/MenuTestSupport.h"
#include "shellext/ClassIds.h"
#include "shellext/LogTestSupport.h"
#include "shellext/Module.h"
#include "util/string/GuardedBytes.h"

namespace {

using namespace menutest;
using namespace droptest;
using namespace std::string_literals;
using Messages = std::vector<std::string>;
using Lines = std::vector<std::wstring>;

// The first id the host grants in most tests. Being far from 0, it keeps a menu id (102) distinct
// from the offset (2) that the verbs use.
constexpr UINT kFirst = 100;
// Success carrying the highest offset plus one: offsets run to 5, hence 6. It stays 6 when nothing
// is inserted, as the cases without items show.
constexpr HRESULT kShown = MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6);

// The four commands as the user sees them.
enum Item { Sync, Cancel, RemoveLocal, RemoveAll, RemoveAllGrayed };

// Each command keeps its offset whichever others are present, so Cancel is 103 even when Sync is
// absent. Offset 1 belongs to the share command, which has no line here. The third value tells
// whether the entry is grayed.
MenuLine LineOf(Item item) {
    switch (item) {
    case Sync: return {L"Sync to this device", kFirst + 2, false, nullptr};
    case Cancel: return {L"Cancel receiving", kFirst + 3, false, nullptr};
    case RemoveLocal: return {L"Remove from this device", kFirst + 4, false, nullptr};
    case RemoveAll: return {L"Remove from all devices", kFirst + 5, false, nullptr};
    case RemoveAllGrayed: return {L"Remove from all devices", kFirst + 5, true, nullptr};
    }
    return {};
}

// The log does not tell a grayed entry from an active one, so both forms of RemoveAll share the
// default line.
const wchar_t* LogLineOf(Item item) {
    switch (item) {
    case Sync: return L"Added menu item - download";
    case Cancel: return L"Added menu item - cancel downloading";
    case RemoveLocal: return L"Added menu item - remove from this";
    default: return L"Added menu item - remove from all";
    }
}

// Selects which announcing mutex, if any, exists while a case runs.
enum class Agent { None, User, Service };

// A new menu made the way the shell makes one.
ComPtr<IContextMenu> NewMenu() {
    ComPtr<IClassFactory> factory;
    // A failure is recorded without leaving the function, since ASSERT cannot be used where a
    // value is returned. The caller then gets an empty pointer.
    EXPECT_EQ(DllGetClassObject(ClassIdGuid(5), IID_IClassFactory, factory.put_void()), S_OK);
    ComPtr<IContextMenu> menu;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    }
    return menu;
}

// Gives back the first failing result. The temporary interface pointer is released on return, so
// only what the menu itself holds on the data object is left to count. Tests also pass null to
// make the menu drop its data object.
HRESULT Initialize(IContextMenu* menu, IDataObject* data) {
    ComPtr<IShellExtInit> init;
    HRESULT hr = menu->QueryInterface(IID_IShellExtInit, init.put_void());
    return SUCCEEDED(hr) ? init->Initialize(nullptr, data, nullptr) : hr;
}

class ContextMenuTest : public ::testing::Test {
protected:
    ContextMenuTest() : log_(LogFileName), tree_(L"menu") {}

    void SetUp() override {
        StartModule();
        logtest::StartLogger();
        user_ = GetCurrentUserName();
        ASSERT_FALSE(user_.empty());
        const std::wstring otherCase = synctest::OtherCase(user_);
        // With a name that has no letters, the "Cased" root would have the very same owner, and
        // its case below would expect the wrong outcome.
        ASSERT_NE(otherCase, user_) << "the user name needs a letter";

        // As the cases below use them, the arguments are the access (2 read-write, 1 read-only),
        // whether sync is selective, whether removal from all devices is disabled, and the owner.
        tree_.RecordRoot(L"RW", FolderRecord(2, true, false, user_));
        tree_.Folder(L"RW\\Sub");
        tree_.File(L"RW\\doc.txt", "text");
        // The number is the percentage received; -1 makes a placeholder that is idle.
        tree_.Placeholder(L"RW\\idle.mvka", -1);
        tree_.Placeholder(L"RW\\half.mvka", 40);
        tree_.Placeholder(L"RW\\UPPER.MVKA", -1);
        tree_.RecordRoot(L"RO", FolderRecord(1, true, false, user_));
        tree_.Folder(L"RO\\Sub");
        tree_.RecordRoot(L"NoRemoveAll", FolderRecord(2, true, true, user_));
        tree_.File(L"NoRemoveAll\\doc.txt", "text");
        tree_.RecordRoot(L"Unowned", FolderRecord(2, true, false, L""));
        tree_.File(L"Unowned\\doc.txt", "text");
        // Appending to the real name gives an owner that cannot equal the current user, whoever
        // runs the tests.
        tree_.RecordRoot(L"Other", FolderRecord(2, true, false, user_ + L"2"));
        tree_.File(L"Other\\doc.txt", "text");
        tree_.RecordRoot(L"Cased", FolderRecord(2, true, false, otherCase));
        tree_.File(L"Cased\\doc.txt", "text");
        tree_.RecordRoot(L"Full", FolderRecord(2, false, false, user_));
        tree_.File(L"Full\\doc.txt", "text");
        // A root only, without a record, so the menu finds a sync folder it knows nothing more
        // about.
        tree_.Root(L"NoRecord");
        tree_.File(L"NoRecord\\doc.txt", "text");
        // The two records disagree about selective sync, so the result tells which of them was
        // consulted: the inner one for Inner itself, the outer one for a file within it.
        tree_.RecordRoot(L"Outer", FolderRecord(2, false, false, user_));
        tree_.RecordRoot(L"Outer\\Inner", FolderRecord(2, true, false, user_));
        tree_.File(L"Outer\\Inner\\doc.txt", "text");
        tree_.Folder(L"Outside");
        tree_.File(L"Outside\\x.txt", "text");
    }

    std::vector<std::wstring> Paths(const std::vector<std::wstring>& relative) const {
        std::vector<std::wstring> paths;
        for (const std::wstring& name : relative) paths.push_back(tree_.Path(name));
        return paths;
    }

    // The log lines written since the last call.
    Lines NewLogLines() {
        Lines all = logtest::ReadMessages(log_.log());
        // With 3 lines seen and 5 in the log, the last 2 are returned. The min keeps the start
        // within the list should the log hold fewer lines than before.
        Lines fresh(all.begin() + std::min(seen_, all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }

    // Members are built in this order and destroyed in reverse, so the log environment exists
    // before the folder tree and outlives it.
    logtest::LogEnvironment log_;
    MenuTree tree_;
    std::wstring user_;
    // Number of log lines already handed out by NewLogLines.
    size_t seen_ = 0;
};

// Each case builds a fresh menu and checks four things together: the result, the entries, the menu
// style and the exact log. Commands add up over the selection, while one item that rules out
// removal from all devices grays that entry for the whole selection.
TEST_F(ContextMenuTest, OffersTheCommandsTheSelectionCallsFor) {
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
        std::vector<Item> items;
        // The line that says why nothing was inserted.
        const wchar_t* note = nullptr;
        // These defaults describe the usual case, a normal menu with the service agent running, so
        // a row names them only where it differs.
        UINT flags = CMF_NORMAL;
        Agent agent = Agent::Service;
        HRESULT result = kShown;
    } cases[] = {
        {"a folder of a read-write folder", {L"RW\\Sub"}, {Sync, RemoveLocal, RemoveAll}},
        {"a folder of a read-only folder", {L"RO\\Sub"}, {Sync, RemoveLocal, RemoveAllGrayed}},
        {"an idle placeholder", {L"RW\\idle.mvka"}, {Sync, RemoveAll}},
        {"a placeholder at 40 %, even in a read-write folder", {L"RW\\half.mvka"},
         {Cancel, RemoveAllGrayed}},
        {"a regular file", {L"RW\\doc.txt"}, {RemoveLocal, RemoveAll}},
        {"a placeholder named in capitals", {L"RW\\UPPER.MVKA"}, {Sync, RemoveAll}},
        {"one of everything", {L"RW\\Sub", L"RW\\half.mvka", L"RW\\doc.txt", L"RW\\idle.mvka"},
         {Sync, Cancel, RemoveLocal, RemoveAllGrayed}},
        {"removal from all devices disabled", {L"NoRemoveAll\\doc.txt"}, {RemoveLocal}},
        {"a record without an owner", {L"Unowned\\doc.txt"}, {RemoveLocal, RemoveAll}},
        {"other flags are not looked at", {L"RW\\doc.txt"}, {RemoveLocal, RemoveAll}, nullptr,
         CMF_EXPLORE | CMF_EXTENDEDVERBS | CMF_CANRENAME},
        {"a nested root decides by its own record", {L"Outer\\Inner"},
         {Sync, RemoveLocal, RemoveAll}},
        {"another user's folder", {L"Other\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(1) isSelectiveFolder(1) isOwner(0)"},
        {"the owner in another letter case", {L"Cased\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(1) isSelectiveFolder(1) isOwner(0)"},
        {"a folder without selective sync", {L"Full\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(1) isSelectiveFolder(0) isOwner(1)"},
        {"a root without a record", {L"NoRecord\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(1) isSelectiveFolder(0) isOwner(1)"},
        {"inside a nested root the outermost root decides", {L"Outer\\Inner\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(1) isSelectiveFolder(0) isOwner(1)"},
        {"the first item outside, the second inside", {L"Outside\\x.txt", L"RW\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(0) isSelectiveFolder(0) isOwner(1)"},
        {"the first item missing, the second inside", {L"RW\\missing.txt", L"RW\\doc.txt"}, {},
         L"Selective Sync: inSyncFolder(0) isSelectiveFolder(0) isOwner(1)"},
        {"nothing selected", {}, {},
         L"Selective Sync: inSyncFolder(0) isSelectiveFolder(0) isOwner(1)"},
        {"no service agent, though a user agent runs", {L"RW\\doc.txt"}, {},
         L"Context menu: menu will not be shown. No pipe and scope isn't USER", CMF_NORMAL,
         Agent::User, E_NOTIMPL},
        {"no agent at all", {L"RW\\doc.txt"}, {},
         L"Context menu: menu will not be shown. No pipe and scope isn't USER", CMF_NORMAL,
         Agent::None, E_NOTIMPL},
        {"the shortcut target's verbs only", {L"RW\\doc.txt"}, {}, L"Skip shortcut target",
         CMF_VERBSONLY, Agent::Service, E_NOTIMPL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mutex lives for one pass of the loop. It is gone before the next case, which may
        // need no agent or the other one.
        std::optional<TestMutex> agent;
        if (c.agent != Agent::None) {
            agent.emplace(c.agent == Agent::User ? kUserAgentMutex : kServiceAgentMutex);
        }
        TestDataObject data(Paths(c.names));
        ComPtr<IContextMenu> menu = NewMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
        ScopedMenu popup;
        AddShellItems(popup.get());
        // Called only to move the mark past the lines written while the menu was made, so that the
        // comparison below sees QueryContextMenu's lines alone.
        NewLogLines();

        EXPECT_EQ(menu->QueryContextMenu(popup.get(), 1, kFirst, kFirst + 5, c.flags), c.result);

        // Inserted from indexMenu on, between the shell's own items; the range
        // has room for every command and no more.
        std::vector<MenuLine> expected = {{L"Open", 1, false, nullptr}};
        Lines expectedLog = {L"Called context menu"};
        for (Item item : c.items) {
            expected.push_back(LineOf(item));
            expectedLog.push_back(LogLineOf(item));
        }
        expected.push_back({L"Properties", 2, false, nullptr});
        // The reason comes before the closing line. Cases refused with E_NOTIMPL stop at the
        // reason and never log the end of the handler.
        if (c.note) expectedLog.push_back(c.note);
        if (c.result == kShown) expectedLog.push_back(L"End of menu handler");
        EXPECT_EQ(ReadMenu(popup.get()), expected);
        // The style changes only when a command was inserted; otherwise the host's menu keeps the
        // style it had.
        EXPECT_EQ(MenuStyle(popup.get()), c.items.empty() ? 0u : DWORD(MNS_CHECKORBMP));
        EXPECT_EQ(NewLogLines(), expectedLog);
    }
}

// The data object counts its references and the drop lists not yet released, which makes the
// menu's ownership visible at each stage: after Initialize, after every query, after a second
// Initialize and after the menu's end.
TEST_F(ContextMenuTest, EveryRequestTakesAFreshDropListAndReleasesTheLast) {
    TestMutex agent(kServiceAgentMutex);
    TestDataObject data(Paths({L"RW\\doc.txt"}));
    {
        ComPtr<IContextMenu> menu = NewMenu();
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
        // The count excludes the test's own object on the stack, so 1 is the reference that
        // Initialize took.
        EXPECT_EQ(data.references(), 1u);
        for (int i = 1; i <= 2; ++i) {
            ScopedMenu popup;
            // The same menu is asked twice. The second round calls GetData again, giving 2 calls
            // in all but still 1 live drop list, so the first one must have been let go.
            EXPECT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 10, CMF_NORMAL), kShown);
            EXPECT_EQ(data.getDataCalls(), i);
            EXPECT_EQ(data.liveMedia(), 1) << "the previous drop list is released";
        }
        ASSERT_EQ(Initialize(menu.get(), nullptr), S_OK);
        EXPECT_EQ(data.references(), 0u) << "a new Initialize lets go of the data object";
        EXPECT_EQ(data.liveMedia(), 1) << "the selection stays until the next request";
        // Gives the menu a reference again, so that the closing brace checks that its destruction
        // gives back both the reference and the drop list.
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
    }
    EXPECT_EQ(data.references(), 0u);
    EXPECT_EQ(data.liveMedia(), 0);
}

// After a request that gave no drop list, or a block that is none, a command
// acts on no item at all, never on the count of an earlier selection or on
// bytes of the block.
TEST_F(ContextMenuTest, AFailedRequestLeavesNoSelectionBehind) {
    TestMutex agent(kServiceAgentMutex);
    const std::wstring doc = tree_.Path(L"RW\\doc.txt"), sub = tree_.Path(L"RW\\Sub");
    // Names that would be offered and sent, were the block read at all.
    const Bytes listed = WideDropBlock(doc + L'\0' + sub + L"\0\0"s);
    // GetData itself reported success, hence the 0, yet there is no usable block. The malformed
    // blocks below log the same line as a null handle.
    const wchar_t kNoBlock[] = L"Context menu: GetData failed (0); mh : 0";
    struct Case {
        const char* what;
        TestDataObject::Answer answer;
        // False means that Initialize is called with null before the second query, which then has
        // no object to ask and logs 8000ffff (E_UNEXPECTED).
        bool initialized;
        const wchar_t* logLine;
        Bytes block;
    } cases[] = {
        {"GetData fails", TestDataObject::Answer::Failure, true,
         L"Context menu: GetData failed (80004005); mh : 0"},
        {"GetData gives no handle", TestDataObject::Answer::NullHandle, true, kNoBlock},
        {"no data object", TestDataObject::Answer::DropList, false,
         L"Context menu: GetData failed (8000ffff); mh : 0"},
        {"a block of no bytes", TestDataObject::Answer::Block, true, kNoBlock, ""},
        {"a block of three bytes", TestDataObject::Answer::Block, true, kNoBlock, listed.substr(0, 3)},
        {"a block that is only its header", TestDataObject::Answer::Block, true, kNoBlock,
         listed.substr(0, sizeof(DROPFILES))},
        {"pFiles beyond the block", TestDataObject::Answer::Block, true, kNoBlock,
         WithListAt(listed, 0x7FFFFFF0)},
        {"pFiles equal to the block's size", TestDataObject::Answer::Block, true, kNoBlock,
         WithListAt(listed, DWORD(listed.size()))},
        {"pFiles inside the header", TestDataObject::Answer::Block, true, kNoBlock,
         WithListAt(listed, sizeof(DROPFILES) - 2)},
        {"a wide list without its closing NUL", TestDataObject::Answer::Block, true, kNoBlock,
         WideDropBlock(doc + L'\0' + sub + L'\0')},
        {"a narrow list without its closing NUL", TestDataObject::Answer::Block, true, kNoBlock,
         DropBlock(sizeof(DROPFILES), false, Ansi(doc) + '\0' + Ansi(sub) + '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataObject data(Paths({L"RW\\doc.txt", L"RW\\Sub"}));
        ComPtr<IContextMenu> menu = NewMenu();
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
        {
            ScopedMenu popup;
            // A good request comes first, so the menu holds two items. Without it there would be
            // nothing stale for the failed request to leave behind.
            ASSERT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 10, CMF_NORMAL), kShown);
        }
        // The menu still holds this same object; only its next answer changes.
        data.answer = c.answer;
        data.block = c.block;
        if (!c.initialized) {
            ASSERT_EQ(Initialize(menu.get(), nullptr), S_OK);
        }
        NewLogLines();
        ScopedMenu popup;
        EXPECT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 10, CMF_NORMAL), E_NOTIMPL);
        EXPECT_EQ(GetMenuItemCount(popup.get()), 0);
        EXPECT_EQ(NewLogLines(), Lines({L"Called context menu", c.logLine}));
        // Both media are gone: the earlier selection's, and whatever the failed request handed
        // over.
        EXPECT_EQ(data.liveMedia(), 0);

        // Verb 4 sends one message per item, so no items means no message. Verb 1 sends a single
        // message holding the list of files, here the empty list "le".
        const std::pair<UINT_PTR, Messages> verbs[] = {
            {4, {}}, {1, {"d6:actioni7e5:filesle4:lasti1ee"}}};
        for (const auto& verb : verbs) {
            // The pipe allows one instance, so each is closed at the end of a pass before the next
            // is made. It must exist before the command runs for the worker to find it.
            TestAgentPipe pipe(kServiceAgentPipe);
            EXPECT_EQ(InvokeVerb(menu.get(), verb.first), S_OK);
            // The agent is contacted even when there is nothing to send, so an empty message list
            // here means a connection that was opened and closed.
            ASSERT_TRUE(pipe.WaitForClient());
            EXPECT_EQ(pipe.ReadMessages(), verb.second) << "verb " << verb.first;
        }
    }
}

// Builds the bencoded dictionary for one path, its keys in sorted order: action, last, path.
// "last" is present only in the final message. Action 5 with the last path C:\A\two.txt gives
// d6:actioni5e4:lasti1e4:path12:C:\A\two.txte.
std::string PathMessage(int action, const std::wstring& path, bool last) {
    const std::string utf8 = WideToUtf8(path);
    return "d6:actioni" + std::to_string(action) + "e" + (last ? "4:lasti1e" : "") + "4:path" +
           std::to_string(utf8.size()) + ":" + utf8 + "e";
}

// The prefix counts UTF-8 bytes, not characters: "abc" becomes 3:abc, while a single "é" is given
// the length 2.
std::string Bencoded(const std::wstring& text) {
    const std::string utf8 = WideToUtf8(text);
    return std::to_string(utf8.size()) + ":" + utf8;
}

// Verbs 2 to 5 send actions 3 to 6, one message per path with the last one marked. Verb 1 sends
// action 7 with all paths in one message. The five commands run on one queried selection, so a
// command must not use it up.
TEST_F(ContextMenuTest, EachCommandReachesTheAgentWithEverySelectedPath) {
    TestMutex agent(kServiceAgentMutex);
    const std::vector<std::wstring> names = Paths({L"RW\\doc.txt", L"RW\\Sub", L"RW\\half.mvka"});
    TestDataObject data(names);
    ComPtr<IContextMenu> menu = NewMenu();
    ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
    ScopedMenu popup;
    // The query is what reads the selection; the commands below act on what it stored.
    ASSERT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 10, CMF_NORMAL), kShown);

    // The share command is never offered but is still carried out.
    const std::pair<UINT_PTR, Messages> verbs[] = {
        {1, {"d6:actioni7e5:filesl" + Bencoded(names[0]) + Bencoded(names[1]) + Bencoded(names[2]) +
             "e4:lasti1ee"}},
        {2, {PathMessage(3, names[0], false), PathMessage(3, names[1], false),
             PathMessage(3, names[2], true)}},
        {3, {PathMessage(4, names[0], false), PathMessage(4, names[1], false),
             PathMessage(4, names[2], true)}},
        {4, {PathMessage(5, names[0], false), PathMessage(5, names[1], false),
             PathMessage(5, names[2], true)}},
        {5, {PathMessage(6, names[0], false), PathMessage(6, names[1], false),
             PathMessage(6, names[2], true)}},
    };
    for (const auto& verb : verbs) {
        SCOPED_TRACE(verb.first);
        TestAgentPipe pipe(kServiceAgentPipe);
        ASSERT_TRUE(pipe.valid());
        // Drops the lines of the query, so that the check after the command sees only what the
        // command itself logged.
        NewLogLines();
        EXPECT_EQ(InvokeVerb(menu.get(), verb.first), S_OK);
        ASSERT_TRUE(pipe.WaitForClient());
        bool complete = false;
        EXPECT_EQ(pipe.ReadMessages(&complete), verb.second);
        // The client closed its end within the waits, so the list above is everything it had to
        // send.
        EXPECT_TRUE(complete);
        EXPECT_EQ(NewLogLines(), Lines{}) << "an invocation logs nothing";
    }

    // This pipe is listening throughout the refused calls, so a request sent by mistake would find
    // it and be noticed.
    TestAgentPipe pipe(kServiceAgentPipe);
    // 0 and 6 lie just outside the valid offsets 1 to 5. The third value, 102, is the menu id of
    // Sync, which must not be taken for its offset.
    for (UINT_PTR verb : {UINT_PTR(0), UINT_PTR(6), UINT_PTR(kFirst + 2)}) {
        EXPECT_EQ(InvokeVerb(menu.get(), verb), E_INVALIDARG) << verb;
    }
    // A verb given as text is refused, although the numeric ones are accepted.
    EXPECT_EQ(InvokeVerb(menu.get(), "open"), E_INVALIDARG);
    EXPECT_EQ(menu->InvokeCommand(nullptr), E_INVALIDARG);
    // A worker would have connected before InvokeCommand returned; give it time
    // to show itself. (This bounds a wait for a fault; it asserts no speed.)
    EXPECT_FALSE(pipe.WaitForClient(1500));
}

// Every well-formed shape of block: the menu decides on each name whole, and
// a command sends those same names.
TEST_F(ContextMenuTest, DecidesOnAndSendsTheSameWholeNames) {
    TestMutex agent(kServiceAgentMutex);
    // A folder whose full name is 259 characters, the most a MAX_PATH buffer holds.
    const std::wstring longFolder = L"RW\\" + std::wstring(259 - tree_.Path(L"RW\\").size(), L'f');
    // The ghost case depends on this exact length: at 259 characters, a name cut to fit MAX_PATH
    // would be precisely the folder.
    ASSERT_EQ(tree_.Path(longFolder).size(), 259u);
    tree_.Folder(longFolder);
    tree_.Placeholder(longFolder + L"\\here.mvka", -1);
    // Cut at 259 characters, this name would turn into the existing folder and be offered
    // commands. Read whole, it names nothing on disk, so no command is expected.
    const std::wstring ghost = tree_.Path(longFolder + L"\\ghost.mvka");  // not there
    const std::wstring here = tree_.Path(longFolder + L"\\here.mvka");
    // Padded to exactly 32,767 characters in all, about the longest path Windows accepts. Nothing
    // of that name exists, so it is offered no command, yet it must still be sent in full.
    const std::wstring longest = tree_.Path(L"RW\\") + std::wstring(32767 - tree_.Path(L"RW\\").size(), L'n');
    const std::wstring doc = tree_.Path(L"RW\\doc.txt"), sub = tree_.Path(L"RW\\Sub");
    struct Case {
        const char* what;
        Bytes block;
        std::vector<std::wstring> names;
        std::vector<Item> items;
    } cases[] = {
        {"a missing placeholder in a folder of 259 characters", WideDropBlock(ghost + L"\0\0"s), {ghost}, {}},
        {"a placeholder in a folder of 259 characters", WideDropBlock(here + L"\0\0"s), {here},
         {Sync, RemoveAll}},
        {"a name of 32,767 characters", WideDropBlock(longest + L"\0\0"s), {longest}, {}},
        {"narrow names", DropBlock(sizeof(DROPFILES), false, Ansi(doc) + '\0' + Ansi(sub) + "\0\0"s),
         {doc, sub}, {Sync, RemoveLocal, RemoveAll}},
        {"a list that is only its closing NUL", WideDropBlock(L"\0"s), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The paths are left empty because the answer is the case's own block, placed in the
        // object below.
        TestDataObject data({});
        data.answer = TestDataObject::Answer::Block;
        data.block = c.block;
        ComPtr<IContextMenu> menu = NewMenu();
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
        ScopedMenu popup;
        // The result is the same for every block here, including the one without names, because a
        // well-formed list counts as a successful request.
        EXPECT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 5, CMF_NORMAL), kShown);
        std::vector<MenuLine> expected;
        for (Item item : c.items) expected.push_back(LineOf(item));
        EXPECT_EQ(ReadMenu(popup.get()), expected);

        Messages sent;
        for (size_t i = 0; i < c.names.size(); ++i) {
            // Only the final name carries the mark: for two names, index 0 gives false and index 1
            // gives true. Without names nothing is expected.
            sent.push_back(PathMessage(3, c.names[i], i + 1 == c.names.size()));
        }
        TestAgentPipe pipe(kServiceAgentPipe);
        // Verb 2 is the sync command, action 3. It is invoked even where the menu did not offer
        // it, because what is compared is the names and not the offer.
        EXPECT_EQ(InvokeVerb(menu.get(), 2), S_OK);
        ASSERT_TRUE(pipe.WaitForClient());
        EXPECT_EQ(pipe.ReadMessages(), sent);
    }
}

// Only ids within the host's range and a menu id's 16 bits, and the answer
// names the range used; no id ever wraps around.
TEST_F(ContextMenuTest, InsertsOnlyTheIdsTheHostsRangeHolds) {
    TestMutex agent(kServiceAgentMutex);
    // Offers all four commands, offsets 2 to 5.
    const std::vector<std::wstring> everything = {L"RW\\Sub", L"RW\\half.mvka"};
    struct Case {
        // The range includes both ends, so 100 to 103 has room for offsets 0 to 3.
        UINT first, last;
        std::vector<UINT> ids;
        HRESULT result;
        std::vector<std::wstring> names;
    } cases[] = {
        {100, 105, {102, 103, 104, 105}, kShown, everything},
        {100, 0xFFFFFFFF, {102, 103, 104, 105}, kShown, everything},
        {100, 103, {102, 103}, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4), everything},
        {100, 101, {}, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 2), everything},
        {100, 100, {}, S_OK, everything},
        {100, 99, {}, S_OK, everything},
        {0, 0xFFFF, {2, 3, 4, 5}, kShown, everything},
        {0xFFF0, 0xFFFFFFFF, {0xFFF2, 0xFFF3, 0xFFF4, 0xFFF5}, kShown, everything},
        {0xFFFC, 0xFFFFFFFF, {0xFFFE, 0xFFFF}, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4), everything},
        {0xFFFF, 0xFFFF, {}, S_OK, everything},
        {0xFFFFFFFE, 0xFFFFFFFF, {}, S_OK, everything},
        // The answer is the range's, also when the gate stays closed.
        {100, 103, {}, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4), {L"Outside\\x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "[" << c.first << ", " << c.last << "]");
        TestDataObject data(Paths(c.names));
        ComPtr<IContextMenu> menu = NewMenu();
        ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
        ScopedMenu popup;
        // The result is the size of the usable range, at most 6. From 100 to 103 it is 4, and
        // offsets 2 and 3 fit. From 0xFFFC the 16-bit limit leaves 0xFFFC to 0xFFFF, again 4. An
        // empty range such as 100 to 99 gives 0, which is S_OK.
        EXPECT_EQ(menu->QueryContextMenu(popup.get(), 0, c.first, c.last, CMF_NORMAL), c.result);
        std::vector<UINT> ids;
        // Ids are collected in menu order, so the comparison also fixes the order of the commands.
        for (const MenuLine& line : ReadMenu(popup.get())) ids.push_back(line.id);
        EXPECT_EQ(ids, c.ids);
    }
}

// A host's structure may end before the verb; nothing beyond its size is read.
TEST_F(ContextMenuTest, AStructureTooSmallForTheVerbIsRefused) {
    TestMutex agent(kServiceAgentMutex);
    TestDataObject data(Paths({L"RW\\doc.txt"}));
    ComPtr<IContextMenu> menu = NewMenu();
    ASSERT_EQ(Initialize(menu.get(), &data), S_OK);
    ScopedMenu popup;
    ASSERT_EQ(menu->QueryContextMenu(popup.get(), 0, kFirst, kFirst + 5, CMF_NORMAL), kShown);

    // The smallest size that holds the whole verb field. On 64-bit Windows the field starts at 16
    // and is 8 bytes long, giving 24; on 32-bit it is 12 plus 4, giving 16. The other sizes tried
    // all end before the verb.
    const DWORD enough = offsetof(CMINVOKECOMMANDINFO, lpVerb) + sizeof(LPCSTR);
    for (DWORD size : {DWORD(0), DWORD(4), DWORD(8), enough}) {
        SCOPED_TRACE(size);
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = size;
        // A valid verb is set even for the small sizes, so a refusal can only come from the size
        // and not from the verb.
        info.lpVerb = MAKEINTRESOURCEA(4);
        // The size field is there whatever it says.
        GuardedBytes placed(&info, std::max<DWORD>(size, sizeof info.cbSize));
        TestAgentPipe pipe(kServiceAgentPipe);
        // The guarded copy is handed out as const, while InvokeCommand takes a plain pointer,
        // hence the cast.
        auto* placedInfo = reinterpret_cast<CMINVOKECOMMANDINFO*>(const_cast<char*>(placed.get()));
        const HRESULT hr = menu->InvokeCommand(placedInfo);
        if (size < enough) {
            EXPECT_EQ(hr, E_INVALIDARG);
            // A worker would have connected before InvokeCommand returned; give it
            // time to show itself. (This bounds a wait for a fault; it asserts no speed.)
            EXPECT_FALSE(pipe.WaitForClient(1500));
        } else {
            // At exactly this size the fields after the verb are absent, so the command must work
            // without them.
            EXPECT_EQ(hr, S_OK);
            ASSERT_TRUE(pipe.WaitForClient());
            // Verb 4 becomes action 5, and the only path is also the last one.
            EXPECT_EQ(pipe.ReadMessages(), Messages{PathMessage(5, Paths({L"RW\\doc.txt"})[0], true)});
        }
    }
}

// Neither an agent nor Initialize is needed here: the texts come from the menu object itself. Both
// the wide and the narrow forms are checked, along with shortened texts, unknown commands,
// unsupported types and missing buffers.
TEST_F(ContextMenuTest, HelpTextsAreTheMenuTexts) {
    ComPtr<IContextMenu> menu = NewMenu();
    // What a buffer of 64 characters holds when nothing was written into it.
    const std::wstring untouched(63, L'#');
    struct Case {
        UINT_PTR idCmd;
        UINT type;
        // The buffer size counts the closing NUL, so 8 leaves 7 characters: "Remove from this
        // device" is cut to "Remove ", ending in the space.
        UINT cchMax;
        HRESULT result;
        std::wstring text;  // the buffer's text afterwards
    } cases[] = {
        {4, GCS_HELPTEXTW, 8, S_OK, L"Remove "},
        {4, GCS_HELPTEXTW, 64, S_OK, L"Remove from this device"},
        {4, GCS_HELPTEXTA, 8, S_OK, L"Remove "},
        {4, GCS_HELPTEXTA, 64, S_OK, L"Remove from this device"},
        {1, GCS_HELPTEXTW, 64, S_OK, L"Share with Marovek Orvandel"},
        {1, GCS_HELPTEXTA, 64, S_OK, L"Share with Marovek Orvandel"},
        {2, GCS_HELPTEXTW, 64, S_OK, L"Sync to this device"},
        {3, GCS_HELPTEXTA, 64, S_OK, L"Cancel receiving"},
        {5, GCS_HELPTEXTW, 64, S_OK, L"Remove from all devices"},
        {4, GCS_VERBW, 64, E_INVALIDARG, untouched},
        {4, GCS_VERBA, 64, E_INVALIDARG, untouched},
        {4, GCS_VALIDATEW, 64, E_INVALIDARG, untouched},
        {0, GCS_HELPTEXTW, 64, E_INVALIDARG, untouched},
        {6, GCS_HELPTEXTA, 64, E_INVALIDARG, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "idCmd " << c.idCmd << " type " << c.type << " cchMax "
                                        << c.cchMax);
        std::wstring text;
        // The type decides the width of the buffer. GCS_VALIDATEW falls to the wide branch with
        // the other W types.
        if (c.type == GCS_HELPTEXTA || c.type == GCS_VERBA) {
            // 63 characters plus the string's own terminator make the 64 that the largest cchMax
            // promises. The filler shows whether a refused call wrote anything.
            std::string buffer(63, '#');
            EXPECT_EQ(menu->GetCommandString(c.idCmd, c.type, nullptr, &buffer[0], c.cchMax), c.result);
            // Going through uint8_t keeps a byte above 0x7F from being sign-extended when widened.
            // One character per byte is enough, since the expected texts are ASCII.
            for (const char* p = buffer.c_str(); *p; ++p) text += wchar_t(uint8_t(*p));
        } else {
            std::wstring buffer(63, L'#');
            EXPECT_EQ(menu->GetCommandString(c.idCmd, c.type, nullptr,
                                             reinterpret_cast<char*>(&buffer[0]), c.cchMax),
                      c.result);
            // Assigning from c_str stops at the first NUL, so filler left behind a shorter text is
            // not compared. Had nothing been written, all 63 filler characters would remain.
            text = buffer.c_str();
        }
        EXPECT_EQ(text, c.text);
    }
    // No buffer: refused unless nothing is to be written.
    EXPECT_EQ(menu->GetCommandString(4, GCS_HELPTEXTW, nullptr, nullptr, 8), E_POINTER);
    EXPECT_EQ(menu->GetCommandString(4, GCS_HELPTEXTA, nullptr, nullptr, 8), E_POINTER);
    // With a size of 0 there is no place even for the NUL, so the null pointer is not needed and
    // the call succeeds.
    EXPECT_EQ(menu->GetCommandString(4, GCS_HELPTEXTW, nullptr, nullptr, 0), S_OK);
}

// COM requires that asking any interface of an object for IUnknown gives the same pointer, and
// that each interface can be reached from the others. The test goes from menu to init and back,
// then checks refusals and the shared reference count.
TEST_F(ContextMenuTest, BothFacesAreOneObject) {
    ComPtr<IContextMenu> menu = NewMenu();
    ComPtr<IUnknown> unknown, fromInit;
    ComPtr<IShellExtInit> init;
    ComPtr<IContextMenu> again;
    ASSERT_EQ(menu->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, init.put_void()), S_OK);
    // The two pointers have different interface types, so they are compared as plain addresses.
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(init.get()))
        << "IUnknown is the IShellExtInit face";
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, fromInit.put_void()), S_OK);
    EXPECT_EQ(fromInit.get(), unknown.get());
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, again.put_void()), S_OK);
    EXPECT_EQ(again.get(), menu.get());

    // Starts as a non-null value, so that the null found after the refusal must have been written
    // by QueryInterface.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(menu->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Offering IContextMenu does not extend to its later versions.
    EXPECT_EQ(init->QueryInterface(IID_IContextMenu2, &other), E_NOINTERFACE);

    // menu, unknown, init, fromInit and again: five references, all counted on one object.
    EXPECT_EQ(menu->AddRef(), 6u);
    // The reference added through one interface is given back through the other. The count returns
    // to 5, leaving each ComPtr its own reference to release.
    EXPECT_EQ(init->Release(), 5u);
}

// Eight threads each make a menu and read a text at about the same moment. A menu that became
// usable before its texts were set would show up as an empty or wrong text.
TEST_F(ContextMenuTest, ConstructionsAtOnceAllFindTheTextsSet) {
    // Holds the threads back until all have been started; otherwise the first could finish before
    // the last begins, and nothing would overlap.
    std::atomic<bool> go{false};
    std::atomic<int> withoutText{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            ComPtr<IClassFactory> factory;
            ComPtr<IContextMenu> menu;
            // The order matters: when no factory was obtained, the || stops before the empty
            // pointer is used.
            if (DllGetClassObject(ClassIdGuid(5), IID_IClassFactory, factory.put_void()) != S_OK ||
                factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()) != S_OK) {
                // A failed construction counts as a missing text, so one number at the end covers
                // both faults.
                ++withoutText;
                return;
            }
            wchar_t text[64] = {};
            // The result is not looked at. The buffer starts zeroed, so a refused call leaves an
            // empty text, which the comparison below counts.
            menu->GetCommandString(2, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 64);
            if (std::wstring(text) != L"Sync to this device") ++withoutText;
        });
    }
    go = true;
    // All threads must be done before the counter is read, and before the locals they captured by
    // reference go out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(withoutText, 0);
    EXPECT_EQ(PipeScope, 2u) << "every menu addresses the service agent";
}

}  // namespace
