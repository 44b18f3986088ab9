// The calls that a process makes only once, with the k-th request for memory
// failing for every k: the first class request of each library (its start-up),
// the first context menu (every menu's texts, here in English) and the first
// installation (the registration table). A call that fails leaves nothing of
// its set-up, so the next call does it all again; one that succeeds leaves the
// same state as a process without failures.
#include <gtest/gtest.h>

#include "oom/FirstCallDriver.h"

namespace {

using namespace oom;

class FirstCalls : public ::testing::TestWithParam<FirstCall> {};

TEST_P(FirstCalls, EveryFailedRequest) { CheckFirstCall(GetParam()); }

std::vector<FirstCall> AllFirstCalls() {
    std::vector<FirstCall> calls;
    const std::pair<const char*, const char*> made[] = {
        {"Emberlyn.dll", "start"}, {"Corvalis.dll", "start"}, {"Corvalis.dll", "menu"},
        {"Emberlyn.dll", "install"}, {"Corvalis.dll", "install"}};
    for (const auto& m : made) {
        for (FailMode mode : {FailMode::Single, FailMode::Lasting}) {
            for (bool logging : {false, true}) calls.push_back({m.first, m.second, mode, logging});
        }
    }
    return calls;
}

INSTANTIATE_TEST_SUITE_P(Libraries, FirstCalls, ::testing::ValuesIn(AllFirstCalls()), FirstCallName);

}  // namespace
