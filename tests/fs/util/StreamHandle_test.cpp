/*
 * Runs StreamHandle against real files in a scratch folder and checks contents, return values and
 * error codes. The handle is built from a path whose last component is the stream name, as in
 * `f\s`, while WriteTestFile, ReadTestFile and PathExists reach the same stream through the
 * system's `f:s` form. A wrong translation between the two forms therefore shows up as a missing
 * or different stream. The cases that store data need a temporary folder on a volume with named
 * streams, such as NTFS.
 */
#include <gtest/gtest.h>

#include <string>

#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

class StreamHandleTest : public ::testing::Test {
protected:
    TempDir dir{L"stream"};
    // Joins without looking at the name, so it serves for `f`, for the system form `f:s` and for
    // the handle form `f\s`.
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST(StreamHandlePath, FromComponents) {
    // Just the last separator turns into a colon: `C:\dir\file.txt\s1` becomes
    // `C:\dir\file.txt:s1`, and the drive colon stays. With a single component there is no file
    // part, so `s1` gives `:s1`, and an empty path gives a lone colon.
    struct Case {
        const wchar_t* path;
        const wchar_t* entry;
        const wchar_t* streamPath;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\dir\\file.txt\\s1", L"C:\\dir\\file.txt\\s1", L"C:\\dir\\file.txt:s1", L"s1"},
        {L"\\\\?\\C:\\f\\s", L"\\\\?\\C:\\f\\s", L"\\\\?\\C:\\f:s", L"s"},
        {L"s1", L"s1", L":s1", L"s1"},
        {L"", L"", L":", L""},
    };
    for (const Case& c : cases) {
        StreamHandle stream{PathVector(c.path)};
        EXPECT_EQ(stream.EntryPath(), c.entry) << c.path;
        EXPECT_EQ(stream.StreamPath(), c.streamPath) << c.path;
        EXPECT_EQ(stream.GetName(), c.name) << c.path;
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(stream.CurrentOpenMode(), -1);
    }
}

TEST_F(StreamHandleTest, WriteReadSizeAndDelete) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "main"));
    StreamHandle stream{PathVector(At(L"f\\s"))};
    ASSERT_TRUE(stream.Open(kOpenCreate, 0));
    EXPECT_EQ(stream.Write("abc", 3), 3u);
    IoResult result = {};
    // Two bytes at offset 1 replace the `bc` of `abc`, giving `aXY`; the size stays 3.
    EXPECT_EQ(stream.WriteAt("XY", 2, 1, &result), 2u);
    EXPECT_EQ(result.bytes, 2u);
    EXPECT_TRUE(stream.Flush(nullptr));
    EXPECT_EQ(stream.GetSize(nullptr), 3u);
    stream.Close();
    EXPECT_EQ(ReadTestFile(At(L"f:s")), "aXY");
    EXPECT_EQ(ReadTestFile(At(L"f")), "main");

    ASSERT_TRUE(stream.Open(kOpenRead, 0));
    char buffer[4] = {};
    EXPECT_EQ(stream.ReadAt(buffer, 2, 1, nullptr), 2u);
    EXPECT_EQ(std::string(buffer, 2), "XY");
    // Puts the position at the start for Read. Asking for 4 bytes of a 3-byte stream then returns
    // 3: the end gives a short count.
    ASSERT_TRUE(stream.Seek(0));
    EXPECT_EQ(stream.Read(buffer, 4), 3u);
    stream.Close();

    uint32_t error = 0;
    EXPECT_TRUE(stream.Delete(false, &error));
    EXPECT_FALSE(PathExists(At(L"f:s")));
    // The file `f` still exists, so the error is about the stream alone; it must arrive both in
    // the out parameter and in LastError.
    EXPECT_FALSE(stream.Delete(false, &error));
    EXPECT_EQ(error, uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(stream.LastError(), uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(StreamHandleTest, WritesNeedAWritableModeAndBytes) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "main"));
    ASSERT_TRUE(WriteTestFile(At(L"f:s"), "abc"));
    StreamHandle stream{PathVector(At(L"f\\s"))};
    ASSERT_TRUE(stream.Open(kOpenRead, 0));
    // Filled with 7s so that the zeros expected below prove that a refused WriteAt still resets
    // the record.
    IoResult result = {7, 7};
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_EQ(stream.WriteAt("x", 1, 0, &result), 0u);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_FALSE(stream.SetEndOfFile(1));
    EXPECT_EQ(stream.LastError(), 0u);  // no system call was made

    // Reopens without a Close in between, moving the same object from reading to a writable mode.
    ASSERT_TRUE(stream.Open(kOpenExisting, 0));
    EXPECT_EQ(stream.Write("x", 0), 0u);
    EXPECT_TRUE(stream.SetEndOfFile(1));
    EXPECT_EQ(stream.LastError(), 0u);
    stream.Close();
    EXPECT_EQ(ReadTestFile(At(L"f:s")), "a");
}

