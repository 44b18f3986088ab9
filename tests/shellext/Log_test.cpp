/*
 * Drives the logger inside the test process by starting it, writing, refreshing the switch and
 * destroying it, then reads the log file back and compares its messages. The tests share the
 * global ActiveLogger and one log path, so they cannot overlap; the fixture's LogEnvironment
 * clears both between them. Rotation is reached by extending the file instead of filling it, and a
 * pending deletion is simulated through a replaced system query. The last test leaves the local
 * logger unstarted and lets four separate processes write to the log.
 */
#include "shellext/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/Scoped.h"
#include "shellext/DllTestSupport.h"
#include "shellext/LogTestSupport.h"
#include "util/utilexternal.h"

namespace {

using logtest::FileExists;
using logtest::ReadLines;
using logtest::ReadMessages;
using logtest::StartLogger;
using Messages = std::vector<std::wstring>;

// 100 * 1024 * 1024 bytes. A log of exactly this size is kept; one byte count above it rotates.
constexpr uint64_t kRotationSize = 104857600;
const std::wstring kStart = L"=== start ===";
const std::wstring kEnd = L"==== end ====";

// Gives 0 for a file that does not exist.
uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Grows a file through a handle of its own (sparse on the host: cheap).
void ExtendFile(const std::wstring& path, uint64_t size) {
    // Opens with full sharing, since the logger holds its own handle to the same file.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid());
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(size);
    // Moving the pointer past the end changes nothing by itself; SetEndOfFile then makes that
    // position the new size. MessagesBehindZeros relies on the added part reading as zeros.
    ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
}

// The messages of the lines behind the zero-filled part of an extended log.
Messages MessagesBehindZeros(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return {};
    std::wstring tail(1024, L'\0');
    LARGE_INTEGER offset;
    // Looks at the last 2048 bytes only. The file must be at least that long, and the lines behind
    // the zeros must fit with at least one zero before them.
    offset.QuadPart = LONGLONG(FileSize(path)) - LONGLONG(tail.size() * 2);
    SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN);
    DWORD read = 0;
    ReadFile(file.get(), &tail[0], DWORD(tail.size() * 2), &read, nullptr);
    tail.resize(read / 2);
    size_t zeros = tail.find_last_of(L'\0');
    // Without a zero in the tail the start of the first line is unknown, so nothing is returned.
    if (zeros == std::wstring::npos) return {};
    Messages messages;
    for (size_t start = zeros + 1; start < tail.size();) {
        size_t end = tail.find(L"\r\n", start);
        if (end == std::wstring::npos) end = tail.size();
        messages.push_back(logtest::MessageOf(tail.substr(start, end - start)));
        start = end + 2;
    }
    return messages;
}

class LogTest : public ::testing::Test {
protected:
    // Bytes of a line with a message of `length` characters, measured on the
    // start mark (the time text has a fixed length).
    uint64_t LineBytes(size_t length) const {
        // Signed, because a message may be shorter than the start mark's 13 characters. Each
        // character takes two bytes, so LineBytes(5) is startLineBytes - 16. The end mark also has
        // 13 characters, so its line is as long as the start line.
        return uint64_t(int64_t(startLineBytes) + 2 * (int64_t(length) - int64_t(kStart.size())));
    }
    void StartAndMeasure() {
        // The whole file size counts as one line, so this must run on a fresh log that holds
        // nothing but the start mark.
        StartLogger();
        startLineBytes = FileSize(env.log());
        ASSERT_GT(startLineBytes, 2 * kStart.size());
    }

    // Built before each test body and destroyed after it, so a test may end, or fail, with the
    // logger still running.
    logtest::LogEnvironment env{LogFileName};
    uint64_t startLineBytes = 0;
};

TEST_F(LogTest, NothingIsWrittenBeforeTheLoggerExists) {
    WriteLog(L"too early");
    EXPECT_FALSE(RefreshLogSwitch());
    EXPECT_FALSE(FileExists(env.log()));
}

