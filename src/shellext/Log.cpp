#include "shellext/Log.h"

#include <shlobj.h>

#include <cstdarg>

#include "core/Scoped.h"
#include "shellext/LogAppendLock.h"
#include "shellext/Module.h"
#include "util/ScopedLock.h"
#include "util/string/strfmt.h"
#include "util/utilexternal.h"

CRITICAL_SECTION LogLock;
ShellExtLogger* ActiveLogger = nullptr;

namespace {

// The lock lives from the library's load to its unload; DllMain destroys the
// logger before the global objects go.
const CriticalSectionLifetime logLockLifetime(&LogLock);

// Holds a re-entry guard of the logger for one scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// A file above this size is rotated; one of exactly this size stays.
constexpr uint64_t kRotationSize = 104857600;
constexpr uint64_t kUnixEpochInFileTimeSeconds = 11644473600ull;

// The current time, in whole seconds, as local log time text.
std::string LocalLogTime() {
    uint64_t ticks = (uint64_t(NowUnixSeconds()) + kUnixEpochInFileTimeSeconds) * 10000000ull;
    FILETIME fileTime{DWORD(ticks), DWORD(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&fileTime, &utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return FormatLogTime(local);
}

std::wstring HostProcessTag() {
    std::wstring host = ReadModuleFileName(nullptr);
    return FormatToString(L"%s:%d", GetLastPathComponent(host.c_str()),
                          int(GetCurrentProcessId()));
}

std::wstring LogFilePath() {
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE)) return std::wstring();
    folder[MAX_PATH - 1] = L'\0';
    return std::wstring(folder) + L"\\Marovek Orvandel\\" + LogFileName;
}

void WriteLogV(const wchar_t* format, va_list arguments) noexcept {
    ScopedLock lock(&LogLock);
    ShellExtLogger* logger = ActiveLogger;
    if (!logger || !logger->enabled) return;
    // A line that memory runs out for is dropped whole (the formatter answers
    // no text rather than a part of it); logging goes on.
    try {
        HeapPtr<wchar_t> message(FormatAllocV(format, arguments));
        if (!message) return;
        const std::string time = LocalLogTime();
        if (time.empty()) return;
        const std::wstring line =
            FormatToString(L"%S (%s) %s", time.c_str(), logger->processTag.c_str(), message.get());
        if (line.empty()) return;
        logger->WriteLine(line);
    } catch (...) {
        // Only the standard library throws here: exhausted memory.
    }
}

}  // namespace

ShellExtLogger::ShellExtLogger() {
    // The names come first: a logger whose names memory ran out for does not
    // register itself, so that its creator can drop it and try again later,
    // rather than keep a log whose lines name no process for good.
    try {
        processTag = HostProcessTag();
        logPath = LogFilePath();
    } catch (...) {
        processTag.clear();
    }
    if (processTag.empty()) return;
    if (!ActiveLogger) ActiveLogger = this;
    RefreshLogSwitch();
}

ShellExtLogger::~ShellExtLogger() {
    ScopedLock lock(&LogLock);
    Close();
    if (ActiveLogger == this) ActiveLogger = nullptr;
}

bool ShellExtLogger::Open() {
    ScopedLock lock(&LogLock);
    if (file) return true;
    try {
        file = CreateHandle(PathVector(logPath), kFileType);
        // The folder is never created: while it is missing the open fails.
        if (!file->Open(kOpenAppend, 0)) {
            file.reset();
            return false;
        }
    } catch (...) {
        file.reset();
        return false;
    }
    WriteLog(L"=== start ===");
    return true;
}

void ShellExtLogger::Close() {
    ScopedLock lock(&LogLock);
    if (!file || closing) return;
    FlagScope guard(closing);
    WriteLog(L"==== end ====");
    if (file) file->Close();
    file.reset();
}

void ShellExtLogger::RotateIfLarge() {
    ScopedLock lock(&LogLock);
    if (!file || rotating) return;
    FlagScope guard(rotating);
    if (file->GetSize(nullptr) <= kRotationSize) return;
    try {
        std::wstring path = file->EntryPath();
        std::wstring old = path + L".old";
        Close();
        // An existing ".old" is kept: the move fails and the current log goes instead.
        if (!MoveFileExW(path.c_str(), old.c_str(), MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(path.c_str());
        }
        Open();
    } catch (...) {
        // Out of memory for the names: the file stays as it is.
    }
}

void ShellExtLogger::WriteLine(const std::wstring& line) {
    ScopedLock lock(&LogLock);
    if (!enabled || !file) return;
    if (file->IsDeletePending()) {
        Close();
        return;
    }
    std::wstring text = line + L"\r\n";
    {
        // Lands at the file's end as it stands now, also while other processes append.
        ScopedAppendLock appending;
        file->WriteAt(text.data(), uint32_t(text.size() * sizeof(wchar_t)), kEndOfFileOffset,
                      nullptr);
    }
    file->Flush(nullptr);
    RotateIfLarge();
}

void WriteLog(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteLogV(format, arguments);
    va_end(arguments);
}

bool RefreshLogSwitch() {
    ScopedLock lock(&LogLock);
    ShellExtLogger* logger = ActiveLogger;
    if (!logger) return false;
    bool on = ReadLogSwitch();
    if (on != logger->enabled) {
        if (on) {
            logger->enabled = true;
            logger->enabled = logger->Open();
        } else {
            logger->Close();
            logger->enabled = false;
        }
    }
    return logger->enabled;
}

void DestroyLogger() {
    ScopedLock lock(&LogLock);
    delete ActiveLogger;
    ActiveLogger = nullptr;
}
