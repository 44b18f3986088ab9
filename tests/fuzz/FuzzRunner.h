// Runs a target over many inputs and reports what goes wrong: a failed check,
// an exception out of the reader, a crash, an abort or a hang. The input of a
// finding is saved to a file before the process ends; a crash or hang ends it
// from a handler, so what the handlers touch is prepared before the run.
#pragma once

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "fuzz/FuzzTarget.h"

namespace fuzz {

// Run and Replay return the clean and check-failed codes to their caller; crash, abort and hang
// are passed to EndProcess, which ends the process with them.
enum ExitCode : int {
    kExitClean = 0,
    kExitUsage = 2,
    kExitCheckFailed = 10,
    kExitCrash = 11,
    kExitAbort = 12,
    kExitHang = 13,
    kExitSetUpFailed = 14,
};

namespace detail {

// What the handlers need, set before the first input.
struct RunState {
    const char* reader = "";
    uint64_t seed = 0;
    std::atomic<uint64_t> index{0};
    std::atomic<uint64_t> done{0};  // inputs finished, for the hang watch
    // Not owned: it points at a string held by Run's loop or by Replay's caller. While it is null,
    // a finding is reported as "(not saved)".
    std::atomic<const std::string*> input{nullptr};
    wchar_t prefix[MAX_PATH] = {};  // "<out>\<reader>-<arch>-seed<seed>-input"
    // Whichever handler sets this first writes the report; one that finds it already set skips the
    // report.
    std::atomic<bool> ending{false};
};

// One instance for the whole program. The runner's constructor calls this first, so its
// construction does not fall to a handler.
inline RunState& State() {
    static RunState state;
    return state;
}

// Heap-free text helpers for the handlers.
inline size_t AppendDecimal(wchar_t* text, size_t at, size_t room, uint64_t value) {
    // A 64-bit value has at most 20 digits. They come out lowest first and are copied back in
    // reverse: 305 is stored as 5, 0, 3.
    wchar_t digits[24];
    size_t n = 0;
    do {
        digits[n++] = wchar_t(L'0' + value % 10);
        value /= 10;
    } while (value);
    while (n && at + 1 < room) text[at++] = digits[--n];
    // The copy loop stops one short of `room`, which keeps this slot free. The returned index is
    // that of the terminator, so the next append overwrites it and calls can be chained.
    text[at] = L'\0';
    return at;
}

inline size_t AppendText(wchar_t* text, size_t at, size_t room, const wchar_t* more) {
    while (*more && at + 1 < room) text[at++] = *more++;
    text[at] = L'\0';
    return at;
}

inline void WriteErr(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(std::strlen(text)), &written, nullptr);
}

// Saves the current input as "<prefix><index>-<kind>.bin" and reports it on stderr.
inline void ReportFinding(const wchar_t* kind, const char* detail) {
    RunState& s = State();
    // The prefix is at most 259 characters; 20 digits, a dash, a kind such as "crash" and ".bin"
    // bring it to 289, within the 324 available.
    wchar_t path[MAX_PATH + 64];
    size_t at = AppendText(path, 0, MAX_PATH + 64, s.prefix);
    // With a prefix ending in `-seed7-input`, index 42 and kind "crash", the name ends in
    // `-seed7-input42-crash.bin`.
    at = AppendDecimal(path, at, MAX_PATH + 64, s.index.load());
    at = AppendText(path, at, MAX_PATH + 64, L"-");
    at = AppendText(path, at, MAX_PATH + 64, kind);
    AppendText(path, at, MAX_PATH + 64, L".bin");

    const std::string* input = s.input.load();
    bool saved = false;
    if (input) {
        // CREATE_ALWAYS means that the same finding from a repeated run replaces the earlier file.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            saved = WriteFile(file, input->data(), DWORD(input->size()), &written, nullptr) &&
                    written == input->size();
            CloseHandle(file);
        }
    }
    char line[2 * MAX_PATH + 256];
    char narrowKind[32], narrowPath[2 * MAX_PATH + 64];
    WideCharToMultiByte(CP_UTF8, 0, kind, -1, narrowKind, sizeof narrowKind, nullptr, nullptr);
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrowPath, sizeof narrowPath, nullptr, nullptr);
    _snprintf(line, sizeof line, "FINDING %s reader=%s seed=%llu input=%llu file=%s\n", narrowKind, s.reader,
              static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.index.load()),
              saved ? narrowPath : "(not saved)");
    // _snprintf writes no terminator when the text is cut off, so the last byte is set by hand.
    line[sizeof line - 1] = '\0';
    WriteErr(line);
    if (detail && *detail) {
        WriteErr("  ");
        WriteErr(detail);
        WriteErr("\n");
    }
}

// TerminateProcess runs no exit handlers or destructors and flushes no C streams, so buffered
// stdout has to be written out first.
inline void EndProcess(int code) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), UINT(code));
}

inline LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    if (!State().ending.exchange(true)) {
        char detail[96];
        _snprintf(detail, sizeof detail, "exception 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
        detail[sizeof detail - 1] = '\0';
        ReportFinding(L"crash", detail);
    }
    EndProcess(kExitCrash);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Ending the process here gives it the abort code instead of the one the runtime would use if the
// handler returned.
inline void OnAbort(int) {
    if (!State().ending.exchange(true)) ReportFinding(L"abort", "the process called abort()");
    EndProcess(kExitAbort);
}

}  // namespace detail

