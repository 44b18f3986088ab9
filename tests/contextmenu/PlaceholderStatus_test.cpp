// The download state of placeholder files, read from real status streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contextmenu/PlaceholderStatus.h"
#include "fs/util/TestFiles.h"

namespace {

using Streams = std::vector<std::pair<std::wstring, std::string>>;

// Checks how a placeholder's download state is rounded and read from the streams attached to the
// file. Each case writes its streams next to an empty placeholder, reads the status back and
// compares percent and isFolder. The streams rank kOrvandel, kKaltrova, kQmxDown, and the first
// that opens decides, even when its content is empty or unusable. The first two hold a bencoded
// dictionary, the third a little-endian number in a raw record. Without a usable value the answer
// is -1 and no folder.
const wchar_t kOrvandel[] = L"com.marovek.Orvandel";
const wchar_t kKaltrova[] = L"com.kaltrova.tervane";
const wchar_t kQmxDown[] = L"QMXDOWN";

// Built from a range, so the zero bytes inside a raw record are kept.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The record padded to `size` bytes; the parser reads only the first value.
std::string Padded(std::string record, size_t size) {
    record.resize(size, 'x');
    return record;
}

// The value is rounded down while still unsigned and only then limited to 100 as a signed number.
// So 2147483649 becomes 2147483645, which is positive and gives 100, while 2147483650 is already a
// multiple of five and turns into -2147483646, which no lower limit stops.
TEST(RoundPlaceholderPercent, RoundsDownToFivesAndLimitsAsSigned) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},
        {4, 0},
        {5, 5},
        {47, 45},
        {99, 95},
        {100, 100},
        {101, 100},
        {2147483647u, 100},
        {2147483649u, 100},
        {2147483650u, -2147483646},
        {0xFFFFFFFAu, -6},
        {0xFFFFFFFEu, -6},
        {0xFFFFFFFFu, -1},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RoundPlaceholderPercent(value), expected) << value;
    }
}

TEST(ReadPlaceholderStatus, TakesTheFirstStreamThatOpens) {
    // 0x1E is 30, stored with its lowest byte first in the eight bytes a raw record needs.
    const std::string raw30 = Bytes({0x1E, 0, 0, 0, 0, 0, 0, 0});
    // Numbers are cut to 32 bits before use: type 4294967298 is 2^32 + 2 and so counts as 2, a
    // folder. Status -5 becomes 4294967291, rounds down to 4294967290 and reads as -6.
    struct Case {
        const char* what;
        Streams streams;
        int32_t percent;
        bool isFolder;
    } cases[] = {
        {"no status stream", {}, -1, false},
        {"an empty first stream decides", {{kOrvandel, ""}, {kQmxDown, raw30}}, -1, false},
        {"first stream, status and folder type", {{kOrvandel, "d10:qmx_statusi47e8:qmx_typei2ee"}}, 45, true},
        {"first stream before the second",
         {{kOrvandel, "d10:qmx_statusi10ee"}, {kKaltrova, "d10:qmx_statusi20ee"}}, 10, false},
        {"only the second stream", {{kKaltrova, "d10:qmx_statusi100ee"}}, 100, false},
        {"second stream before the raw record", {{kKaltrova, "d10:qmx_statusi50ee"}, {kQmxDown, raw30}}, 50, false},
        {"an empty second stream decides", {{kKaltrova, ""}, {kQmxDown, raw30}}, -1, false},
        {"status 250", {{kOrvandel, "d10:qmx_statusi250ee"}}, 100, false},
        {"status -1", {{kOrvandel, "d10:qmx_statusi-1ee"}}, -1, false},
        {"status -5", {{kOrvandel, "d10:qmx_statusi-5ee"}}, -6, false},
        {"status 4294967295", {{kOrvandel, "d10:qmx_statusi4294967295ee"}}, -1, false},
        {"status as a string of digits", {{kOrvandel, "d10:qmx_status2:47e"}}, 0, false},
        {"type 2 + 2^32 is a folder", {{kOrvandel, "d8:qmx_typei4294967298ee"}}, -1, true},
        {"type 2 as a string is a file", {{kOrvandel, "d8:qmx_type1:2e"}}, -1, false},
        {"type 3 is a file", {{kOrvandel, "d10:qmx_statusi5e8:qmx_typei3ee"}}, 5, false},
        {"other keys only", {{kOrvandel, "d4:name3:abce"}}, -1, false},
        {"a dictionary cut short", {{kOrvandel, "d10:qmx_statusi47e8:qmx_typei2e"}}, -1, false},
        {"a list at the top", {{kOrvandel, "li5ee"}}, -1, false},
        {"not bencoded", {{kOrvandel, "47"}}, -1, false},
        {"raw record of 4 bytes", {{kQmxDown, Bytes({0x1E, 0, 0, 0})}}, -1, false},
        {"raw record of 8 bytes", {{kQmxDown, raw30}}, 30, false},
        {"raw record not known", {{kQmxDown, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})}}, -1, false},
        {"raw record read little-endian", {{kQmxDown, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})}}, -6, false},
        {"raw record of 12 bytes uses its first 8",
         {{kQmxDown, Bytes({0x32, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0})}}, 50, false},
        {"a record of exactly 64 KiB", {{kOrvandel, Padded("d10:qmx_statusi47e8:qmx_typei2ee", 64u << 10)}}, 45, true},
        {"a record above 64 KiB reads as the defaults and decides",
         {{kOrvandel, Padded("d10:qmx_statusi47e8:qmx_typei2ee", (64u << 10) + 1)}, {kQmxDown, raw30}}, -1, false},
    };
    TempDir dir(L"status");
    // A fresh number per case keeps the streams of one case from being found by the next.
    int index = 0;
    for (const Case& c : cases) {
        const std::wstring placeholder = dir.Path() + L"\\p" + std::to_wstring(index++) + L".mvka";
        ASSERT_TRUE(WriteTestFile(placeholder, "")) << c.what;
        // Under Wine each stream is a file of its own beside the placeholder;
        // the temporary folder's removal takes them along.
        for (const auto& [name, content] : c.streams) {
            // The colon joins file name and stream name, which is how NTFS addresses a named
            // stream.
            ASSERT_TRUE(WriteTestFile(placeholder + L":" + name, content)) << c.what;
        }
        const PlaceholderStatus status = ReadPlaceholderStatus(placeholder);
        // A wrong answer lets the remaining cases run, while a failed write above ends the test.
        EXPECT_EQ(status.percent, c.percent) << c.what;
        EXPECT_EQ(status.isFolder, c.isFolder) << c.what;
    }
}

}  // namespace
