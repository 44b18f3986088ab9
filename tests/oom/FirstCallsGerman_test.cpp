// The first context menu of a German process (the language file of the
// archive is read and applied), with the k-th request for memory failing for
// every k: a set-up that fails leaves no half-translated texts behind, and one
// that succeeds gives every menu the German texts of a process without failures.
#include <gtest/gtest.h>

#include "oom/FirstCallDriver.h"

namespace {

using namespace oom;

class FirstCallsGerman : public ::testing::TestWithParam<FirstCall> {};

TEST_P(FirstCallsGerman, EveryFailedRequest) {
    const ToolRun clean = RunFirstCallTool(GetParam(), FailMode::None, 0);
    ASSERT_NE(clean.output.find("entfernen"), std::string::npos) << "not a German process (exit " << clean.exitCode << "):\n" << clean.output;
    CheckFirstCall(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corvalis, FirstCallsGerman,
                         ::testing::Values(FirstCall{"Corvalis.dll", "menu", FailMode::Single, false},
                                           FirstCall{"Corvalis.dll", "menu", FailMode::Single, true},
                                           FirstCall{"Corvalis.dll", "menu", FailMode::Lasting, false},
                                           FirstCall{"Corvalis.dll", "menu", FailMode::Lasting, true}),
                         FirstCallName);

}  // namespace
