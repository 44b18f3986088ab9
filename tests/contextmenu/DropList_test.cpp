// The drop block walk: every name of a well-formed block, as the platform
// reads them, and nothing at all of a block that is not one, without a read
// beyond its last byte.
#include "contextmenu/DropList.h"

#include <gtest/gtest.h>

#include <vector>

#include <shellapi.h>

#include "contextmenu/DropBlockTestSupport.h"
#include "util/string/GuardedBytes.h"
#include "util/utilexternal.h"

namespace {

using namespace droptest;
using namespace std::string_literals;
using Names = std::vector<std::wstring>;

// Compares ParseDropList and ReadDropList with hand-made drop blocks, using the platform's
// DragQueryFileW as the reference for well-formed ones. Raw blocks are parsed from guarded memory,
// so a read past the last byte faults instead of passing unnoticed. Tests that expect an empty
// list start from one that already holds a name, which shows that the parser clears old content.
// This helper flattens a list into a vector that can be compared as a whole.
Names NamesOf(const DropList& list) {
    Names names;
    for (uint32_t i = 0; i < list.size(); ++i) names.push_back(list[i]);
    return names;
}

// What the platform reads out of the same block.
Names PlatformNames(const Bytes& block) {
    // DragQueryFileW takes a global handle, so the bytes are copied into one, which is freed again
    // below.
    HGLOBAL copy = GlobalCopy(block);
    const HDROP drop = static_cast<HDROP>(copy);
    Names names;
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With no buffer the call returns the length without the NUL, hence the 1 added. For C:\a
        // it returns 4, the buffer gets 5 characters, and the second call returns 4 again, so the
        // resize drops the NUL.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, &name[0], static_cast<UINT>(name.size())));
        names.push_back(name);
    }
    GlobalFree(copy);
    return names;
}

DropList Holding(const wchar_t* name) {
    DropList list;
    list.Append(name, wcslen(name));
    return list;
}

TEST(DropList, ReadsEveryNameOfAWellFormedBlockWhole) {
    // 3 characters of drive prefix and 32764 of filler make 32,767.
    const std::wstring longName = L"C:\\" + std::wstring(32764, L'n');
    struct Case {
        const char* what;
        Bytes block;
        Names expected;
    } cases[] = {
        {"two wide names", WideDropBlock(L"C:\\A\\b.txt\0C:\\A\\sub\0\0"s), {L"C:\\A\\b.txt", L"C:\\A\\sub"}},
        {"a name of 32,767 characters", WideDropBlock(longName + L"\0\0"s), {longName}},
        {"narrow names, one beyond ASCII", DropBlock(sizeof(DROPFILES), false, "C:\\x.txt\0C:\\caf\xe9\0\0"s),
         {L"C:\\x.txt", L"C:\\caf\u00e9"}},
        {"a wide list at an odd offset, behind a gap", DropBlock(27, true, Wide(L"C:\\odd\0\0"s)), {L"C:\\odd"}},
        {"bytes after the closing NUL are no names", WideDropBlock(L"C:\\a\0\0C:\\junk"s), {L"C:\\a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asking the platform first separates a badly built block from a parser error: if this
        // fails, the test ends before the parser is run.
        ASSERT_EQ(PlatformNames(c.block), c.expected) << "the fixture itself";
        // Ending at a no-access page: the walk stops at the closing NUL.
        GuardedBytes bytes(c.block.data(), c.block.size());
        DropList list;
        ASSERT_TRUE(ParseDropList(bytes.get(), c.block.size(), list));
        EXPECT_EQ(NamesOf(list), c.expected);
        EXPECT_EQ(list.size(), c.expected.size());
    }
}

// The platform counts one empty name here; the list has none.
TEST(DropList, AListThatIsOnlyItsClosingNulHasNoNames) {
    for (bool wide : {true, false}) {
        // The list is one NUL of the width in question: 2 zero bytes after the header when wide, 1
        // when narrow. This counts as a well-formed block, so parsing returns true with no names.
        const Bytes block = DropBlock(sizeof(DROPFILES), wide, wide ? Wide(L"\0"s) : "\0"s);
        GuardedBytes bytes(block.data(), block.size());
        DropList list = Holding(L"C:\\stale");
        EXPECT_TRUE(ParseDropList(bytes.get(), block.size(), list)) << "wide " << wide;
        EXPECT_TRUE(list.empty()) << "wide " << wide;
    }
}

TEST(DropList, ABlockThatIsNoDropListGivesNoNames) {
    const Bytes header = DropBlock(sizeof(DROPFILES), true, "");
    // The list is 6 wide characters, 12 bytes, behind the header. The rows below move only pFiles,
    // so the offset alone makes those blocks invalid.
    const Bytes oneName = WideDropBlock(L"C:\\a\0\0"s);
    struct Case {
        const char* what;
        Bytes block;
    } cases[] = {
        {"no bytes", ""},
        {"three bytes", header.substr(0, 3)},
        {"only the header", header},
        {"pFiles far beyond the block", WithListAt(oneName, 0x7FFFFFF0)},
        {"pFiles at the block's end", WithListAt(oneName, DWORD(oneName.size()))},
        {"pFiles at the block's start", WithListAt(oneName, 0)},
        {"pFiles one byte inside the header", WithListAt(oneName, sizeof(DROPFILES) - 1)},
        {"a wide list without its closing NUL", WideDropBlock(L"C:\\a\0C:\\b\0"s)},
        {"a wide list whose last name is not ended", WideDropBlock(L"C:\\a\0C:\\b"s)},
        {"a wide list whose closing NUL lacks its second byte", WideDropBlock(L"C:\\a\0"s) + '\0'},
        {"a narrow list without its closing NUL", DropBlock(sizeof(DROPFILES), false, "C:\\a\0C:\\b\0"s)},
        {"a narrow list whose last name is not ended", DropBlock(sizeof(DROPFILES), false, "C:\\a\0C:\\b"s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBytes bytes(c.block.data(), c.block.size());
        DropList list = Holding(L"C:\\stale");
        // Failure is all or nothing: a list such as C:\a, C:\b without its closing NUL holds two
        // complete names, yet neither may remain in the result.
        EXPECT_FALSE(ParseDropList(bytes.get(), c.block.size(), list));
        EXPECT_TRUE(list.empty());
    }
}

TEST(DropList, AGlobalBlockIsReadByItsSizeAndLeftUnlocked) {
    struct Case {
        const char* what;
        Bytes block;
        bool complete;
    } cases[] = {
        {"a well-formed block", WideDropBlock(L"C:\\a\0\0"s), true},
        {"a block without its closing NUL", WideDropBlock(L"C:\\a\0"s), false},
        {"a block of no bytes", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For no bytes, GlobalAlloc with GMEM_MOVEABLE still returns a handle, but one without
        // memory behind it, so the row tests a valid handle that cannot be read.
        HGLOBAL block = GlobalCopy(c.block);
        ASSERT_NE(block, nullptr);
        DropList list = Holding(L"C:\\stale");
        EXPECT_EQ(ReadDropList(block, list), c.complete);
        EXPECT_EQ(NamesOf(list), c.complete ? Names{L"C:\\a"} : Names{});
        // The low byte of GlobalFlags is the lock count. It has to be back at 0 on the failing
        // rows as well, so each way out must undo its lock.
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
        GlobalFree(block);
    }
    DropList list = Holding(L"C:\\stale");
    // A null handle is refused like a malformed block, and the old name is cleared here too.
    EXPECT_FALSE(ReadDropList(nullptr, list));
    EXPECT_TRUE(list.empty());
}

}  // namespace