// Keeps its reader, seed and prefix in the process-wide state, so a second runner would overwrite
// those of the first. The two handlers it installs stay in place after it is destroyed.
class FuzzRunner {
public:
    // Findings go to `outFolder` (a Windows path; it must exist).
    FuzzRunner(const char* reader, uint64_t seed, const std::wstring& outFolder, unsigned hangSeconds)
        : hangSeconds_(hangSeconds) {
        detail::RunState& s = detail::State();
        // Only the pointer is kept, so the name must stay valid for as long as a finding can be
        // reported.
        s.reader = reader;
        s.seed = seed;
        // Both architectures run the same seeds into one folder.
        const wchar_t* arch = sizeof(void*) == 8 ? L"-x64" : L"-x86";
        std::wstring prefix = outFolder + L"\\" + std::wstring(reader, reader + std::strlen(reader)) + arch +
                              L"-seed" + std::to_wstring(seed) + L"-input";
        // Cut to 259 characters, so that the copy below fits the array together with its
        // terminator.
        if (prefix.size() >= MAX_PATH) prefix.resize(MAX_PATH - 1);
        wcscpy(s.prefix, prefix.c_str());
        SetUnhandledExceptionFilter(detail::OnUnhandledException);
        std::signal(SIGABRT, detail::OnAbort);
    }

    // Inputs `first` ... `first + count - 1` of the seed; an exit code.
    int Run(FuzzTarget& target, uint64_t first, uint64_t count) {
        detail::RunState& s = detail::State();
        std::atomic<bool> stop{false};
        // The thread holds a reference to the local `stop`, so it has to be joined before this
        // function returns.
        std::thread watch([&] { WatchForHangs(stop); });
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        int code = kExitClean;
        uint64_t ran = 0;
        for (uint64_t i = first; i < first + count; ++i) {
            FuzzRandom random(s.seed, i);
            // The string of the previous pass no longer exists. Clearing the pointer and setting
            // the index before Make means that a crash or hang while the input is being made is
            // reported under the right number, without a file.
            s.input.store(nullptr);
            s.index.store(i);
            const std::string input = target.Make(random);
            s.input.store(&input);
            ++ran;
            if (!RunOne(target, input)) {
                code = kExitCheckFailed;
                break;
            }
            // The watch looks at this counter alone, so making and running one input share a
            // single time limit.
            s.done.fetch_add(1);
        }
        s.input.store(nullptr);
        // Taken before the join, which can wait out the watch's 100 ms sleep, so that delay does
        // not lower the reported rate.
        QueryPerformanceCounter(&end);
        stop.store(true);
        watch.join();
        const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        std::printf("DONE reader=%s seed=%llu inputs=%llu seconds=%.3f rate=%.0f\n", s.reader,
                    static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(ran), seconds,
                    seconds > 0 ? double(ran) / seconds : 0.0);
        std::fflush(stdout);
        return code;
    }

    // One saved input again; an exit code.
    int Replay(FuzzTarget& target, const std::string& input) {
        // Leaves the index alone, so without an earlier Run a finding is filed under input 0. No
        // watch thread is started; the time limit applies to Run.
        detail::State().input.store(&input);
        const bool clean = RunOne(target, input);
        detail::State().input.store(nullptr);
        std::printf("%s\n", clean ? "clean" : "finding");
        return clean ? kExitClean : kExitCheckFailed;
    }

private:
    // An empty string from the target means that its checks passed. An exception is turned into a
    // failure text, so it is saved and reported like a failed check.
    static bool RunOne(FuzzTarget& target, const std::string& input) {
        std::string failure;
        try {
            failure = target.Run(input);
        } catch (const std::exception& e) {
            failure = std::string("exception out of the reader: ") + e.what();
        } catch (...) {
            failure = "exception out of the reader";
        }
        if (failure.empty()) return true;
        detail::ReportFinding(L"check", failure.c_str());
        return false;
    }

    // Compares the finished count every 100 ms and restarts the clock when it has moved. With a
    // limit of 10 s, the first poll that finds more than 10000 ms without a change reports the
    // hang.
    void WatchForHangs(const std::atomic<bool>& stop) {
        detail::RunState& s = detail::State();
        uint64_t seen = s.done.load();
        ULONGLONG since = GetTickCount64();
        while (!stop.load()) {
            Sleep(100);
            const uint64_t done = s.done.load();
            if (done != seen) {
                seen = done;
                since = GetTickCount64();
            } else if (GetTickCount64() - since > hangSeconds_ * 1000ull) {
                if (!s.ending.exchange(true)) {
                    char detail[64];
                    _snprintf(detail, sizeof detail, "no progress for %u s", hangSeconds_);
                    detail[sizeof detail - 1] = '\0';
                    detail::ReportFinding(L"hang", detail);
                }
                // The stuck thread cannot be made to return, so the whole process is ended from
                // this one.
                detail::EndProcess(kExitHang);
            }
        }
    }

    // Longest time without a finished input; 0 does not switch the watch off, it makes the limit
    // as short as one poll.
    unsigned hangSeconds_;
};

}  // namespace fuzz
