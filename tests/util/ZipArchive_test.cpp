/*
 * Tests reading ZIP archives held in memory, from resources of the test program and from archives
 * built on the spot. A DataContainer supplies the bytes, ZipArchive::Open lists the names, and
 * Read unpacks one entry into a vector and records the outcome in status. Tests prefill that
 * vector with kUntouched, which shows whether a failed Read changed it. The last part covers
 * MemoryStream, the file functions that let minizip seek and read in a block of memory.
 */
#include "util/ZipArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "util/MemoryStream.h"
#include "util/ResourceData.h"
#include "util/ZipBuilder.h"

// Resources of this program (ZipArchive.rc).
namespace {

constexpr uint16_t kMainZip = 111;     // english.txt, German!de.txt, empty.txt
constexpr uint16_t kSpecialZip = 112;  // made by make_zip_fixtures.py
constexpr uint16_t kNotAZip = 113;     // a text file
constexpr uint16_t kEmpty = 114;       // a resource without bytes
constexpr uint16_t kMissing = 4242;

const std::vector<uint8_t> kUntouched = {0xDE, 0xAD};

std::shared_ptr<DataContainer> Resource(uint16_t id) {
    // A null module name means the running program, so the resources are those of the test
    // executable.
    return std::make_shared<ResourceData>(GetModuleHandleW(nullptr), id, L"BIN");
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// A name of `length` bytes: `letter` repeated, then ".txt" (as the fixtures make them).
std::wstring LongName(size_t length, wchar_t letter) { return std::wstring(length - 4, letter) + L".txt"; }

std::vector<uint8_t> LargeContent(size_t size) {
    std::vector<uint8_t> out(size);
    uint32_t x = 1;
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential generator with a fixed seed rebuilds the bytes of large.bin: x
        // goes from 1 to 1103527590, and bits 16 to 23 of that give 198 as the first byte.
        // Constants, seed and shift must agree with the fixture, or the comparisons fail. The
        // product may exceed 32 bits; unsigned wrap keeps the low bits, which are all the mask
        // needs.
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

// A container that never loaded anything.
class UnloadedData : public DataContainer {
public:
    void Release() override {}
};

TEST(ZipArchive, ListsEntriesOfAnArchiveMadeFromFiles) {
    ZipArchive archive;
    // kZipOk is also the status before anything is opened, so it does not prove that an archive is
    // there.
    EXPECT_EQ(archive.status, kZipOk);
    archive.Open(Resource(kMainZip));
    EXPECT_EQ(archive.status, kZipOk);
    EXPECT_EQ(archive.entryNames, (std::vector<std::wstring>{L"english.txt", L"German!de.txt", L"empty.txt"}));
}

// A key loses at most one leading slash and ASCII case does not matter; otherwise the whole name
// has to match, so a missing extension or a trailing space finds nothing.
TEST(ZipArchive, FindsKeysWithLeadingSlashAndInOtherCase) {
    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> english = Bytes("Sync to this device\r\nCancel receiving\r\n");
    const std::vector<uint8_t> german = Bytes("Auf diesem Ger\xC3\xA4t synchronisieren\r\nEmpfang abbrechen\r\n");
    struct Case {
        const wchar_t* key;
        const std::vector<uint8_t>* content;  // null: not found
    } cases[] = {
        {L"english.txt", &english},
        {L"/english.txt", &english},
        {L"ENGLISH.TXT", &english},
        {L"/EnGlIsH.tXt", &english},
        {L"german!DE.TXT", &german},
        {L"/empty.txt", &empty},
        {L"//english.txt", nullptr},  // only one '/' is dropped
        {L"\\english.txt", nullptr},
        {L"english", nullptr},
        {L"english.txt ", nullptr},
        {L"", nullptr},
        {L"/", nullptr},
    };
    ZipArchive archive;
    archive.Open(Resource(kMainZip));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key [" << c.key << "]");
        // A found entry replaces the filler, even if by nothing as for empty.txt; that Read still
        // returns true, which tells an empty entry from a missing one.
        std::vector<uint8_t> out = kUntouched;
        const bool found = archive.Read(c.key, out);
        if (c.content) {
            EXPECT_TRUE(found);
            EXPECT_EQ(archive.status, kZipOk);
            EXPECT_EQ(out, *c.content);
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(archive.status, kZipEntryNotFound);
            EXPECT_EQ(out, kUntouched);
        }
    }
}

TEST(ZipArchive, UnusableRangeListsNothingAndFindsNothing) {
    struct Case {
        const char* what;
        std::shared_ptr<DataContainer> data;
        uint32_t openStatus;
    } cases[] = {
        {"missing resource", Resource(kMissing), kDataNotFound},
        {"resource without bytes", Resource(kEmpty), kDataEmpty},
        {"not an archive", Resource(kNotAZip), kZipNotAnArchive},
        {"never loaded", std::make_shared<UnloadedData>(), kDataNotLoaded},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipArchive archive;
        archive.Open(c.data);
        EXPECT_EQ(archive.status, c.openStatus);
        EXPECT_TRUE(archive.entryNames.empty());
        std::vector<uint8_t> out = kUntouched;
        EXPECT_FALSE(archive.Read(L"english.txt", out));
        // Read replaces the reason left by Open, so a caller who wants it has to look at status
        // first.
        EXPECT_EQ(archive.status, kZipEntryNotFound);
        EXPECT_EQ(out, kUntouched);
    }
}

// Both kinds of failure give a null pointer and size 0, so only the status tells a missing
// resource from an empty one.
TEST(ZipArchive, ResourceDataReportsWhatItFound) {
    ResourceData missing(GetModuleHandleW(nullptr), kMissing, L"BIN");
    EXPECT_EQ(missing.GetStatus(), kDataNotFound);
    EXPECT_EQ(missing.GetData(), nullptr);
    EXPECT_EQ(missing.GetSize(), 0u);

    ResourceData empty(GetModuleHandleW(nullptr), kEmpty, L"BIN");
    EXPECT_EQ(empty.GetStatus(), kDataEmpty);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);

    ResourceData text(GetModuleHandleW(nullptr), kNotAZip, L"BIN");
    ASSERT_EQ(text.GetStatus(), kDataLoaded);
    const std::string english = "Sync to this device\r\nCancel receiving\r\n";
    ASSERT_EQ(text.GetSize(), english.size());
    EXPECT_EQ(std::string(static_cast<const char*>(text.GetData()), english.size()), english);
    // Release makes the object forget pointer and size, so the data has to be used before it.
    text.Release();
    EXPECT_EQ(text.GetData(), nullptr);
    EXPECT_EQ(text.GetSize(), 0u);
}

TEST(ZipArchive, ListsLongNamesCutTo260Bytes) {
    ZipArchive archive;
    archive.Open(Resource(kSpecialZip));
    ASSERT_EQ(archive.status, kZipOk);
    // Listed names keep up to 260 bytes: LongName(260) is 256 letters plus .txt and fits whole,
    // while the 300-byte name loses its last 40 bytes, its extension among them.
    const std::vector<std::wstring> expected = {
        L"stored.txt",
        L"extra.txt",
        L"sub/inner.txt",
        L"Fran\u00E7ais!fr.txt",
        L"large.bin",
        L"crc.txt",
        L"inflate.txt",
        L"header.txt",
        LongName(255, L'k'),
        LongName(256, L'm'),
        LongName(259, L'a'),
        LongName(260, L'b'),
        std::wstring(260, L'c'),  // the first 260 bytes of a 300-byte name
    };
    EXPECT_EQ(archive.entryNames, expected);
}

// The limit for keys is tighter than the one for listed names: a name of 256 bytes is listed in
// full but not found. The count is taken after the slash is dropped, so 256 characters with a
// leading slash still work. An entry in entryNames is therefore no proof that Read can reach it.
TEST(ZipArchive, KeysOf256BytesOrMoreAreNeverFound) {
    struct Case {
        std::wstring key;
        bool found;
    } cases[] = {
        {LongName(255, L'k'), true},
        {L"/" + LongName(255, L'k'), true},  // 255 bytes once the '/' is dropped
        {LongName(256, L'm'), false},
        {LongName(259, L'a'), false},
        {std::wstring(260, L'c'), false},
        {LongName(300, L'c'), false},
    };
    ZipArchive archive;
    archive.Open(Resource(kSpecialZip));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key of " << c.key.size() << " characters");
        std::vector<uint8_t> out = kUntouched;
        EXPECT_EQ(archive.Read(c.key, out), c.found);
        EXPECT_EQ(archive.status, c.found ? kZipOk : kZipEntryNotFound);
        EXPECT_EQ(out, c.found ? Bytes("key of 255 bytes") : kUntouched);
    }
}

