// Drives tool_firstcall.exe over every k of a call that a process makes only
// once: a new process whenever the call's set-up got done, the same process
// on to the next k while the call fails (nothing of it may then remain, so
// the next attempt is a first call again).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/Scoped.h"
#include "oom/ShellCalls.h"

namespace oom {

struct FirstCall {
    const char* library;   // "Corvalis.dll" or "Emberlyn.dll"
    const char* scenario;  // start, menu or install
    FailMode mode;
    bool logging;
};

inline std::string FirstCallLabel(const FirstCall& call) {
    const std::string library = call.library;
    return library.substr(0, library.size() - 4) + "_" + call.scenario + "_" + ModeName(call.mode) +
           (call.logging ? "_LogOn" : "_LogOff");
}

inline std::string FirstCallName(const ::testing::TestParamInfo<FirstCall>& info) {
    return FirstCallLabel(info.param);
}

// Test names and failures show the case by its label, not its bytes.
inline void PrintTo(const FirstCall& call, std::ostream* out) { *out << FirstCallLabel(call); }

// One line of the tool's output (see firstcall_tool.cpp).
struct ToolLine {
    std::string kind;  // fail, done, sizes or end
    uint64_t k = 0;
    HRESULT hr = S_OK;
    long long held = 0;
    std::string state;
};

struct ToolRun {
    DWORD exitCode = DWORD(-1);
    std::string output;
    std::vector<ToolLine> lines;
};

inline std::string ReadBytes(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file.valid()) return bytes;
    char chunk[1 << 16];
    DWORD read = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

inline std::vector<ToolLine> ParseToolOutput(const std::string& output) {
    std::vector<ToolLine> lines;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream fields(text);
        ToolLine line;
        std::string hr;
        fields >> line.kind >> line.k;
        if (line.kind == "fail" || line.kind == "done") {
            fields >> hr >> line.held;
            line.hr = HRESULT(std::stoul(hr, nullptr, 16));
        }
        std::getline(fields, line.state);
        if (line.kind == "fail" || line.kind == "done" || line.kind == "sizes" || line.kind == "end") {
            lines.push_back(line);
        }
    }
    return lines;
}

inline ToolRun RunFirstCallTool(const FirstCall& call, FailMode mode, uint64_t k) {
    ToolRun run;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring outputPath =
        std::wstring(temp) + L"firstcall-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(outputPath.c_str());
    const std::string library = call.library, scenario = call.scenario;
    std::wstring command = L"\"" + BinFolder() + L"\\tool_firstcall.exe\" " +
                           std::wstring(library.begin(), library.end()) + L" " +
                           std::wstring(scenario.begin(), scenario.end()) + L" " +
                           (mode == FailMode::Single ? L"single" : mode == FailMode::Lasting ? L"lasting" : L"none") +
                           L" " + std::to_wstring(k) + L" \"" + outputPath + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        run.output = "cannot start the tool: error " + std::to_string(GetLastError());
        return run;
    }
    {
        ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
        // Well inside the test's own time limit, so that a hung host is named as such.
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
    }
    run.output = ReadBytes(outputPath);
    DeleteFileW(outputPath.c_str());
    run.lines = ParseToolOutput(run.output);
    return run;
}

// minizip's unzOpenCurrentFile (the unzip.c of the gcc-12 sources, which the
// build takes unmodified) frees the entry's state but not its read buffer of
// UNZ_BUFSIZE bytes when zlib's inflateInit2 cannot allocate: a defect of the
// dependency, the one leak that a failed first menu may show.
constexpr const char* kMinizipReadBufferLeak = " 16384";

// Every k of the call, each answered by an error code (with nothing held,
// or with the set-up done and only a later step failed) or by the normal
// answer, with the state that later calls see equal to that of a process
// without any failure.
inline void CheckFirstCall(const FirstCall& call) {
    const bool corvalis = std::strcmp(call.library, "Corvalis.dll") == 0;
    ShellWorld world(corvalis ? L"ShellExtCM.log" : L"ShellExtIO.log");
    world.SetLogging(call.logging);
    const std::string where = std::string(call.library) + " " + call.scenario + ", mode " + ModeName(call.mode) +
                              ", logging " + (call.logging ? "on" : "off");

    const ToolRun clean = RunFirstCallTool(call, FailMode::None, 0);
    ASSERT_EQ(clean.exitCode, 0u) << where << " without failures:\n" << clean.output;
    ASSERT_EQ(clean.lines.size(), 1u) << clean.output;
    const ToolLine& normal = clean.lines[0];
    ASSERT_EQ(normal.kind, "done") << clean.output;
    // A log that could not be opened stays closed until the next switch read:
    // with logging on, the start-up holds less then, and that is its normal answer.
    const bool heldVaries = std::strcmp(call.scenario, "start") == 0 && call.logging;

    int processes = 0, minizipLeaks = 0;
    for (uint64_t k = 1;;) {
        const ToolRun run = RunFirstCallTool(call, call.mode, k);
        ++processes;
        ASSERT_EQ(run.exitCode, 0u) << where << ": the host died in the run from k=" << k << ":\n" << run.output;
        ASSERT_FALSE(run.lines.empty()) << where << " k=" << k << ":\n" << run.output;
        bool setUpDoneBeforeFailure = false;
        for (size_t i = 0; i < run.lines.size(); ++i) {
            const ToolLine& line = run.lines[i];
            const std::string at = where + " k=" + std::to_string(line.k);
            if (line.kind == "fail") {
                EXPECT_TRUE(FAILED(line.hr)) << at << ": " << Hex(line.hr);
                const bool setUpDone = heldVaries ? line.held > 0 && line.held <= normal.held : line.held == normal.held;
                const std::string sizes = i + 1 < run.lines.size() ? run.lines[i + 1].state : std::string();
                const bool minizipLeak = line.held == 1 && sizes == kMinizipReadBufferLeak;
                minizipLeaks += minizipLeak ? 1 : 0;
                setUpDoneBeforeFailure = line.held != 0 && setUpDone;
                EXPECT_TRUE(line.held == 0 || setUpDone || minizipLeak)
                    << at << ": " << line.held << " blocks held after " << Hex(line.hr) << " (sizes" << sizes
                    << "), " << normal.held << " after the set-up";
            } else if (line.kind == "done") {
                EXPECT_EQ(Hex(line.hr), Hex(normal.hr)) << at;
                EXPECT_EQ(line.state, normal.state) << at;
                if (!heldVaries) {
                    EXPECT_EQ(line.held, normal.held) << at;
                }
            }
        }
        // With a single failure, a call that failed after its set-up was done
        // failed in a later step: every later k does too, and those steps are
        // the calls that follow the set-up, which the OutOfMemory test makes
        // for every k. (With lasting failures the set-up may also have passed
        // over a failure it can do without, so every k is tried.)
        if (run.lines.back().kind == "end" || (call.mode == FailMode::Single && setUpDoneBeforeFailure)) break;
        k = run.lines.back().k + 1;
    }
    std::printf("%s: %d processes%s\n", where.c_str(), processes,
                minizipLeaks ? (", minizip's read buffer left " + std::to_string(minizipLeaks) + " times").c_str() : "");
}

}  // namespace oom