// Only a REG_DWORD of 0 switches logging off. An absent value, another number, or a zero stored
// under another type leaves it on.
TEST_F(LogTest, SwitchValues) {
    const DWORD five = 5, zero = 0;
    const uint64_t zero64 = 0;
    const wchar_t zeroText[] = L"0";
    struct Case {
        const char* name;
        DWORD type;  // REG_NONE: value absent
        const void* data;
        DWORD size;
        bool on;
    } cases[] = {
        {"absent", REG_NONE, nullptr, 0, true},
        {"DWORD 0", REG_DWORD, &zero, sizeof(zero), false},
        {"DWORD 5", REG_DWORD, &five, sizeof(five), true},
        {"REG_SZ 0", REG_SZ, zeroText, sizeof(zeroText), true},
        {"REG_QWORD 0", REG_QWORD, &zero64, sizeof(zero64), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == REG_NONE) {
            env.RemoveSwitch();
        } else {
            env.SetSwitch(c.type, c.data, c.size);
        }
        StartLogger();
        ASSERT_NE(ActiveLogger, nullptr);
        EXPECT_EQ(ActiveLogger->enabled, c.on);
        EXPECT_EQ(RefreshLogSwitch(), c.on);
        DestroyLogger();
        EXPECT_EQ(ActiveLogger, nullptr);
        // When off, no mark is written either. ReadMessages gives the same empty list whether the
        // file is missing or empty.
        EXPECT_EQ(ReadMessages(env.log()), c.on ? Messages({kStart, kEnd}) : Messages());
        // The next case expects only its own marks, so this case's log must go.
        DeleteFileW(env.log().c_str());
    }
}

TEST_F(LogTest, SwitchedOffAndOnAgain) {
    StartLogger();
    WriteLog(L"one");
    env.SetSwitch(0);
    EXPECT_FALSE(RefreshLogSwitch());
    // Switching off closes the file after an end mark, and switching on again opens a new session
    // in the same file. The expected list below therefore has two pairs of marks and no "while
    // off".
    EXPECT_EQ(ActiveLogger->file, nullptr);
    WriteLog(L"while off");
    env.SetSwitch(1);
    EXPECT_TRUE(RefreshLogSwitch());
    WriteLog(L"two");
    DestroyLogger();
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart, L"one", kEnd, kStart, L"two", kEnd}));
}

TEST_F(LogTest, MissingFolderKeepsLoggingOffUntilItExists) {
    // Only an empty folder can be removed; with other files in it the test is skipped and they
    // stay.
    if (!RemoveDirectoryW(env.folder().c_str())) GTEST_SKIP() << "the log folder holds other files";
    StartLogger();
    EXPECT_FALSE(ActiveLogger->enabled);
    WriteLog(L"lost");
    EXPECT_FALSE(FileExists(env.folder()));
    // A refresh with the folder still missing must neither turn logging on nor create the folder.
    EXPECT_FALSE(RefreshLogSwitch());
    EXPECT_FALSE(FileExists(env.folder()));

    ASSERT_TRUE(CreateDirectoryW(env.folder().c_str(), nullptr));
    EXPECT_TRUE(RefreshLogSwitch());
    WriteLog(L"found");
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart, L"found"}));
}

