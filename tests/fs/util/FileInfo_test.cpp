/*
 * Tests what is learned about one path: attributes, size, times, final path, security texts and
 * named streams. Most cases create real files in a temporary folder, then either call GetFileInfo,
 * which hands back an object already loaded, or build a FileInfoImpl and choose the flags passed
 * to Load. The stream parser is fed hand-built byte listings, and LoadStreams meets a scripted
 * query while a fake_nt::Scope is alive. Cases that the platform cannot stage end in GTEST_SKIP,
 * so a skip there says nothing about the code under test.
 */
#include "fs/util/FileInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/util/FakeNtQuery.h"
#include "fs/util/TestFiles.h"

namespace {

using fake_nt::Entry;

// gtest builds a new fixture object for each test, so dir is constructed anew each time and the
// tests can share names such as f.txt.
class FileInfoTest : public ::testing::Test {
protected:
    TempDir dir{L"fileinfo"};
    // Plain concatenation, so name may also hold a subfolder (missing\\f.txt) or a stream
    // (f.txt:a).
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST_F(FileInfoTest, MissingEntries) {
    // The two errors tell a missing last component from a missing parent folder.
    struct Case {
        std::wstring path;
        uint32_t error;
    } cases[] = {
        {At(L"missing.txt"), ERROR_FILE_NOT_FOUND},
        {At(L"missing\\f.txt"), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // A failed lookup still yields an object to dereference; the failure shows in lastError,
        // not in a null result.
        auto info = GetFileInfo(c.path);
        EXPECT_EQ(info->lastError, c.error);
        EXPECT_FALSE(info->Exists());
        EXPECT_FALSE(info->IsFile());
        EXPECT_EQ(info->GetSize(), 0u);
        // -1 stands for a failed lookup. A successful search, which has no volume number to offer,
        // gives 0 instead.
        EXPECT_EQ(info->GetVolumeSerial(), -1);
    }
}

TEST_F(FileInfoTest, FileAndFolderBySearch) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "hello"));
    auto file = GetFileInfo(At(L"f.txt"));
    EXPECT_EQ(file->lastError, 0u);
    EXPECT_TRUE(file->Exists());
    EXPECT_TRUE(file->IsFile());
    EXPECT_FALSE(file->IsDirectory());
    EXPECT_EQ(file->GetSize(), 5u);
    EXPECT_EQ(file->path, At(L"f.txt"));
    // A directory search knows no volume or file id.
    EXPECT_EQ(file->GetVolumeSerial(), 0);
    EXPECT_EQ(file->GetFileId().high, 0u);
    EXPECT_EQ(file->GetFileId().low, 0u);

    ASSERT_TRUE(CreateDirectoryW(At(L"sub").c_str(), nullptr));
    auto folder = GetFileInfo(At(L"sub"));
    EXPECT_EQ(folder->lastError, 0u);
    EXPECT_TRUE(folder->IsDirectory());
    EXPECT_FALSE(folder->IsFile());
}

TEST_F(FileInfoTest, ByHandleReadsVolumeAndFileId) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "hello"));
    FileInfoImpl first(At(L"f.txt"));
    // Going through a handle supplies the link count, volume serial and file id, which a directory
    // search does not know.
    ASSERT_TRUE(first.Load(kByHandle));
    EXPECT_EQ(first.GetSize(), 5u);
    EXPECT_EQ(first.linkCount, 1u);
    EXPECT_GT(first.GetVolumeSerial(), 0);

    ASSERT_TRUE(WriteTestFile(At(L"g.txt"), "x"));
    FileInfoImpl second(At(L"g.txt"));
    ASSERT_TRUE(second.Load(kByHandle));
    FileId a = first.GetFileId(), b = second.GetFileId();
    // Two files on one volume may share one half of the id, so only the pair identifies a file.
    EXPECT_TRUE(a.high != b.high || a.low != b.low);
    EXPECT_TRUE(a.high != 0 || a.low != 0);
}

TEST_F(FileInfoTest, ExactNameComparesCase) {
    ASSERT_TRUE(WriteTestFile(At(L"Name.txt"), "x"));
    // The name check has to hold with and without the handle data, because Windows normally opens
    // name.txt and Name.txt as the same file.
    for (uint32_t flags : {uint32_t(kExactName), uint32_t(kExactName | kByHandle)}) {
        FileInfoImpl info(At(L"name.txt"));
        EXPECT_FALSE(info.Load(flags)) << flags;
        // A mismatch in case gives the same error as an absent file, so callers cannot tell the
        // two apart.
        EXPECT_EQ(info.lastError, uint32_t(ERROR_FILE_NOT_FOUND)) << flags;
        EXPECT_FALSE(info.Exists());
        FileInfoImpl exact(At(L"Name.txt"));
        EXPECT_TRUE(exact.Load(flags)) << flags;
    }
    // Without the flag a search in another case is accepted.
    FileInfoImpl loose(At(L"name.txt"));
    EXPECT_TRUE(loose.Load(0));
}