TEST(ZipArchive, ReadsEntriesOfEveryKind) {
    struct Case {
        const wchar_t* key;
        std::vector<uint8_t> content;
    } cases[] = {
        {L"stored.txt", Bytes("kept as it is")},
        {L"extra.txt", Bytes("entry with extra fields")},
        {L"/sub/inner.txt", Bytes("inside a folder")},
        // Only ASCII letters are folded: a lowercase non-ASCII letter still matches itself.
        {L"FRAN\u00E7AIS!FR.TXT", Bytes("Synchroniser sur cet appareil")},
        {L"large.bin", LargeContent(70000)},
        // A CRC mismatch is seen only when the entry is closed; the bytes are kept.
        {L"crc.txt", Bytes(Repeat("checksum will not match ", 8))},
    };
    ZipArchive archive;
    archive.Open(Resource(kSpecialZip));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key [" << c.key << "]");
        std::vector<uint8_t> out = kUntouched;
        EXPECT_TRUE(archive.Read(c.key, out));
        EXPECT_EQ(archive.status, kZipOk);
        EXPECT_EQ(out, c.content);
    }
    std::vector<uint8_t> out = kUntouched;
    EXPECT_FALSE(archive.Read(L"FRAN\u00C7AIS!FR.TXT", out));
    EXPECT_EQ(archive.status, kZipEntryNotFound);
}