TEST_F(LogTest, LineFormat) {
    StartLogger();
    // In this wide format %S takes a narrow string, whose bytes E9 are expected to come out as
    // U+00E9. The t ends the first hex escape, as it is no hex digit.
    WriteLog(L"narrow %S, wide %s, number %d", "\xE9t\xE9", L"\u0101", 42);
    std::wstring text = logtest::ReadFileText(env.log());
    ASSERT_GE(text.size(), 2u);
    EXPECT_NE(text[0], L'\xFEFF') << "no byte-order mark";
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");

    std::vector<std::wstring> lines = ReadLines(env.log());
    ASSERT_EQ(lines.size(), 2u);
    std::wsmatch match;
    // The tag group is greedy and runs to the last ") " of the line, so the message written above
    // must not contain one.
    std::wregex format(LR"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.000) \((.*)\) (.*)$)");
    ASSERT_TRUE(std::regex_match(lines[1], match, format)) << std::string(lines[1].begin(), lines[1].end());
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring tag = std::wstring(GetLastPathComponent(exe)) + L":" +
                       std::to_wstring(GetCurrentProcessId());
    EXPECT_EQ(match[2].str(), tag);
    EXPECT_EQ(match[3].str(), L"narrow \u00E9t\u00E9, wide \u0101, number 42");
    EXPECT_EQ(ActiveLogger->processTag, tag);
}

TEST_F(LogTest, RotatesOnlyAboveTheThreshold) {
    ASSERT_NO_FATAL_FAILURE(StartAndMeasure());
    // Leaves room for exactly one line with five characters. If the start line had 80 bytes,
    // LineBytes(5) would be 64 and the file would grow to 104857536, so "exact" would end at
    // 104857600.
    ASSERT_NO_FATAL_FAILURE(ExtendFile(env.log(), kRotationSize - LineBytes(5)));
    WriteLog(L"exact");
    EXPECT_EQ(FileSize(env.log()), kRotationSize);
    EXPECT_FALSE(FileExists(env.old()));

    WriteLog(L"past");
    ASSERT_TRUE(FileExists(env.old()));
    // The line that crosses the threshold is still written to the big file, and the end mark
    // follows it before the file becomes the old log. The new log then begins with a start mark
    // alone.
    EXPECT_EQ(FileSize(env.old()), kRotationSize + LineBytes(4) + LineBytes(kEnd.size()));
    EXPECT_EQ(MessagesBehindZeros(env.old()), Messages({L"exact", L"past", kEnd}));
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart}));
    WriteLog(L"after");
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart, L"after"}));
}

TEST_F(LogTest, RotationKeepsAnExistingOldFile) {
    {
        // Opened without sharing, so the handle must be closed at the end of this block before the
        // logger needs the path.
        ScopedHandle old(CreateFileW(env.old().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(old.valid());
        DWORD written = 0;
        WriteFile(old.get(), "keep", 4, &written, nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(StartAndMeasure());
    ASSERT_NO_FATAL_FAILURE(ExtendFile(env.log(), kRotationSize));
    WriteLog(L"past");
    // Still the four bytes of "keep": the old file was neither replaced nor appended to.
    EXPECT_EQ(FileSize(env.old()), 4u);
    // The big log is deleted and a new one started.
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart}));
}

// Reports every file as marked for deletion, which Wine never does.
LONG NTAPI DeletePendingQuery(HANDLE file, void* ioStatus, void* information, ULONG length,
                              int informationClass) {
    // Must have the member order and sizes that NtQueryInformationFile uses for this class,
    // because the logger reads deletePending through its own view of the same memory.
    struct StandardInformation {
        LARGE_INTEGER allocationSize, endOfFile;
        ULONG numberOfLinks;
        BOOLEAN deletePending, directory;
    };
    constexpr int kFileStandardInformation = 5;
    if (informationClass == kFileStandardInformation && length >= sizeof(StandardInformation)) {
        auto* standard = static_cast<StandardInformation*>(information);
        *standard = StandardInformation{};
        standard->deletePending = TRUE;
        // Zero is the success status. Queries for another class, or with too small a buffer, go on
        // to the real function in ntdll.
        return 0;
    }
    auto real = reinterpret_cast<NtQueryInformationFileFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    return real(file, ioStatus, information, length, informationClass);
}

// The destructor takes the replacement out again even when an assertion leaves the scope early, so
// later writes see the real answers.
struct ScopedQueryOverride {
    explicit ScopedQueryOverride(NtQueryInformationFileFn query) { OverrideNtQueryInformationFile(query); }
    ~ScopedQueryOverride() { OverrideNtQueryInformationFile(nullptr); }
};

TEST_F(LogTest, DeletedLogIsClosedAndStaysClosedUntilSwitchedOffAndOn) {
    StartLogger();
    WriteLog(L"before");
    {
        ScopedQueryOverride pending(DeletePendingQuery);
        // This write finds the file marked as deleted and closes it; neither the message nor an
        // end mark reaches the log.
        WriteLog(L"closes");
    }
    EXPECT_EQ(ActiveLogger->file, nullptr);
    // `enabled` stays true while `file` is null, so a refresh sees no change of the switch and
    // does not reopen the log. Only going through off and on does.
    EXPECT_TRUE(ActiveLogger->enabled);
    WriteLog(L"lost");
    EXPECT_TRUE(RefreshLogSwitch());
    WriteLog(L"still lost");
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart, L"before"}));

    env.SetSwitch(0);
    EXPECT_FALSE(RefreshLogSwitch());
    env.RemoveSwitch();
    EXPECT_TRUE(RefreshLogSwitch());
    WriteLog(L"back");
    // There is no end mark between the sessions, because the file was already closed when the
    // switch went off.
    EXPECT_EQ(ReadMessages(env.log()), Messages({kStart, L"before", kStart, L"back"}));
}

