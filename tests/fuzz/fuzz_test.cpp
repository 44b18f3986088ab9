// Every reader of outside input through a few thousand mutated inputs on each
// test run (scripts/fuzz runs millions): the fuzzer runs in a process of its
// own, so that a crash, abort or hang is reported with its input saved.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/FuzzRunner.h"
#include "shellext/DllTestSupport.h"

namespace {

constexpr wchar_t kInputsPerReader[] = L"3000";

class Fuzz : public testing::TestWithParam<const char*> {};

TEST_P(Fuzz, ReaderSurvivesMutatedInputs) {
    const std::wstring bin = dlltest::BinFolder();
    const std::string reader = GetParam();
    const std::wstring command = L"\"" + bin + L"\\tool_fuzz.exe\" " + std::wstring(reader.begin(), reader.end()) +
                                 L" 1 " + kInputsPerReader + L" --out \"" + bin + L"\"";
    // A finding is described on the tool's stderr, which this test shares.
    EXPECT_EQ(dlltest::RunProcess(command), DWORD(fuzz::kExitClean)) << "exit code of the fuzzer for " << reader;
}

// Without its heap guard the fuzzer still runs, but an over-read of a reader's
// own buffer goes unseen.
TEST(Fuzz, HeapBlocksEndAtGuardPages) {
    const std::wstring command = L"\"" + dlltest::BinFolder() + L"\\tool_fuzz.exe\" --check-heap";
    EXPECT_EQ(dlltest::RunProcess(command), DWORD(fuzz::kExitClean));
}

INSTANTIATE_TEST_SUITE_P(Readers, Fuzz, testing::Values("bencode", "record", "status", "zip", "language", "override"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
