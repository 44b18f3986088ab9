/*
 * Checks that CreateHandle turns a path and a type number into a closed handle of the matching
 * kind, and how folder and symlink handles answer calls meant for files. The tests drive the
 * handles through their common interface and compare return values, LastError and out parameters.
 * Folder tests change real directories in a temporary folder, while the symlink test expects the
 * disk to stay as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

TEST(HandleFactory, TypesAndPaths) {
    // kFileType and kFileType4 share type id 1, so the id does not tell which of the two was asked
    // for.
    struct Case {
        uint32_t type;
        uint32_t typeId;
    } cases[] = {{kFileType, 1}, {kFolderType, 2}, {kSymlinkType, 3}, {kFileType4, 1}, {kStreamType, 5}};
    for (const Case& c : cases) {
        // The doubled and the trailing backslash must be gone from EntryPath.
        auto handle = CreateHandle(PathVector(L"C:\\\\dir\\file.txt\\"), c.type);
        ASSERT_TRUE(handle) << c.type;
        EXPECT_EQ(handle->GetTypeId(), c.typeId) << c.type;
        EXPECT_EQ(handle->EntryPath(), L"C:\\dir\\file.txt") << c.type;
        EXPECT_FALSE(handle->IsOpen());
    }
    // Here the double backslash has to stay, since it marks a network path.
    auto unc = CreateHandle(PathVector(L"\\\\server\\share\\f"), kFileType);
    EXPECT_EQ(unc->EntryPath(), L"\\\\server\\share\\f");
}

TEST(HandleFactory, UnknownTypeBreaksAnInvariant) {
    // The pattern covers the whole assert message with its numbers, so it must change along with
    // that message.
    EXPECT_DEATH(CreateHandle(PathVector(L"C:\\f"), 6), "assert failed Handle:72 \\(34013186\\)");
    EXPECT_DEATH(CreateHandle(PathVector(L"C:\\f"), 0), "assert failed Handle:72 \\(34013186\\)");
}

class FolderHandleTest : public ::testing::Test {
protected:
    TempDir dir{L"folder"};
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST_F(FolderHandleTest, CreateMakesEveryMissingFolder) {
    auto folder = CreateHandle(PathVector(At(L"a\\b\\c")), kFolderType);
    EXPECT_TRUE(folder->Create());
    EXPECT_TRUE(Attributes(At(L"a\\b\\c")) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(folder->Create());  // existing folders are accepted
}

TEST_F(FolderHandleTest, Delete) {
    ASSERT_TRUE(CreateDirectoryW(At(L"a").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(At(L"a\\f"), "x"));
    auto folder = CreateHandle(PathVector(At(L"a")), kFolderType);
    uint32_t error = 0;
    // Without the recursive flag a folder with content is refused and left in place; with true its
    // content goes too.
    EXPECT_FALSE(folder->Delete(false, &error));
    EXPECT_EQ(error, uint32_t(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(folder->LastError(), uint32_t(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(folder->Delete(true, &error));
    EXPECT_FALSE(PathExists(At(L"a")));
    EXPECT_FALSE(folder->Delete(false, &error));
    EXPECT_EQ(error, uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(FolderHandleTest, OpensForQueriesButTransfersNothing) {
    auto folder = CreateHandle(PathVector(dir.Path()), kFolderType);
    ASSERT_TRUE(folder->Open(kOpenQuery, 0));
    EXPECT_TRUE(folder->IsOpen());
    char buffer[4];
    // Marker values: a call that transfers nothing must not write to result either.
    IoResult result = {7, 7};
    EXPECT_EQ(folder->Read(buffer, 4), 0u);
    EXPECT_EQ(folder->Write("x", 1), 0u);
    EXPECT_EQ(folder->ReadAt(buffer, 4, 0, &result), 0u);
    EXPECT_EQ(folder->WriteAt("x", 1, 0, &result), 0u);
    EXPECT_EQ(result.error, 7u);  // left untouched
    EXPECT_EQ(result.bytes, 7u);
    EXPECT_FALSE(folder->Seek(0));
    EXPECT_FALSE(folder->SetEndOfFile(0));
    EXPECT_FALSE(folder->SetValidData(0));
    EXPECT_FALSE(folder->CopyFrom(At(L"x"), kFileType));
    // The refused calls are not recorded as errors, so only their return values show that nothing
    // happened.
    EXPECT_EQ(folder->LastError(), 0u);
}

TEST_F(FolderHandleTest, SymlinkKeepsItsTargetAndCreatesNothing) {
    auto link = CreateHandle(PathVector(At(L"link")), kSymlinkType);
    const wchar_t target[] = L"C:\\target\0tail";
    // sizeof also counts the tail behind the embedded NUL. Write stops at that NUL and returns the
    // 9 characters of C:\target, not a number of bytes.
    EXPECT_EQ(link->Write(target, sizeof target), 9u);
    EXPECT_EQ(static_cast<SymlinkHandle&>(*link).LinkTarget(), L"C:\\target");
    // The size is given in bytes and also bounds a text without a NUL: room for 3 characters keeps
    // abc.
    EXPECT_EQ(link->Write(L"abcdef", 3 * sizeof(wchar_t)), 3u);
    EXPECT_EQ(static_cast<SymlinkHandle&>(*link).LinkTarget(), L"abc");
    EXPECT_EQ(link->Write(nullptr, 10), 0u);
    EXPECT_EQ(static_cast<SymlinkHandle&>(*link).LinkTarget(), L"");

    // Create reports success without making a link, so true does not mean that the path exists.
    EXPECT_TRUE(link->Create());
    EXPECT_FALSE(PathExists(At(L"link")));
    char buffer[4];
    IoResult result = {7, 7};
    EXPECT_EQ(link->Read(buffer, 4), 0u);
    EXPECT_EQ(link->ReadAt(buffer, 4, 0, &result), 0u);
    EXPECT_EQ(link->WriteAt("x", 1, 0, &result), 0u);
    EXPECT_EQ(result.error, 7u);
    EXPECT_FALSE(link->Seek(0));
    EXPECT_FALSE(link->CopyFrom(At(L"x"), kFileType));
}

}  // namespace
