// Every call of both libraries with the k-th request for memory failing, for
// every k over the call's whole path: alone (single) and with every later
// request failing too (lasting), logging on and off. Each call answers an
// error code or its normal answer, the process lives, nothing is held once
// its objects are released, and the same call answers normally afterwards.
// Rerun: ctest -R OutOfMemory (with OOM_TRACE=1 in the environment of a
// direct run, every run is named on stderr first).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "oom/HeapSeam.h"
#include "oom/ShellCalls.h"

namespace {

using namespace oom;

struct CallRun {
    Answer answer;
    uint64_t requests = 0;
    uint64_t failures = 0;
    std::string failedAt;
    size_t before = 0;
    size_t after = 0;
};

CallRun RunCall(const ShellCall& call, FailMode mode, uint64_t k) {
    CallRun run;
    run.before = HeapSeam::LiveBlocks();
    call.setUp();
    HeapSeam::Arm(mode, k);
    run.answer = call.call();
    HeapSeam::JoinThreads(30000);
    run.requests = HeapSeam::Requests();
    run.failures = HeapSeam::Failures();
    run.failedAt = HeapSeam::FailedAt();
    HeapSeam::Disarm();
    call.tearDown();
    run.after = HeapSeam::LiveBlocks();
    return run;
}

struct Case {
    const wchar_t* library;
    FailMode mode;
    bool logging;
};

std::string CaseLabel(const Case& c) {
    const std::wstring library = c.library;
    return std::string(library.begin(), library.end() - 4) + "_" + ModeName(c.mode) + "_" +
           (c.logging ? "LogOn" : "LogOff");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return CaseLabel(info.param); }

// Test names and failures show the case by its label, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << CaseLabel(c); }

class OutOfMemory : public ::testing::TestWithParam<Case> {};

TEST_P(OutOfMemory, EveryCallAtEveryFailedRequest) {
    const Case& param = GetParam();
    const bool corvalis = std::wstring(param.library) == L"Corvalis.dll";
    ShellWorld world(corvalis ? L"ShellExtCM.log" : L"ShellExtIO.log");
    ASSERT_TRUE(world.agentAnnounced());
    world.SetLogging(param.logging);
    const LoadedLibrary library(param.library);
    ASSERT_TRUE(library.ready());

    std::vector<ShellCall> calls = corvalis ? CorvalisCalls(library, world) : EmberlynCalls(library, world);
    for (ShellCall& call : InstallCalls(library)) calls.push_back(call);

    // With OOM_TRACE set, each run is named on stderr before it starts: a crash
    // then shows its call and k.
    const bool trace = std::getenv("OOM_TRACE") != nullptr;
    const std::string where = std::string(" mode ") + ModeName(param.mode) + ", logging " +
                              (param.logging ? "on" : "off");
    for (const ShellCall& call : calls) {
        const DWORD started = GetTickCount();
        // The first run sets up what a process does once; the second gives the normal answer.
        RunCall(call, FailMode::None, 0);
        const CallRun normal = RunCall(call, FailMode::None, 0);
        EXPECT_EQ(normal.after, normal.before) << call.name << " holds blocks without any failure";
        uint64_t k = 1;
        for (;; ++k) {
            if (trace) std::fprintf(stderr, "%s k=%llu\n", call.name.c_str(), static_cast<unsigned long long>(k));
            const CallRun run = RunCall(call, param.mode, k);
            if (run.failures == 0) break;
            const std::string at =
                call.name + " k=" + std::to_string(k) + where + " (request at" + run.failedAt + ")";
            EXPECT_TRUE(FAILED(run.answer.hr) || call.acceptable(normal.answer, run.answer))
                << at << ": answered " << Describe(run.answer) << ", normally " << Describe(normal.answer);
            EXPECT_EQ(run.after, run.before) << at << ": blocks still held";
            const CallRun again = RunCall(call, FailMode::None, 0);
            EXPECT_TRUE(call.acceptable(normal.answer, again.answer))
                << at << ": afterwards answered " << Describe(again.answer) << ", normally "
                << Describe(normal.answer);
            if (HasFatalFailure()) return;
        }
        std::printf("%s: %llu requests, %lu ms\n", call.name.c_str(), static_cast<unsigned long long>(k - 1),
                    static_cast<unsigned long>(GetTickCount() - started));
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, OutOfMemory,
                         ::testing::Values(Case{L"Corvalis.dll", FailMode::Single, false},
                                           Case{L"Corvalis.dll", FailMode::Single, true},
                                           Case{L"Corvalis.dll", FailMode::Lasting, false},
                                           Case{L"Corvalis.dll", FailMode::Lasting, true},
                                           Case{L"Emberlyn.dll", FailMode::Single, false},
                                           Case{L"Emberlyn.dll", FailMode::Single, true},
                                           Case{L"Emberlyn.dll", FailMode::Lasting, false},
                                           Case{L"Emberlyn.dll", FailMode::Lasting, true}),
                         CaseName);

}  // namespace