TEST_F(FileInfoTest, ShortNameFailsTheExactName) {
    const std::wstring longPath = At(L"a long file name.text");
    ASSERT_TRUE(WriteTestFile(longPath, "x"));
    wchar_t shortPath[MAX_PATH] = {};
    DWORD n = GetShortPathNameW(longPath.c_str(), shortPath, MAX_PATH);
    // GetShortPathNameW returns 0 on failure and the size needed when the buffer is too small.
    // Without a short name it can succeed and repeat the long path.
    if (n == 0 || n >= MAX_PATH || longPath == shortPath) {
        GTEST_SKIP() << "the file system gives this file no short name";
    }
    // No flag is passed here, yet the short name is refused: GetFileInfo demands the exact name by
    // itself.
    EXPECT_EQ(GetFileInfo(shortPath)->lastError, uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileInfoTest, FinalPath) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    FileInfoImpl info(At(L"f.txt"));
    ASSERT_TRUE(info.Load(kFinalPath));
    // Searching backwards from position 0 can only match at the very front, which makes rfind a
    // prefix test.
    EXPECT_EQ(info.finalPath.rfind(L"\\\\?\\", 0), 0u) << info.finalPath;
    EXPECT_EQ(info.finalPath.substr(info.finalPath.size() - 6), L"\\f.txt");
    EXPECT_EQ(GetPathOnDiskByHandle(INVALID_HANDLE_VALUE), L"");
}

// A final path longer than the first 260-character buffer takes the second call.
TEST_F(FileInfoTest, LongFinalPath) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine's GetFinalPathNameByHandleW fails with ERROR_MORE_DATA for names "
                        "longer than MAX_PATH instead of answering the size needed";
    }
    std::wstring deep = dir.LongForm();
    for (int i = 0; i < 3; ++i) {
        deep += L"\\" + std::wstring(100, wchar_t(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    deep += L"\\f.txt";
    ASSERT_TRUE(WriteTestFile(deep, "x"));
    FileInfoImpl longInfo(deep);
    ASSERT_TRUE(longInfo.Load(kExactName | kFinalPath)) << longInfo.lastError;
    // The folders (303) and \f.txt (6) make 309 characters even before the temporary folder is
    // counted.
    EXPECT_GT(longInfo.finalPath.size(), 300u);
    EXPECT_EQ(longInfo.finalPath.substr(longInfo.finalPath.size() - 6), L"\\f.txt");
}

TEST_F(FileInfoTest, SecondLoadKeepsAnEarlierError) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    FileInfoImpl info(At(L"f.txt"));
    // Stands in for the error of an earlier load. A successful Load does not clear it, so success
    // has to be read from the return value.
    info.lastError = 5;
    EXPECT_TRUE(info.Load(kExactName));
    EXPECT_EQ(info.lastError, 5u);
}

TEST_F(FileInfoTest, Times) {
    // 1560384000 is 18060 days of 86400 seconds after 1970-01-01, that is midnight UTC on 13 June
    // 2019.
    struct Case {
        WORD year, month, day;
        uint32_t seconds;
    } cases[] = {
        {2019, 6, 13, 1560384000u},
        {1970, 1, 1, 0u},
        {1969, 12, 31, 0u},  // before 1970: no 32-bit count
        {1601, 1, 2, 0u},
    };
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    for (const Case& c : cases) {
        ASSERT_TRUE(SetTestWriteTime(At(L"f.txt"), c.year, c.month, c.day)) << c.year;
        EXPECT_EQ(GetFileInfo(At(L"f.txt"))->GetModificationTime(), c.seconds) << c.year;
    }
    // The other two accessors convert their own fields the same way.
    FileInfoImpl info(L"");
    // FILETIME counts steps of 100 ns from 1601. The first number is that count at the start of
    // 1970, and 10000000 steps make one second.
    const ULONGLONG at2019 = 116444736000000000ull + 1560384000ull * 10000000ull;
    info.creationTime = FILETIME{DWORD(at2019), DWORD(at2019 >> 32)};
    // One second later than creationTime, so an accessor that read the wrong field would be
    // noticed.
    info.lastAccessTime = FILETIME{DWORD(at2019 + 10000000), DWORD((at2019 + 10000000) >> 32)};
    EXPECT_EQ(info.GetCreationTime(), 1560384000u);
    EXPECT_EQ(info.GetAccessTime(), 1560384001u);
    // The write time was never set, which lies before 1970 as well and therefore converts to 0.
    EXPECT_EQ(info.GetModificationTime(), 0u);
}

TEST_F(FileInfoTest, SecurityTexts) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    FileInfoImpl info(At(L"f.txt"));
    ASSERT_TRUE(info.Load(kExactName | kSecurityText));
    EXPECT_EQ(info.CopyOwnerText().rfind(L"O:S-1-", 0), 0u) << info.CopyOwnerText();
    EXPECT_EQ(info.CopyGroupText().rfind(L"G:S-1-", 0), 0u) << info.CopyGroupText();
    EXPECT_EQ(info.CopyDaclText().rfind(L"D:", 0), 0u) << info.CopyDaclText();
    EXPECT_EQ(std::wstring(info.GetOwnerText().get()), info.CopyOwnerText());
    EXPECT_EQ(std::wstring(info.GetGroupText().get()), info.CopyGroupText());
    EXPECT_TRUE(info.FlattenDacl());
    EXPECT_TRUE(info.GetEmptyText().empty());
    // Compares addresses, not contents: two unrelated objects must hand out one shared empty
    // string.
    EXPECT_EQ(&info.GetEmptyText(), &GetFileInfo(At(L"f.txt"))->GetEmptyText());
}

