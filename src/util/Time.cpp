/*
 * Turns system times into Unix seconds and log timestamps. The seconds come from an ntdll function
 * whose address is loaded on first need; 0 stands for failure.
 */
#include "util/utilexternal.h"

#include "util/string/strfmt.h"

uint32_t FileTimeToUnixSeconds(const FILETIME& time) {
    if (!SystemFunctionTable().RtlTimeToSecondsSince1970 && !LoadSystemFunctions()) return 0;
    RtlTimeToSecondsSince1970Fn toSeconds = SystemFunctionTable().RtlTimeToSecondsSince1970;
    if (!toSeconds) return 0;
    LARGE_INTEGER count;
    count.LowPart = time.dwLowDateTime;
    count.HighPart = static_cast<LONG>(time.dwHighDateTime);
    ULONG seconds = 0;
    // The function refuses times that do not fit 32-bit seconds since 1970.
    return toSeconds(&count, &seconds) ? seconds : 0;
}

uint32_t NowUnixSeconds() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME fileTime = {};
    SystemTimeToFileTime(&now, &fileTime);
    return FileTimeToUnixSeconds(fileTime);
}

std::string FormatLogTime(const SYSTEMTIME& time) {
    wchar_t text[96] = {};
    int n = GetDateFormatEx(nullptr, 0, &time, L"yyyy'-'MM'-'dd", text, 48, nullptr);
    // The count includes the terminator: "2024-01-02" gives 11, so the space replaces the NUL at
    // index 10 and the time starts at 11.
    if (n > 0) text[n - 1] = L' ';
    GetTimeFormatEx(nullptr, 0, &time, L"HH':'mm':'ss'", text + n, 48);
    return FormatToString("%s.%.3d", WideToUtf8(text).c_str(), static_cast<int>(time.wMilliseconds));
}
