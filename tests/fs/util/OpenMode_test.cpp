/*
 * Pins down how the open modes treat existing files, missing files and folders, and which access
 * the opened handle grants. The main test walks a table: it prepares an entry on disk, opens it
 * through FileHandle, closes it and compares what is left. Other tests cover appending, the raw
 * OpenFileByMode function, reopening a handle that is still held and the read-only attribute.
 * Close resets both the mode and the error, so these are checked before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

class OpenModeTest : public ::testing::Test {
protected:
    TempDir dir{L"openmode"};
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

// What stands at the path before the handle is opened.
enum class Entry { Missing, File, Folder };

TEST_F(OpenModeTest, Table) {
    // Files start with the content old. Finding old afterwards means that the open preserved it,
    // while an empty text means that the file was truncated or newly created.
    struct Case {
        uint32_t mode;
        Entry entry;
        bool opens;
        uint32_t error;
        const char* contentAfter;  // null: no file afterwards
    } cases[] = {
        {kOpenRead, Entry::File, true, 0, "old"},
        {kOpenRead, Entry::Missing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {kOpenRead, Entry::Folder, false, ERROR_ACCESS_DENIED, nullptr},
        {kOpenReadWrite, Entry::File, true, 0, "old"},
        {kOpenReadWrite, Entry::Missing, true, 0, ""},
        {kOpenCreate, Entry::File, true, 0, ""},
        {kOpenCreate, Entry::Missing, true, 0, ""},
        {kOpenQuery, Entry::File, true, 0, "old"},
        {kOpenQuery, Entry::Folder, true, 0, nullptr},
        {kOpenQuery, Entry::Missing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {kOpenAppend, Entry::File, true, 0, "old"},
        {kOpenAppend, Entry::Missing, true, 0, ""},
        {kOpenExisting, Entry::File, true, 0, "old"},
        {kOpenExisting, Entry::Folder, true, 0, nullptr},
        {kOpenExisting, Entry::Missing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {kOpenCreateNew, Entry::File, false, ERROR_FILE_EXISTS, "old"},
        {kOpenCreateNew, Entry::Missing, true, 0, ""},
        {7, Entry::File, false, ERROR_INVALID_PARAMETER, "old"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row gets a name of its own (e1, e2 and so on), so no row meets what an earlier one
        // left behind.
        const std::wstring path = At(L"e" + std::to_wstring(++n));
        if (c.entry == Entry::File) {
            ASSERT_TRUE(WriteTestFile(path, "old"));
        } else if (c.entry == Entry::Folder) {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        }
        FileHandle handle(path);
        EXPECT_EQ(handle.Open(c.mode, 0), c.opens) << "mode " << c.mode << " case " << n;
        EXPECT_EQ(handle.IsOpen(), c.opens) << "case " << n;
        // Win32 may set ERROR_ALREADY_EXISTS even when an open succeeds. Successful rows still
        // expect 0.
        EXPECT_EQ(handle.LastError(), c.error) << "case " << n;
        // The mode is remembered after a failed open too, even the unknown 7, so it is no sign of
        // an open handle; IsOpen is.
        EXPECT_EQ(handle.CurrentOpenMode(), int32_t(c.mode)) << "case " << n;
        handle.Close();
        EXPECT_EQ(handle.CurrentOpenMode(), -1);
        if (c.contentAfter) {
            EXPECT_EQ(ReadTestFile(path), c.contentAfter) << "case " << n;
        } else if (c.entry != Entry::Folder) {
            EXPECT_FALSE(PathExists(path)) << "case " << n;
        }
    }
}

TEST_F(OpenModeTest, AccessOfTheModes) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    char byte = 0;
    FileHandle reader(At(L"f"));
    ASSERT_TRUE(reader.Open(kOpenRead, 0));
    // The open itself succeeds; the missing right shows only at the transfer, as 0 bytes and an
    // error.
    EXPECT_EQ(reader.Write("x", 1), 0u);
    EXPECT_EQ(reader.LastError(), uint32_t(ERROR_ACCESS_DENIED));

    FileHandle appender(At(L"f"));
    ASSERT_TRUE(appender.Open(kOpenAppend, 0));
    EXPECT_EQ(appender.Read(&byte, 1), 0u);
    EXPECT_EQ(appender.LastError(), uint32_t(ERROR_ACCESS_DENIED));

    FileHandle query(At(L"f"));
    ASSERT_TRUE(query.Open(kOpenQuery, 0));
    EXPECT_EQ(query.Read(&byte, 1), 0u);
    // Only the presence of an error is fixed here, not which one.
    EXPECT_NE(query.LastError(), 0u);
}

TEST_F(OpenModeTest, AppendWritesAfterTheLastByte) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenAppend, 0));
    // There is no Seek before the write: a handle opened for appending already continues behind
    // the 3 existing bytes.
    EXPECT_EQ(handle.Write("de", 2), 2u);
    handle.Close();
    EXPECT_EQ(ReadTestFile(At(L"f")), "abcde");
}

TEST_F(OpenModeTest, OpenFileByModeSetsTheLastError) {
    // Clears the thread's error, so that the value read below comes from the call.
    SetLastError(0);
    EXPECT_EQ(OpenFileByMode(At(L"missing").c_str(), kOpenRead, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The file is missing as well, so the error tells that a bad mode is rejected before the path
    // matters.
    EXPECT_EQ(OpenFileByMode(At(L"missing").c_str(), -1, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HANDLE created = OpenFileByMode(At(L"new").c_str(), kOpenCreateNew, 0);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // OpenFileByMode returns a bare handle, which the caller has to close.
    CloseHandle(created);
}

// Exposes the Win32 handle to see that a reopen closes the old one.
class ProbeHandle : public FileHandle {
public:
    using FileHandle::FileHandle;
    // Only reads the member; the object still owns the handle.
    HANDLE Os() const { return osHandle; }
};

TEST_F(OpenModeTest, ReopenClosesTheHeldHandleAndResetsTheError) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    ProbeHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenRead, 0));
    HANDLE first = handle.Os();
    DWORD flags = 0;
    // GetHandleInformation succeeds only for a valid handle, which makes it a probe for whether
    // first is still open.
    ASSERT_TRUE(GetHandleInformation(first, &flags));

    // The file exists, so this open fails. The old handle is closed even so, and the object is
    // left holding none.
    EXPECT_FALSE(handle.Open(kOpenCreateNew, 0));
    EXPECT_EQ(handle.LastError(), uint32_t(ERROR_FILE_EXISTS));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_FALSE(GetHandleInformation(first, &flags));

    // Close, and so every Open, starts with no error.
    handle.Close();
    EXPECT_EQ(handle.LastError(), 0u);
    EXPECT_TRUE(handle.Open(kOpenRead, 0));
    EXPECT_EQ(handle.LastError(), 0u);
}

// Whether the platform refuses a write open of a read-only file (it does not
// for an administrator under Wine).
bool WriteOpenOfReadOnlyIsRefused(const std::wstring& path) {
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only access denied counts as a refusal; a probe that fails for another reason yields false.
    if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(probe);
    return false;
}

TEST_F(OpenModeTest, ReadOnlyFile) {
    const std::wstring path = At(L"ro");
    ASSERT_TRUE(WriteTestFile(path, "abc"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

    // Reading never touches the attribute.
    for (uint32_t mode : {uint32_t(kOpenRead), uint32_t(kOpenQuery)}) {
        FileHandle reader(path);
        EXPECT_TRUE(reader.Open(mode, 0));
        EXPECT_TRUE(Attributes(path) & FILE_ATTRIBUTE_READONLY);
    }

    // The probe has to run before the writer, which may clear the attribute that the probe depends
    // on.
    const bool refused = WriteOpenOfReadOnlyIsRefused(path);
    FileHandle writer(path);
    // Succeeds either way. Where the platform refuses the first attempt, Open removes the
    // read-only bit and tries again.
    EXPECT_TRUE(writer.Open(kOpenAppend, 0));
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.LastError(), 0u);
    if (!refused) {
        GTEST_SKIP() << "this user may open read-only files for writing (root under Wine), so "
                        "the read-only retry does not run";
    }
    // Read while the writer is still open: the bit is not put back after the retry.
    const DWORD after = Attributes(path);
    EXPECT_FALSE(after & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(after & FILE_ATTRIBUTE_ARCHIVE);  // the other bits stay
}

}  // namespace
