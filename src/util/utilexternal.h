// Free utilities of the core library: time, text conversion, user and
// language, directory creation, atomic writes, probes and the system
// functions loaded at run time.
#pragma once

#include <atomic>
#include <string>

#include "core/StdAfx.h"

// Diagnostic hook; does nothing.
void DebugLog(uint32_t category, const wchar_t* format, ...);

// Seconds since 1970-01-01 UTC; 0 when they cannot be had.
uint32_t NowUnixSeconds();
// Seconds since 1970-01-01 UTC of a file time; 0 outside 1970 ... 2106-02-07
// 06:28:15 UTC or when the conversion is unavailable.
uint32_t FileTimeToUnixSeconds(const FILETIME& time);
// "yyyy-MM-dd HH:mm:ss.mmm" (UTF-8) of a time.
std::string FormatLogTime(const SYSTEMTIME& time);

// New NUL-terminated UTF-16 text (calloc; the caller frees); null for a null
// text, a length of 2^31 bytes or more, or a failed allocation. codePage 0 is
// UTF-8; length (size_t)-1 reads up to the NUL.
wchar_t* Utf8ToWide(uint32_t codePage, const char* text, size_t length, size_t* outLength);
// The same conversion (UTF-8, else the ANSI code page) into a string object,
// for callers to whom no text and no memory must not look alike: exhausted
// memory ends in std::bad_alloc from the standard library.
std::wstring Utf8ToWideString(const char* text, size_t length);
// UTF-8 (code page 65001) of a UTF-16 text; empty when it cannot be converted.
std::string WideToUtf8(const std::wstring& text);

std::wstring GetCurrentUserName();
// Points into `path` just behind its last '\' or '/'.
const wchar_t* GetLastPathComponent(const wchar_t* path);
// Creates every folder in front of a '\' beyond the root part.
bool CreateDirectoryTree(const wchar_t* path);
// Writes a file so that an existing one is replaced only once the new content is on disk.
bool WriteFileAtomic(const wchar_t* path, const void* data, size_t size);
// Locale information of the first preferred UI language; empty when none.
std::wstring GetUILanguageInfo(LCTYPE infoType);
// The file behind an open handle is marked for deletion.
bool QueryDeletePending(HANDLE handle);
bool MutexExists(const std::wstring& name);

// Functions taken from system libraries by name at run time.
typedef BOOLEAN(NTAPI* RtlTimeToSecondsSince1970Fn)(const LARGE_INTEGER* time, ULONG* seconds);
// The platform's IO_STATUS_BLOCK, which NtQueryInformationFile fills.
struct IoStatusBlock {
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};
typedef LONG(NTAPI* NtQueryInformationFileFn)(HANDLE file, void* ioStatus, void* information,
                                               ULONG length, int informationClass);

// Entries are atomic because LoadSystemFunctions may run on several threads at
// once; they are called and compared like plain function pointers.
struct SystemFunctions {
    std::atomic<RtlTimeToSecondsSince1970Fn> RtlTimeToSecondsSince1970{nullptr};
};
// The module-global table that LoadSystemFunctions fills (nulls until then).
SystemFunctions& SystemFunctionTable();
bool LoadSystemFunctions();

// NtQueryInformationFile from ntdll, resolved once per process (null when missing).
NtQueryInformationFileFn GetNtQueryInformationFile();
// Test seam: replaces the NtQueryInformationFile that QueryDeletePending and the
// stream listing call (null restores the real one).
void OverrideNtQueryInformationFile(NtQueryInformationFileFn function);