TEST_F(LogTest, FourProcessesAppendWithoutLosingOrMixingLines) {
    constexpr int kWriters = 4;
    constexpr int kLines = 10000;
    std::wstring tool = dlltest::BinFolder() + L"\\tool_logwriter.exe";
    ASSERT_TRUE(FileExists(tool)) << "build the target tool_logwriter";
    PROCESS_INFORMATION writers[kWriters] = {};
    // Owns the process and thread handles, so they are closed also when an assertion ends the test
    // early.
    std::vector<ScopedHandle> handles;
    for (PROCESS_INFORMATION& writer : writers) {
        std::wstring commandLine = L"\"" + tool + L"\" " + std::to_wstring(kLines);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // The command line is passed as a writable buffer because CreateProcessW may change it.
        ASSERT_TRUE(CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED, nullptr, nullptr, &startup, &writer));
        handles.emplace_back(writer.hProcess);
        handles.emplace_back(writer.hThread);
    }
    // Started together, so that their lines contend for the file's end.
    for (PROCESS_INFORMATION& writer : writers) ResumeThread(writer.hThread);
    for (PROCESS_INFORMATION& writer : writers) {
        ASSERT_EQ(WaitForSingleObject(writer.hProcess, 110000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(writer.hProcess, &code);
        EXPECT_EQ(code, 0u);
    }

    // Every line is whole, and each writer's lines are all there once, in the
    // order it wrote them, between its one start and one end mark.
    std::map<std::wstring, std::vector<std::wstring>> messages;
    std::wregex format(LR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.000 \((tool_logwriter\.exe:\d+)\) (.*)$)");
    for (const std::wstring& line : ReadLines(env.log())) {
        std::wsmatch match;
        // Two lines mixed together, or a torn one, would not match this format or would spoil a
        // writer's sequence below.
        ASSERT_TRUE(std::regex_match(line, match, format)) << std::string(line.begin(), line.end());
        // The tag holds the process id, so lines from the four writers are told apart while each
        // one's order in the file is kept.
        messages[match[1].str()].push_back(match[2].str());
    }
    Messages expected = {kStart};
    for (int i = 0; i < kLines; ++i) expected.push_back(L"line " + std::to_wstring(i));
    expected.push_back(kEnd);
    ASSERT_EQ(messages.size(), size_t(kWriters));
    for (const auto& writer : messages) {
        EXPECT_TRUE(writer.second == expected) << std::string(writer.first.begin(), writer.first.end());
    }
}

}  // namespace