TEST(ZipArchive, DamagedEntriesFail) {
    ZipArchive archive;
    archive.Open(Resource(kSpecialZip));

    std::vector<uint8_t> out = kUntouched;
    // Two kinds of damage give two results for the vector: when unpacking fails it comes back
    // empty, so no partial content is handed out, while an entry that cannot be opened leaves it
    // as it was. A caller cannot count on the old content after a failure.
    EXPECT_FALSE(archive.Read(L"inflate.txt", out));
    EXPECT_EQ(archive.status, kZipInflateFailed);
    EXPECT_TRUE(out.empty());

    out = kUntouched;
    EXPECT_FALSE(archive.Read(L"header.txt", out));
    EXPECT_EQ(archive.status, kZipEntryUnreadable);
    EXPECT_EQ(out, kUntouched);

    // The archive stays usable.
    EXPECT_TRUE(archive.Read(L"stored.txt", out));
    EXPECT_EQ(archive.status, kZipOk);
    EXPECT_EQ(out, Bytes("kept as it is"));
}

// Sizes in the headers are outside input: what Read makes room for is bounded
// by what the entry's data can yield, on both architectures, and nothing throws.
TEST(ZipArchive, StatedSizesBeyondWhatTheDataCanYieldAreNotTrusted) {
    const std::string text = Repeat("deflate shrinks repeated text ", 40);
    struct Case {
        const char* what;
        // Name, content, whether to deflate it, and the size the headers state in place of the
        // real one.
        ziptest::Entry entry;
        std::string content;
    } cases[] = {
        // Found by mutation: 101 bytes that made Read zero-fill 4 GiB on x64 and
        // throw std::length_error out of it on x86.
        {"stored byte claiming 0xFFFFFFFF", {"a", "x", false, 0xFFFFFFFF}, "x"},
        {"stored byte claiming 1 GiB", {"a", "x", false, 0x40000000}, "x"},
        {"deflated text claiming 0xFFFFFFFF", {"a", text, true, 0xFFFFFFFF}, text},
        {"deflated text claiming 1 GiB", {"a", text, true, 0x40000000}, text},
        // A claim below the content still cuts it, as for any entry.
        {"stored text claiming less", {"a", "xyz", false, 2}, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ziptest::Build({c.entry});
        // 30 bytes of local header, 46 of central directory header and 22 of end record, plus the
        // one-letter name twice and one byte of content: 30 + 46 + 22 + 2 + 1 = 101. This ties the
        // built archive to the size named above.
        if (c.entry.content == "x") {
            EXPECT_EQ(bytes.size(), 101u);
        }
        ZipArchive archive;
        archive.Open(std::make_shared<ziptest::MemoryData>(bytes));
        ASSERT_EQ(archive.entryNames, std::vector<std::wstring>{L"a"});
        std::vector<uint8_t> out = kUntouched;
        EXPECT_TRUE(archive.Read(L"a", out));
        EXPECT_EQ(archive.status, kZipOk);
        EXPECT_EQ(out, Bytes(c.content));
    }

    // An entry that could really be this large is refused, not cut short.
    ZipArchive archive;
    // (16u << 20) + 1 is 16,777,217 bytes, one more than 16 MiB, and the same letter throughout
    // keeps the packed entry small. The fourth field is left out, so no false size is asked for.
    archive.Open(std::make_shared<ziptest::MemoryData>(
        ziptest::Build({{"big.txt", std::string((16u << 20) + 1, 'z'), true}})));
    std::vector<uint8_t> out = kUntouched;
    EXPECT_FALSE(archive.Read(L"big.txt", out));
    EXPECT_EQ(archive.status, kZipEntryUnreadable);
    EXPECT_EQ(out, kUntouched);
}

TEST(ZipArchive, ReadsOfOneArchiveFromSeveralThreadsDoNotMix) {
    ZipArchive archive;
    archive.Open(Resource(kSpecialZip));
    const std::vector<uint8_t> large = LargeContent(70000);
    const std::vector<uint8_t> extra = Bytes("entry with extra fields");
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Neighbouring threads ask for different entries in the same round: with i = 0,
                // thread 0 reads large.bin and thread 1 reads extra.txt. Mixed-up state would
                // therefore give wrong bytes.
                const bool big = (i + t) % 2 == 0;
                std::vector<uint8_t> out;
                // status is one field shared by the threads and may already describe another
                // thread's Read, so only the return value and the bytes are checked.
                if (!archive.Read(big ? L"large.bin" : L"extra.txt", out) || out != (big ? large : extra)) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

// The in-memory file functions over the bytes of a real archive resource.
class MemoryStreamTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(resource.GetStatus(), kDataLoaded);
        // The stream only points into the resource, which has to stay loaded as long as the stream
        // is used.
        stream = MemoryStream{static_cast<const uint8_t*>(resource.GetData()), resource.GetSize(), 0, 0};
        ASSERT_GT(stream.size, 16u);
    }
    uint64_t Tell() { return MemoryStreamTell(nullptr, &stream); }
    long Seek(uint64_t offset, int origin) { return MemoryStreamSeek(nullptr, &stream, offset, origin); }
    uLong Read(uint8_t* buffer, uLong count) { return MemoryStreamRead(nullptr, &stream, buffer, count); }

    ResourceData resource{GetModuleHandleW(nullptr), kMainZip, L"BIN"};
    MemoryStream stream;
};