TEST_F(StreamHandleTest, OpenFailsOnAMissingStream) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "main"));
    StreamHandle stream{PathVector(At(L"f\\none"))};
    EXPECT_FALSE(stream.Open(kOpenRead, 0));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.LastError(), uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(StreamHandleTest, SizeIsAskedOfTheStreamPath) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "main"));
    StreamHandle stream{PathVector(At(L"f\\s"))};
    IoResult status = {7, 7};
    // A failed query returns 0 and sets the error but leaves `bytes` at 7, so callers cannot read
    // the size from the record.
    EXPECT_EQ(stream.GetSize(&status), 0u);
    EXPECT_EQ(status.error, uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(status.bytes, 7u);

    ASSERT_TRUE(WriteTestFile(At(L"f:s"), "12345"));
    status = {7, 7};
    EXPECT_EQ(stream.GetSize(&status), 5u);  // closed, and the record is not written
    EXPECT_EQ(status.error, 7u);
    // The stream exists at this point, yet its modification time is reported as -1.
    EXPECT_EQ(stream.GetModificationTime(&status), -1);
}

TEST_F(StreamHandleTest, FixedAnswers) {
    // No file is created in this case, so the answers below cannot depend on what is on disk.
    StreamHandle stream{PathVector(At(L"f\\s"))};
    EXPECT_EQ(stream.GetTypeId(), uint32_t(kStreamType));
    EXPECT_FALSE(stream.DeleteAllStreams());
    EXPECT_FALSE(stream.Create());
    EXPECT_TRUE(stream.SetValidData(10));
    EXPECT_FALSE(stream.IsDeletePending());
    uint32_t error = 0;
    EXPECT_FALSE(stream.Flush(&error));
    EXPECT_EQ(error, uint32_t(ERROR_INVALID_PARAMETER));
}

TEST_F(StreamHandleTest, CopyFrom) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), "main"));
    ASSERT_TRUE(WriteTestFile(At(L"src"), "from a file"));
    ASSERT_TRUE(WriteTestFile(At(L"src:s"), "from a stream"));

    StreamHandle target{PathVector(At(L"f\\t"))};
    EXPECT_TRUE(target.CopyFrom(At(L"src"), kFileType));
    EXPECT_EQ(ReadTestFile(At(L"f:t")), "from a file");
    EXPECT_TRUE(target.CopyFrom(At(L"src\\s"), kStreamType));
    EXPECT_EQ(ReadTestFile(At(L"f:t")), "from a stream");
    EXPECT_FALSE(target.IsOpen());
    // Any other type goes through the factory, which reads a file for type 4.
    EXPECT_TRUE(target.CopyFrom(At(L"src"), kFileType4));
    // Eleven bytes replace thirteen here, so a copy that did not cut the old content would leave a
    // tail.
    EXPECT_EQ(ReadTestFile(At(L"f:t")), "from a file");
    // A folder has no content to copy.
    EXPECT_FALSE(target.CopyFrom(dir.Path(), kFolderType));
    // Although the copy failed, the earlier content is gone; an unknown type, below, leaves the
    // target as it was.
    EXPECT_EQ(ReadTestFile(At(L"f:t")), "");
    // A type the factory does not know copies nothing.
    ASSERT_TRUE(WriteTestFile(At(L"f:t"), "kept"));
    EXPECT_FALSE(target.CopyFrom(At(L"src"), 9));
    EXPECT_EQ(ReadTestFile(At(L"f:t")), "kept");
}

}  // namespace
