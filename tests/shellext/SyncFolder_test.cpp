// Roots and folder records of synchronised folders, on a real tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Scoped.h"
#include "core/StdAfx.h"
#include "shellext/SyncFolder.h"
#include "shellext/SyncTreeTestSupport.h"

namespace {

using synctest::TempTree;

TEST(SyncRoot, FindsTheOutermostRootAboveAPath) {
    TempTree tree;
    // Parents come before children, since each folder is made by a call that creates a single
    // level. Both Work and Work\a are roots, so the outermost one can be told from the nearest.
    tree.Root(L"Work");
    tree.Root(L"Work\\a");
    tree.Folder(L"Other");
    tree.Folder(L"Other\\.tervane");
    tree.Folder(L"Other\\.tervane\\ID");  // a folder is no marker
    const std::wstring work = tree.Path(L"Work");

    struct Case {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {tree.Path(L"Work\\a\\b.txt"), work},
        {tree.Path(L"Work\\a"), work},
        {work, work},
        {tree.Path(L"Work\\.tervane\\FolderType"), L""},
        {tree.Path(L"Work\\.tervane"), L""},
        {tree.Path(L"Work\\.TERVANE\\x"), work},  // only the exact name is the metadata
        {tree.root() + L"\\\\Work\\\\a\\", work},  // repeated and trailing separators
        {L"\\\\?\\" + tree.Path(L"Work\\x"), L"\\\\?\\" + work},
        {tree.Path(L"Other\\x"), L""},
        {tree.root(), L""},
        {L"", L""},
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\Work", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindSyncRoot(c.path), c.expected) << c.path;
    }
    EXPECT_TRUE(IsSyncRoot(work));
    // This asks about the folder itself, so the inner root counts here although FindSyncRoot
    // passes over it in favour of Work.
    EXPECT_TRUE(IsSyncRoot(tree.Path(L"Work\\a")));
    EXPECT_FALSE(IsSyncRoot(tree.Path(L"Other")));
    EXPECT_FALSE(IsSyncRoot(tree.root()));
}

// A record with every field away from its default, to see each one written.
SyncFolderRecord NonDefaultRecord() {
    SyncFolderRecord record;
    // No case expects 9 or the owner "before", so a field that the reader skipped shows up as a
    // mismatch.
    record.type = 9;
    record.mode = true;
    record.disableRemoveFromAllDevices = true;
    record.owner = L"before";
    return record;
}

void ExpectRecord(const SyncFolderRecord& record, uint32_t type, bool mode, bool disable,
                  const std::wstring& owner, const std::string& what) {
    EXPECT_EQ(record.type, type) << what;
    EXPECT_EQ(record.mode, mode) << what;
    EXPECT_EQ(record.disableRemoveFromAllDevices, disable) << what;
    EXPECT_EQ(record.owner, owner) << what;
}

// Every case returns true, even for damaged content: the result says that a source was opened, not
// that it could be parsed. Whatever the content does not supply is set back to 0, false or empty.
TEST(SyncFolderRecord, ReadsTheKeysOfTheRecordFile) {
    struct Case {
        // Lengths run straight into the text before them: in "5:user14:type" the owner is the five
        // bytes "user1", and "4:type" is the next key. Lengths count UTF-8 bytes, so the six
        // letters of "Jürgen" take 7.
        std::string content;
        uint32_t type;
        // For the low 32 bits, -4294967295 is -2^32 + 1 and leaves 1, so true; 4294967296 is 2^32
        // and leaves 0, so false; -1 leaves 4294967295 as the type.
        bool mode, disable;
        std::wstring owner;
    } cases[] = {
        {"d4:modei1e5:owner5:user14:typei2ee", 2, true, false, L"user1"},
        {"d31:disable_remove_from_all_devicesi1e4:typei1ee", 1, false, true, L""},
        {"d5:owner7:J\xc3\xbcrgen" "e", 0, false, false, L"J\u00fcrgen"},
        // integers count by their low 32 bits
        {"d31:disable_remove_from_all_devicesi-4294967295e4:modei4294967296e4:typei-1ee",
         4294967295u, false, true, L""},
        // keys of another kind read as absent
        {"d31:disable_remove_from_all_devices1:14:modeli1ee5:owneri7e4:type1:2e", 0, false, false, L""},
        {"d5:other3:abc4:typei2eeTRAILING", 2, false, false, L""},
        {"deTRAILING", 0, false, false, L""},
        {"d4:typei2e5:own", 0, false, false, L""},  // half a dictionary
        {"l4:typei2ee", 0, false, false, L""},
        {"", 0, false, false, L""},
    };
    TempTree tree;
    int index = 0;
    for (const Case& c : cases) {
        // Each case needs a root of its own, because the tree refuses to create a folder or file
        // twice and removes them only at its end.
        const std::wstring root = L"Work" + std::to_wstring(index++);
        tree.Root(root);
        tree.File(root + L"\\.tervane\\FolderType", c.content);
        // Starts afresh for each case, so that nothing read in the case before can pass for a
        // result.
        SyncFolderRecord record = NonDefaultRecord();
        EXPECT_TRUE(ReadSyncFolderRecord(tree.Path(root), record)) << c.content;
        ExpectRecord(record, c.type, c.mode, c.disable, c.owner, c.content);
    }
}

// The sources are tried in the order of the columns, and the first that opens decides, even if it
// is empty. Each holds a different type, so the number names the source that was read, and 0 means
// an empty one.
TEST(SyncFolderRecord, TakesTheFirstSourceThatOpens) {
    struct Case {
        const char* what;
        const char* folderType;  // null: no such source
        const char* orvandel;
        const char* typeStream;
        uint32_t expectedType;
    } cases[] = {
        {"all three", "d4:typei1ee", "d4:typei2ee", "d4:typei3ee", 1},
        {"an empty record file hides the streams", "", "d4:typei2ee", "d4:typei3ee", 0},
        {"both streams", nullptr, "d4:typei2ee", "d4:typei3ee", 2},
        {"an empty stream hides the next", nullptr, "", "d4:typei3ee", 0},
        {"only _TYPE", nullptr, nullptr, "d4:typei3ee", 3},
    };
    TempTree tree;
    int index = 0;
    for (const Case& c : cases) {
        const std::wstring root = L"Work" + std::to_wstring(index++);
        // Must come before the sources: it makes the metadata folder and the ID file that the
        // streams belong to.
        tree.Root(root);
        // Null leaves the source out, while "" still creates an empty one; the two lead to
        // different results.
        if (c.folderType) tree.File(root + L"\\.tervane\\FolderType", c.folderType);
        if (c.orvandel) tree.File(root + L"\\.tervane\\ID:com.marovek.Orvandel", c.orvandel);
        if (c.typeStream) tree.File(root + L"\\.tervane\\ID:_TYPE", c.typeStream);
        SyncFolderRecord record = NonDefaultRecord();
        EXPECT_TRUE(ReadSyncFolderRecord(tree.Path(root), record)) << c.what;
        EXPECT_EQ(record.type, c.expectedType) << c.what;
    }
}

// Unlike an unreadable record, which resets the fields, a missing source returns false and changes
// none of them.
TEST(SyncFolderRecord, WithoutASourceLeavesTheRecordAlone) {
    TempTree tree;
    tree.Root(L"Work");
    SyncFolderRecord record = NonDefaultRecord();
    EXPECT_FALSE(ReadSyncFolderRecord(tree.Path(L"Work"), record));
    ExpectRecord(record, 9, true, true, L"before", "no source");
    // Here even the folder is missing, which gives the same answer as a root without a record.
    EXPECT_FALSE(ReadSyncFolderRecord(tree.Path(L"Missing"), record));
    ExpectRecord(record, 9, true, true, L"before", "no root");
}

TEST(SyncFolderRecord, ReadsThroughAnExtendedLengthRoot) {
    TempTree tree;
    tree.Root(L"Work");
    tree.File(L"Work\\.tervane\\ID:_TYPE", "d4:modei1e4:typei2ee");
    SyncFolderRecord record;
    EXPECT_TRUE(ReadSyncFolderRecord(L"\\\\?\\" + tree.Path(L"Work"), record));
    ExpectRecord(record, 2, true, false, L"", "extended-length root");
}

// The limit is inclusive: 65,536 bytes are read, while 65,537 give the defaults. The call still
// returns true, just as for content that cannot be parsed.
TEST(SyncFolderRecord, RecordAbove64KiBReadsAsDefaults) {
    const std::string record = "d4:modei1e4:typei2ee";
    struct Case {
        const char* what;
        const wchar_t* source;
        size_t size;
        uint32_t expectedType;
    } cases[] = {
        {"file of exactly 64 KiB", L".tervane\\FolderType", 64u << 10, 2},
        {"file above 64 KiB", L".tervane\\FolderType", (64u << 10) + 1, 0},
        {"stream of exactly 64 KiB", L".tervane\\ID:com.marovek.Orvandel", 64u << 10, 2},
        {"stream above 64 KiB", L".tervane\\ID:com.marovek.Orvandel", (64u << 10) + 1, 0},
    };
    TempTree tree;
    int index = 0;
    for (const Case& c : cases) {
        const std::wstring root = L"Work" + std::to_wstring(index++);
        tree.Root(root);
        std::string content = record;
        // The dictionary takes the first 20 bytes and the rest is filler, so only the size can
        // make the difference between type 2 and type 0.
        content.resize(c.size, 'x');  // trailing bytes are ignored when read
        tree.File(root + L"\\" + c.source, content);
        SyncFolderRecord read = NonDefaultRecord();
        EXPECT_TRUE(ReadSyncFolderRecord(tree.Path(root), read)) << c.what;
        EXPECT_EQ(read.type, c.expectedType) << c.what;
        // The mode was true beforehand, so false for an oversized record shows that it was reset
        // and not merely left alone.
        EXPECT_EQ(read.mode, c.expectedType != 0) << c.what;
    }
}

}  // namespace