TEST_F(FileInfoTest, AccessDeniedSearchFallsBackToHandle) {
    GTEST_SKIP() << "a directory search refused with access denied cannot be staged: Wine runs "
                    "as root here and grants every search";
}

TEST(StreamListing, ParsesNamedStreamsWithData) {
    // 255 characters is the longest stream name NTFS allows.
    const std::wstring longName(255, L'n');
    const auto bytes = fake_nt::StreamListing({
        {L"::$DATA", 10},        // the unnamed stream
        {L":a:$DATA", 5},
        {L":b:$DATA", 0},        // empty: not listed
        {L":c:$DATA", 7},
        {L":x:$OTHER", 3},       // not a data stream
        {L":" + longName + L":$DATA", 9},
    });
    // Three of the six entries survive, in listing order, without the leading colon and the :$DATA
    // suffix.
    const auto streams = ParseStreamInformation(bytes.data(), bytes.size());
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].name, L"a");
    EXPECT_EQ(streams[0].size, 5u);
    EXPECT_EQ(streams[1].name, L"c");
    EXPECT_EQ(streams[1].size, 7u);
    EXPECT_EQ(streams[2].name, longName);
    EXPECT_EQ(streams[2].size, 9u);
}

TEST(StreamListing, StaysInsideTheBuffer) {
    auto bytes = fake_nt::StreamListing({{L":a:$DATA", 5}, {L":b:$DATA", 6}});
    // The second entry starts at byte 40. Within an entry, bytes 0 to 3 hold the offset to the
    // next one and bytes 4 to 7 the name length; the patches below overwrite these fields.
    const size_t second = 24 + 16;  // the first entry: header and 8 characters

    // A name length running past the end ends the walk before that entry.
    auto longName = bytes;
    uint32_t tooLong = 1000;
    std::memcpy(&longName[second + 4], &tooLong, 4);
    auto streams = ParseStreamInformation(longName.data(), longName.size());
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].name, L"a");

    // So does a next-entry offset beyond the buffer.
    auto farNext = bytes;
    uint32_t farOffset = 0x7FFFFFF0;
    std::memcpy(&farNext[0], &farOffset, 4);
    // The first entry is complete in itself, so it is listed before its offset is found to lead
    // outside.
    EXPECT_EQ(ParseStreamInformation(farNext.data(), farNext.size()).size(), 1u);

    // An offset that would wrap back to an earlier entry (on x86) ends it too.
    auto backwards = bytes;
    // 0 - 40 wraps to 0xFFFFFFD8. Added to position 40 in 32-bit arithmetic it gives 0, and the
    // walk would start over without end.
    uint32_t wrapping = uint32_t(0) - uint32_t(second);
    std::memcpy(&backwards[second], &wrapping, 4);
    EXPECT_EQ(ParseStreamInformation(backwards.data(), backwards.size()).size(), 2u);

    // A buffer cut inside the second entry lists only the first.
    EXPECT_EQ(ParseStreamInformation(bytes.data(), second + 30).size(), 1u);
    // 23 bytes are one short of the 24-byte header, so not even the first entry can be read.
    EXPECT_EQ(ParseStreamInformation(bytes.data(), 23).size(), 0u);
    EXPECT_EQ(ParseStreamInformation(bytes.data(), 0).size(), 0u);

    // Name lengths are bytes: an odd count drops the half character.
    auto odd = fake_nt::StreamListing({{L":ab:$DATA", 5}});
    // The 9 characters of :ab:$DATA take 18 bytes. A length of 19 divided by 2 rounds down to 9
    // again.
    uint32_t oddLength = 9 * 2 + 1;
    std::memcpy(&odd[4], &oddLength, 4);
    streams = ParseStreamInformation(odd.data(), odd.size());
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].name, L"ab");
}

