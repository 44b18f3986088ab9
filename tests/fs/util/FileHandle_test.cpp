/*
 * Tests FileHandle, and StreamHandle where sizes are compared, against real files in a scratch
 * folder. A test usually writes a file with the plain helpers, acts on it through a handle, and
 * reads it back with the helpers, so the handle does not vouch for itself. Much of the checking
 * concerns how errors are reported: by return value, by LastError, by an IoResult or by an error
 * pointer, which do not always agree. Stream listings and the delete-pending flag are also tested
 * through fake_nt, which replaces the system query while a Scope lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fs/util/FakeNtQuery.h"
#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

class FileHandleTest : public ::testing::Test {
protected:
    TempDir dir{L"filehandle"};
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST_F(FileHandleTest, ClosedHandleAnswers) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    FileHandle handle(At(L"f"));
    char buffer[4] = {};
    // The 7s are markers: a closed handle must still overwrite both fields with 0, not leave the
    // record as it was.
    IoResult result = {7, 7};
    uint32_t error = 0;
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.Read(buffer, 3), 0u);
    EXPECT_EQ(handle.Write("x", 1), 0u);
    EXPECT_EQ(handle.ReadAt(buffer, 3, 0, &result), 0u);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.bytes, 0u);
    result = {7, 7};
    EXPECT_EQ(handle.WriteAt("x", 1, 0, &result), 0u);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_FALSE(handle.Seek(1));
    EXPECT_FALSE(handle.SetEndOfFile(1));
    EXPECT_FALSE(handle.SetValidData(1));
    // On a closed handle Flush gives its error only through the pointer; LastError, checked below,
    // stays 0.
    EXPECT_FALSE(handle.Flush(&error));
    EXPECT_EQ(error, uint32_t(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(handle.Flush(nullptr));
    EXPECT_FALSE(handle.IsDeletePending());
    EXPECT_EQ(handle.LastError(), 0u);
    EXPECT_EQ(ReadTestFile(At(L"f")), "abc");
    // Path-based answers work while closed.
    EXPECT_EQ(handle.GetSize(nullptr), 3u);
    EXPECT_EQ(handle.GetTypeId(), uint32_t(kFileType));
    EXPECT_FALSE(handle.ConstantFalseQuery());
    EXPECT_TRUE(handle.ConstantTrueQuery());
}

TEST_F(FileHandleTest, ReadWriteAndEndOfFile) {
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenCreate, 0));
    EXPECT_EQ(handle.Write("hello", 5), 5u);
    ASSERT_TRUE(handle.Seek(1));
    char buffer[8] = {};
    // Five bytes were written and the position is 1, so a request for 8 gets the remaining 4.
    EXPECT_EQ(handle.Read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    // At the end a read answers 0 and is no failure.
    EXPECT_EQ(handle.Read(buffer, 8), 0u);
    EXPECT_EQ(handle.LastError(), 0u);
    // 99 has to survive: a successful Flush does not touch the caller's variable.
    uint32_t error = 99;
    EXPECT_TRUE(handle.Flush(&error));
    EXPECT_EQ(error, 99u);
    handle.Close();
    EXPECT_EQ(ReadTestFile(At(L"f")), "hello");
}

TEST_F(FileHandleTest, PositionedReadAndWrite) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "0123456789"));
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenExisting, 0));
    char buffer[4] = {};
    // Offset 4 of the ten digits gives "456". The write at 8 then replaces "89", so the length
    // stays 10.
    EXPECT_EQ(handle.ReadAt(buffer, 3, 4, nullptr), 3u);
    EXPECT_EQ(std::string(buffer, 3), "456");
    IoResult result = {7, 7};
    EXPECT_EQ(handle.WriteAt("ab", 2, 8, &result), 2u);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.bytes, 2u);
    handle.Close();
    EXPECT_EQ(ReadTestFile(At(L"f")), "01234567ab");
}

// ReadAt succeeds here, yet result.error still carries the failure of the earlier Write, because a
// successful read does not clear the handle's stored error. Callers must judge the call by its
// byte count, not by result.error alone.
TEST_F(FileHandleTest, ResultRecordReportsAnEarlierFailure) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenRead, 0));
    EXPECT_EQ(handle.Write("x", 1), 0u);  // read-only handle
    const uint32_t failure = handle.LastError();
    ASSERT_NE(failure, 0u);
    char buffer[4] = {};
    IoResult result = {};
    EXPECT_EQ(handle.ReadAt(buffer, 2, 0, &result), 2u);
    EXPECT_EQ(result.error, failure);
    EXPECT_EQ(result.bytes, 2u);
}

// The low 32 bits of this offset equal INVALID_SET_FILE_POINTER, the value SetFilePointer also
// returns on failure; only the thread's last error tells the two apart. 0x1FFFFFFFF has the same
// low half with a high half of 1. Both offsets lie far past the end of the empty file, where a
// read gives 0 bytes and no error.
TEST_F(FileHandleTest, SeekToAnOffsetWithAllLowBitsSet) {
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenCreate, 0));
    SetLastError(ERROR_ACCESS_DENIED);  // a stale error must not turn the seek into a failure
    EXPECT_TRUE(handle.Seek(0xFFFFFFFFull));
    EXPECT_EQ(handle.LastError(), 0u);
    EXPECT_TRUE(handle.Seek(0x1FFFFFFFFull));
    char byte;
    EXPECT_EQ(handle.Read(&byte, 1), 0u);
    EXPECT_EQ(handle.LastError(), 0u);
}

TEST_F(FileHandleTest, EndOfFileAndValidData) {
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenCreate, 0));
    // The end moves both ways: the empty file grows to 100 bytes and is cut to 10.
    // SetValidData(64) then extends it again.
    EXPECT_TRUE(handle.SetEndOfFile(100));
    EXPECT_EQ(handle.GetSize(nullptr), 100u);
    EXPECT_TRUE(handle.SetEndOfFile(10));
    EXPECT_EQ(handle.GetSize(nullptr), 10u);
    EXPECT_TRUE(handle.SetValidData(64));
    EXPECT_EQ(handle.GetSize(nullptr), 64u);
}

// kEndOfFileOffset places each write at the end the file has at that moment, not at the handle's
// own position. After "first 0\r\n" the file is 9 bytes long, so the second handle has to start at
// 9; starting at 0 would overwrite that line. The expected text therefore holds the lines in the
// order of the calls.
TEST_F(FileHandleTest, TwoHandlesAppendingAtTheEndLoseNoLine) {
    FileHandle first(At(L"log")), second(At(L"log"));
    ASSERT_TRUE(first.Open(kOpenAppend, 0));
    ASSERT_TRUE(second.Open(kOpenAppend, 0));
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        for (FileHandle* handle : {&first, &second}) {
            const std::string line = (handle == &first ? "first " : "second ") + std::to_string(i) + "\r\n";
            IoResult result = {};
            EXPECT_EQ(handle->WriteAt(line.data(), uint32_t(line.size()), kEndOfFileOffset, &result),
                      line.size());
            EXPECT_EQ(result.error, 0u);
            expected += line;
        }
    }
    first.Close();
    second.Close();
    EXPECT_EQ(ReadTestFile(At(L"log")), expected);
}

TEST_F(FileHandleTest, FlushFailureWithoutErrorPointer) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abc"));
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenQuery, 0));  // no data access: nothing may be flushed
    uint32_t error = 0;
    EXPECT_FALSE(handle.Flush(&error));
    EXPECT_NE(error, 0u);
    // A null pointer is allowed, and then the return value is the only sign of failure, since
    // LastError stays 0.
    EXPECT_FALSE(handle.Flush(nullptr));
    EXPECT_EQ(handle.LastError(), 0u);
}

// Both kinds of slash separate components. A path that ends in a separator has an empty name, not
// the name of the folder before it.
TEST(FileHandleName, LastComponent) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\a\\b.txt", L"b.txt"}, {L"C:\\a/b.txt", L"b.txt"}, {L"b.txt", L"b.txt"},
        {L"C:\\a\\", L""},           {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileHandle(c.path).GetName(), c.name) << c.path;
}

TEST_F(FileHandleTest, SizeAndTimeFromASnapshot) {
    FileHandle missing(At(L"missing"));
    // Markers again: the call must replace the error and set bytes to 0. Bytes stays 0 even when
    // the query succeeds, as the second half shows; the size comes only from the return value.
    IoResult status = {7, 7};
    EXPECT_EQ(missing.GetSize(&status), 0u);
    EXPECT_EQ(status.error, uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(status.bytes, 0u);
    status = {7, 7};
    EXPECT_EQ(missing.GetModificationTime(&status), 0);
    EXPECT_EQ(status.error, uint32_t(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(WriteTestFile(At(L"f"), "abcd"));
    ASSERT_TRUE(SetTestWriteTime(At(L"f"), 2019, 6, 13));
    FileHandle file(At(L"f"));
    status = {7, 7};
    EXPECT_EQ(file.GetSize(&status), 4u);
    EXPECT_EQ(status.error, 0u);
    EXPECT_EQ(status.bytes, 0u);
    // Seconds since 1970 in UTC: 13 June 2019 is day 18060, and 18060 * 86400 = 1560384000.
    EXPECT_EQ(file.GetModificationTime(nullptr), 1560384000);
    ASSERT_TRUE(SetTestWriteTime(At(L"f"), 1960, 1, 1));
    // A time before 1970 is answered as 0, not as a negative number. That is the same value a
    // missing file gives, so only the status tells them apart.
    EXPECT_EQ(file.GetModificationTime(nullptr), 0);
}

TEST_F(FileHandleTest, OpenSizeIsAskedOfTheOpenHandle) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abcd"));
    ASSERT_TRUE(WriteTestFile(At(L"f:s"), "12345"));
    FileHandle file(At(L"f"));
    // The same stream has two spellings here: the test helper uses "f:s", while StreamHandle takes
    // the stream name as the last path component, "f\s".
    StreamHandle stream{PathVector(At(L"f\\s"))};
    uint64_t size = 99;
    // Unlike GetSize, GetOpenSize needs an open handle. On failure it leaves the caller's variable
    // at 99 and records no error.
    EXPECT_FALSE(file.GetOpenSize(&size));
    EXPECT_FALSE(stream.GetOpenSize(&size));
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(file.LastError(), 0u);

    ASSERT_TRUE(file.Open(kOpenRead, 0));
    ASSERT_TRUE(stream.Open(kOpenRead, 0));
    EXPECT_TRUE(file.GetOpenSize(&size));
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(stream.GetOpenSize(&size));
    EXPECT_EQ(size, 5u);
    // Another writer's bytes count at once: they are what this handle reads.
    FileHandle writer(At(L"f"));
    ASSERT_TRUE(writer.Open(kOpenAppend, 0));
    // The 4 bytes already there and these 3 make the 7 expected below.
    ASSERT_EQ(writer.Write("xyz", 3), 3u);
    EXPECT_TRUE(file.GetOpenSize(&size));
    EXPECT_EQ(size, 7u);
}

TEST_F(FileHandleTest, CreateTruncatesAndEndsClosed) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "abcd"));
    FileHandle handle(At(L"f"));
    // Create opens, empties and closes the file by itself, so a caller who wants to write must
    // call Open afterwards.
    EXPECT_TRUE(handle.Create());
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(ReadTestFile(At(L"f")), "");
    EXPECT_TRUE(PathExists(At(L"f")));

    FileHandle inMissingFolder(At(L"none\\f"));
    EXPECT_FALSE(inMissingFolder.Create());
    EXPECT_EQ(inMissingFolder.LastError(), uint32_t(ERROR_PATH_NOT_FOUND));
}

// Without a scratch folder: the dying child would leave it behind. The check
// comes before any open, so the program file itself is never touched.
TEST(FileHandleInvariant, CreateOfAnOpenHandle) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The block runs in a child process, and its error output is matched against the text below.
    // That text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            FileHandle handle(self);
            handle.Open(kOpenRead, 0);
            handle.Create();
        },
        "assert failed Handle:576 \\(34013186\\)");
}

TEST_F(FileHandleTest, Delete) {
    ASSERT_TRUE(WriteTestFile(At(L"ro"), "x"));
    ASSERT_TRUE(SetFileAttributesW(At(L"ro").c_str(), FILE_ATTRIBUTE_READONLY));
    FileHandle readOnly(At(L"ro"));
    uint32_t error = 0;
    // Windows refuses to delete a read-only file, so Delete has to deal with the attribute itself.
    EXPECT_TRUE(readOnly.Delete(false, &error));
    EXPECT_FALSE(PathExists(At(L"ro")));

    FileHandle missing(At(L"missing"));
    // Delete reports its error both through the pointer and in LastError, whereas Flush uses only
    // the pointer.
    EXPECT_FALSE(missing.Delete(false, &error));
    EXPECT_EQ(error, uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.LastError(), uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(missing.Delete(false, nullptr));

    // An open file shared for deletion can be deleted.
    ASSERT_TRUE(WriteTestFile(At(L"open"), "x"));
    FileHandle open(At(L"open"));
    ASSERT_TRUE(open.Open(kOpenRead, 0));
    FileHandle other(At(L"open"));
    EXPECT_TRUE(other.Delete(false, nullptr));
}

TEST_F(FileHandleTest, DeletePendingThroughTheSeam) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "x"));
    fake_nt::Scope seam;
    // Set the flag after the Scope is made, because its constructor resets the whole fake state.
    fake_nt::Fake().deletePending = true;
    FileHandle handle(At(L"f"));
    EXPECT_FALSE(handle.IsDeletePending());  // closed: no query
    ASSERT_TRUE(handle.Open(kOpenRead, 0));
    EXPECT_TRUE(handle.IsDeletePending());
    fake_nt::Fake().deletePending = false;
    // The handle stays open while the flag changes, so this shows that each call asks again
    // instead of keeping the first answer.
    EXPECT_FALSE(handle.IsDeletePending());
}

TEST_F(FileHandleTest, DeletePendingOfThePlatform) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "x"));
    FileHandle handle(At(L"f"));
    ASSERT_TRUE(handle.Open(kOpenRead, 0));
    EXPECT_FALSE(handle.IsDeletePending());
    // A second handle deletes the file while the first is open. On Windows the file then waits for
    // the first handle to close, which is the state asked for below.
    ASSERT_TRUE(FileHandle(At(L"f")).Delete(false, nullptr));
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine never reports DeletePending; tested through the seam";
    }
    EXPECT_TRUE(handle.IsDeletePending());
}

TEST_F(FileHandleTest, DeleteAllStreamsThroughTheSeam) {
    const std::wstring file = At(L"f");
    ASSERT_TRUE(WriteTestFile(file, "x"));
    // Wine keeps streams as files of their own, so the test makes and checks them.
    ASSERT_TRUE(WriteTestFile(file + L":a", "12345"));
    ASSERT_TRUE(WriteTestFile(file + L":c", "123"));
    ASSERT_TRUE(WriteTestFile(file + L":empty", ""));
    fake_nt::Scope seam;
    // "::$DATA" is the file's main content and must survive. ":gone" is listed but was never made,
    // so deleting it fails; it stands before ":c" to show that the loop goes on after a failure.
    fake_nt::Fake().listing = fake_nt::StreamListing(
        {{L"::$DATA", 1}, {L":a:$DATA", 5}, {L":gone:$DATA", 4}, {L":c:$DATA", 3}, {L":empty:$DATA", 0}});

    FileHandle handle(file);
    // The stream that cannot be deleted makes the answer false; the others go.
    EXPECT_FALSE(handle.DeleteAllStreams());
    EXPECT_FALSE(PathExists(file + L":a"));
    EXPECT_FALSE(PathExists(file + L":c"));
    EXPECT_TRUE(PathExists(file + L":empty"));  // not listed, so it stays
    EXPECT_TRUE(PathExists(file));

    // With only the main content listed there is nothing to delete, and that counts as success.
    fake_nt::Fake().listing = fake_nt::StreamListing({{L"::$DATA", 1}});
    EXPECT_TRUE(handle.DeleteAllStreams());
}

TEST_F(FileHandleTest, DeleteAllStreamsWhenNothingCanBeListed) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "x"));
    fake_nt::Scope seam;
    FileHandle missing(At(L"missing"));
    EXPECT_TRUE(missing.DeleteAllStreams());  // cannot be opened: nothing to delete
}

TEST_F(FileHandleTest, CopyFrom) {
    ASSERT_TRUE(WriteTestFile(At(L"src"), "file content"));
    ASSERT_TRUE(WriteTestFile(At(L"src:s"), "stream content"));
    ASSERT_TRUE(WriteTestFile(At(L"src:empty"), ""));

    FileHandle fromFile(At(L"t1"));
    EXPECT_TRUE(fromFile.CopyFrom(At(L"src"), kFileType));
    EXPECT_EQ(ReadTestFile(At(L"t1")), "file content");

    ASSERT_TRUE(WriteTestFile(At(L"t2"), "old and longer"));
    FileHandle fromStream(At(L"t2"));
    // As with StreamHandle, the source names its stream as the last component, and the type
    // argument says how the path is to be read.
    EXPECT_TRUE(fromStream.CopyFrom(At(L"src\\s"), kStreamType));
    EXPECT_FALSE(fromStream.IsOpen());
    EXPECT_EQ(ReadTestFile(At(L"t2")), "stream content");

    // A failed whole-content copy leaves the target created and empty.
    for (const wchar_t* source : {L"src\\empty", L"src\\missing"}) {
        ASSERT_TRUE(WriteTestFile(At(L"t3"), "old"));
        FileHandle target(At(L"t3"));
        // An empty stream fails just as a missing one does. The target is emptied before the
        // outcome is known, so its old content is lost either way.
        EXPECT_FALSE(target.CopyFrom(At(source), kStreamType)) << source;
        EXPECT_FALSE(target.IsOpen());
        EXPECT_EQ(ReadTestFile(At(L"t3")), "") << source;
    }

    FileHandle other(At(L"t4"));
    // A folder type is refused before the target is touched, so no empty t4 is left behind.
    EXPECT_FALSE(other.CopyFrom(At(L"src"), kFolderType));
    EXPECT_FALSE(PathExists(At(L"t4")));
}

}  // namespace