TEST_F(MemoryStreamTest, OpenAnswersTheStreamItself) {
    // minizip hands the open function a file name pointer; here it carries the stream, which comes
    // back as the handle for the other functions.
    EXPECT_EQ(MemoryStreamOpen(nullptr, &stream, 1), &stream);
    zlib_filefunc64_def functions = MemoryStreamFunctions();
    EXPECT_EQ(functions.opaque, nullptr);
    EXPECT_EQ(functions.zwrite_file(nullptr, &stream, "x", 1), 0u);
    EXPECT_EQ(functions.zclose_file(nullptr, &stream), 0);
}

TEST_F(MemoryStreamTest, SeeksAndReadsByOffset) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(Seek(0, ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(Tell(), stream.size);

    EXPECT_EQ(Seek(10, ZLIB_FILEFUNC_SEEK_SET), 0);
    // minizip passes a negative long as a 64-bit offset to move back.
    EXPECT_EQ(Seek(static_cast<uint64_t>(-4), ZLIB_FILEFUNC_SEEK_CUR), 0);
    // -4 becomes 2^64 - 4; added to 10 it wraps around to 6, four back.
    EXPECT_EQ(Tell(), 6u);
    ASSERT_EQ(Read(buffer, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), std::vector<uint8_t>(stream.base + 6, stream.base + 10));
    EXPECT_EQ(Tell(), 10u);

    // A read across the end delivers what is left.
    EXPECT_EQ(Seek(static_cast<uint64_t>(-3), ZLIB_FILEFUNC_SEEK_END), 0);
    ASSERT_EQ(Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), std::vector<uint8_t>(stream.base + stream.size - 3, stream.base + stream.size));
    EXPECT_EQ(Tell(), stream.size);
    EXPECT_EQ(Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(MemoryStreamError(nullptr, &stream), 0);
}

TEST_F(MemoryStreamTest, SeekPastTheEndSucceedsAndReadsNothing) {
    // 2^32 and 2^62 would lose their high bits in a 32-bit position, and Tell would show it. The
    // farthest place reached is size + 2^63, by two steps of 2^62, which still fits 64 bits.
    const uint64_t places[] = {1, 1000, uint64_t(1) << 32, uint64_t(1) << 62};
    for (uint64_t beyond : places) {
        SCOPED_TRACE(testing::Message() << "end + " << beyond);
        uint8_t buffer[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(Seek(beyond, ZLIB_FILEFUNC_SEEK_END), 0);
        EXPECT_EQ(Tell(), stream.size + beyond);
        EXPECT_EQ(Read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(Tell(), stream.size + beyond);
        EXPECT_EQ(buffer[0], 0x55);
        EXPECT_EQ(Seek(stream.size + beyond, ZLIB_FILEFUNC_SEEK_SET), 0);
        EXPECT_EQ(Seek(beyond, ZLIB_FILEFUNC_SEEK_CUR), 0);
        EXPECT_EQ(Read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(MemoryStreamError(nullptr, &stream), 0);
    }
    // Back inside, reads work again.
    uint8_t first[2] = {};
    EXPECT_EQ(Seek(0, ZLIB_FILEFUNC_SEEK_SET), 0);
    ASSERT_EQ(Read(first, 2), 2u);
    // A ZIP file's records start with the letters PK, so this is the first byte of the archive
    // again.
    EXPECT_EQ(first[0], 'P');
    EXPECT_EQ(first[1], 'K');
}

}  // namespace
