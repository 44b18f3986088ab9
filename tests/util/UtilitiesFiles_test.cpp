/*
 * Runs CreateDirectoryTree and WriteFileAtomic against the real file system. Where files or
 * folders are made, the test works in a UtilitiesTempDir of its own: local helpers lay down the
 * starting files, the tested function runs, and the helpers then look at the disk, because a
 * return value alone would not show a half-made tree or a left-over temporary file. WriteFile and
 * ReadFile here share their names with the Windows functions, which are therefore called with a
 * leading ::.
 */
#include "util/utilexternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Scoped.h"
#include "util/UtilitiesTempDir.h"

namespace {

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so a missing path must be
    // ruled out before the mask is applied.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::wstring& path, const std::string& content) {
    // CREATE_ALWAYS empties an existing file. The handle closes at the end of this helper, before
    // the tested code opens the same path; with share mode 0 an open handle would block it.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
}

std::string ReadFile(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // The marker keeps a file that cannot be opened apart from an empty one.
    if (!file.valid()) return "<missing>";
    std::string content(4096, '\0');
    DWORD read = 0;
    ::ReadFile(file.get(), &content[0], static_cast<DWORD>(content.size()), &read, nullptr);
    content.resize(read);
    return content;
}

TEST(CreateDirectoryTree, CreatesTheFoldersInFrontOfEachSeparator) {
    UtilitiesTempDir dir;
    const std::wstring& base = dir.path();
    struct Case {
        std::wstring path;
        std::vector<std::wstring> created;
        std::vector<std::wstring> absent;
    } cases[] = {
        {base + L"\\a\\b", {L"a"}, {L"a\\b"}},
        {base + L"\\c\\d\\", {L"c", L"c\\d"}, {}},
        {base + L"\\c\\d\\", {L"c", L"c\\d"}, {}},  // existing folders count as created
        {L"\\\\?\\" + base + L"\\e\\", {L"e"}, {}},
        {base + L"\\f\\\\g\\", {L"f", L"f\\g"}, {}},
        // The UNC rule passes over "." and "C:" as server and share.
        {L"\\\\.\\" + base + L"\\h\\i\\", {L"h", L"h\\i"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CreateDirectoryTree(c.path.c_str())) << c.path;
        for (const std::wstring& name : c.created) EXPECT_TRUE(IsFolder(dir / name)) << c.path << " " << name;
        for (const std::wstring& name : c.absent) EXPECT_FALSE(Exists(dir / name)) << c.path << " " << name;
    }
}

TEST(CreateDirectoryTree, StopsAtTheFirstFailure) {
    UtilitiesTempDir dir;
    WriteFile(dir / L"file", "x");
    EXPECT_FALSE(CreateDirectoryTree((dir / L"file\\sub\\deeper\\").c_str()));
    EXPECT_FALSE(Exists(dir / L"file\\sub"));
    EXPECT_EQ(ReadFile(dir / L"file"), "x");
}

TEST(CreateDirectoryTree, UncPathsNeedServerAndShare) {
    // Without a separator behind the share nothing can be created.
    for (const wchar_t* path : {L"\\\\server\\share", L"\\\\server", L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\s"}) {
        EXPECT_FALSE(CreateDirectoryTree(path)) << path;
    }
    // Wine fails every UNC path at once; on Windows these reach the server.
    for (const wchar_t* path : {L"\\\\server\\share\\x\\", L"\\\\?\\UNC\\server\\share\\x\\"}) {
        EXPECT_FALSE(CreateDirectoryTree(path)) << path;
    }
}

TEST(CreateDirectoryTree, TextWithoutSeparatorBeyondTheRootCreatesNothing) {
    UtilitiesTempDir dir;
    for (const std::wstring& path : {std::wstring(L"C:"), std::wstring(L"C:\\"), std::wstring(L"\\\\?\\C:\\"),
                                     std::wstring(L"")}) {
        EXPECT_TRUE(CreateDirectoryTree(path.c_str())) << path;
    }
    // leaf has no separator behind it, so only the existing temporary folder is in front of one;
    // success here means there was nothing to make.
    EXPECT_TRUE(CreateDirectoryTree((dir / L"leaf").c_str()));
    EXPECT_FALSE(Exists(dir / L"leaf"));
}

TEST(WriteFileAtomic, WritesANewFileDirectly) {
    UtilitiesTempDir dir;
    const std::wstring target = dir / L"new.txt";
    EXPECT_TRUE(WriteFileAtomic(target.c_str(), "content", 7));
    EXPECT_EQ(ReadFile(target), "content");
    EXPECT_EQ(dir.Names(), std::vector<std::wstring>{L"new.txt"});
}

TEST(WriteFileAtomic, ReplacesAnExistingFileWithoutLeftovers) {
    UtilitiesTempDir dir;
    const std::wstring target = dir / L"existing.txt";
    for (const std::wstring& path : {target, L"\\\\?\\" + target}) {
        // 26 characters are replaced by 3, so an old tail left behind would show.
        WriteFile(target, "old content that is longer");
        EXPECT_TRUE(WriteFileAtomic(path.c_str(), "new", 3)) << path;
        EXPECT_EQ(ReadFile(target), "new") << path;
        // Writing nothing must leave an empty file, not remove it; ReadFile would then answer with
        // its marker for a missing one.
        EXPECT_TRUE(WriteFileAtomic(path.c_str(), "", 0)) << path;
        EXPECT_EQ(ReadFile(target), "") << path;
        EXPECT_EQ(dir.Names(), std::vector<std::wstring>{L"existing.txt"}) << path;
    }
}

TEST(WriteFileAtomic, FolderPathFails) {
    UtilitiesTempDir dir;
    ASSERT_TRUE(CreateDirectoryW((dir / L"folder").c_str(), nullptr));
    EXPECT_FALSE(WriteFileAtomic((dir / L"folder").c_str(), "x", 1));
    EXPECT_TRUE(IsFolder(dir / L"folder"));
}

TEST(WriteFileAtomic, FailedWriteLeavesTheTargetUnchanged) {
    UtilitiesTempDir dir;
    const std::wstring target = dir / L"target.txt";
    WriteFile(target, "old");
    // The data runs into a page that cannot be read: the write itself fails.
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    // Only the second of the two 4096-byte pages loses access. The write below starts 10 bytes
    // before it, so 10 of its 100 bytes can be read and 90 cannot.
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    EXPECT_FALSE(WriteFileAtomic(target.c_str(), pages + 4096 - 10, 100));
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(ReadFile(target), "old");
}

TEST(WriteFileAtomic, DerivedNameThatDoesNotFitFailsWithoutWriting) {
    UtilitiesTempDir dir;
    auto pathOfLength = [&](const std::wstring& prefix, size_t length) {
        // The x's fill what prefix, folder and one separator leave: for length 257, no prefix and
        // a folder of 60 characters, 257 - 0 - 60 - 1 = 196. The temporary folder must be shorter
        // than that, or the unsigned subtraction wraps.
        return prefix + dir / std::wstring(length - prefix.size() - dir.path().size() - 1, L'x');
    };
    // 257 characters fit the 260-character buffer, 257 + ".new" does not; an
    // extended path of 255 has room for ".new" but its backup name (".38.tmp"
    // behind it) does not fit the 260 characters of the backup buffer.
    for (const std::wstring& path : {pathOfLength(L"", 257), pathOfLength(L"\\\\?\\", 255)}) {
        // The helpers use the extended form because path plus .new can reach 261 characters;
        // without the prefix the path limit could make Exists answer false even if the file were
        // there.
        const std::wstring extended = path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path;
        WriteFile(extended, "old");
        EXPECT_FALSE(WriteFileAtomic(path.c_str(), "new", 3)) << path.size();
        EXPECT_EQ(ReadFile(extended), "old") << path.size();
        EXPECT_FALSE(Exists(extended + L".new")) << path.size();
        DeleteFileW(extended.c_str());
    }
}

}  // namespace