TEST_F(FileInfoTest, LoadStreamsGrowsTheBuffer) {
    fake_nt::Scope seam;
    std::vector<Entry> entries = {{L"::$DATA", 3}, {L":a:$DATA", 5}, {L":b:$DATA", 0}};
    // Each of these entries needs 24 + 67 * 2 = 158 bytes, 160 when aligned. Twenty of them plus
    // three short ones come to about 3300, more than three steps of 1024 can hold.
    for (int i = 0; i < 20; ++i) entries.push_back({L":" + std::wstring(60, wchar_t(L'A' + i)) + L":$DATA", i + 1});
    fake_nt::Fake().listing = fake_nt::StreamListing(entries);
    ASSERT_GT(fake_nt::Fake().listing.size(), 3072u);
    ASSERT_LE(fake_nt::Fake().listing.size(), 4096u);

    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    auto info = GetFileInfo(At(L"f.txt"));
    // LoadStreams must replace the list, not append to it.
    info->streams.push_back({L"stale", 1});
    ASSERT_TRUE(info->LoadStreams());
    // Every query that finds the buffer too small is repeated with 1024 bytes more, until the
    // whole listing fits.
    EXPECT_EQ(fake_nt::Fake().streamQueryLengths, (std::vector<ULONG>{1024, 2048, 3072, 4096}));
    // Stream a and the twenty long names; the unnamed stream and the empty b are left out. The
    // last one has i = 19, hence the letter T and size 20.
    ASSERT_EQ(info->streams.size(), 21u);
    EXPECT_EQ(info->streams[0].name, L"a");
    EXPECT_EQ(info->streams[0].size, 5u);
    EXPECT_EQ(info->streams[20].name, std::wstring(60, L'T'));
    EXPECT_EQ(info->streams[20].size, 20u);
    EXPECT_EQ(info->lastError, 0u);
}

TEST_F(FileInfoTest, LoadStreamsFailures) {
    fake_nt::Scope seam;
    // The file cannot be opened: false, lastError untouched.
    auto missing = GetFileInfo(At(L"missing.txt"));
    // Clears the not-found error of the lookup, so that an error set by LoadStreams itself would
    // show.
    missing->lastError = 0;
    missing->streams.push_back({L"stale", 1});
    EXPECT_FALSE(missing->LoadStreams());
    EXPECT_EQ(missing->lastError, 0u);
    EXPECT_TRUE(missing->streams.empty());
    // Opening the file comes first, so a failed open means that no query is sent. The old list is
    // dropped all the same.
    EXPECT_TRUE(fake_nt::Fake().streamQueryLengths.empty());
}

TEST_F(FileInfoTest, LoadStreamsOfThePlatform) {
    ASSERT_TRUE(WriteTestFile(At(L"f.txt"), "x"));
    // On NTFS the part after the colon names an additional stream of f.txt, not another file.
    ASSERT_TRUE(WriteTestFile(At(L"f.txt:a"), "12345"));
    ASSERT_TRUE(WriteTestFile(At(L"f.txt:b"), ""));
    auto info = GetFileInfo(At(L"f.txt"));
    const bool listed = info->LoadStreams();
    if (RunningUnderWine()) {
        // Wine answers STATUS_NOT_IMPLEMENTED: the failure is reported as such.
        EXPECT_FALSE(listed);
        EXPECT_TRUE(info->streams.empty());
        GTEST_SKIP() << "Wine does not enumerate streams; the listing is tested through the seam";
    }
    ASSERT_TRUE(listed);
    // Stream b exists on disk but is empty, and empty streams are not listed.
    ASSERT_EQ(info->streams.size(), 1u);
    EXPECT_EQ(info->streams[0].name, L"a");
    EXPECT_EQ(info->streams[0].size, 5u);
}

}  // namespace
