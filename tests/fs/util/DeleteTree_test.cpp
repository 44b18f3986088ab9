/*
 * Runs DeleteTree on real folders and checks both its answer and what is left on disk. Each test
 * builds its tree below a TempDir of its own. The answer covers the whole tree: one entry left
 * behind makes it false, though the rest is gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

class DeleteTreeTest : public ::testing::Test {
protected:
    TempDir dir{L"deltree"};
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST_F(DeleteTreeTest, RemovesNestedFoldersAndReadOnlyFiles) {
    for (const wchar_t* folder : {L"t", L"t\\a", L"t\\a\\b", L"t\\empty"}) {
        ASSERT_TRUE(CreateDirectoryW(At(folder).c_str(), nullptr));
    }
    // The last two names start with dots but are ordinary files. A walk that skipped more than
    // exactly "." and ".." would leave them, and the folder could not be removed.
    for (const wchar_t* file : {L"t\\f", L"t\\a\\g", L"t\\a\\b\\h", L"t\\.hidden", L"t\\..x"}) {
        ASSERT_TRUE(WriteTestFile(At(file), "x"));
    }
    ASSERT_TRUE(SetFileAttributesW(At(L"t\\a\\g").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(DeleteTree(At(L"t").c_str()));
    EXPECT_FALSE(PathExists(At(L"t")));
}

TEST_F(DeleteTreeTest, AFailedEntryDoesNotStopTheWalk) {
    ASSERT_TRUE(CreateDirectoryW(At(L"t").c_str(), nullptr));
    for (const wchar_t* file : {L"t\\1", L"t\\2", L"t\\3"}) ASSERT_TRUE(WriteTestFile(At(file), "x"));
    // Held open without delete sharing, so it cannot be deleted.
    HANDLE held = CreateFileW(At(L"t\\2").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteTree(At(L"t").c_str()));
    EXPECT_FALSE(PathExists(At(L"t\\1")));
    EXPECT_TRUE(PathExists(At(L"t\\2")));
    EXPECT_FALSE(PathExists(At(L"t\\3")));
    CloseHandle(held);
    // With the handle closed, a second call finishes what the first one left.
    EXPECT_TRUE(DeleteTree(At(L"t").c_str()));
}

TEST_F(DeleteTreeTest, MissingAndEmptyFolders) {
    // A missing root is a failure, not an empty success.
    EXPECT_FALSE(DeleteTree(At(L"missing").c_str()));
    ASSERT_TRUE(CreateDirectoryW(At(L"e").c_str(), nullptr));
    EXPECT_TRUE(DeleteTree(At(L"e").c_str()));
    EXPECT_FALSE(PathExists(At(L"e")));
}

TEST_F(DeleteTreeTest, JunctionIsRemovedWithoutItsTarget) {
    GTEST_SKIP() << "junctions cannot be made under Wine, and Unix symbolic links must not "
                    "stand in for them (deleting one deletes its target)";
}

}  // namespace
