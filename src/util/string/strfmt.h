// The system's own printf-style formatter. It parses formats itself, has
// directives of its own and never writes beyond a sink's limit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Growable sinks keep at most this many characters.
constexpr size_t kGrowableSinkLimit = 0x100000;

// Empty when memory runs out on the way (never a part of the text).
std::wstring FormatToString(const wchar_t* format, ...);
std::string FormatToString(const char* format, ...);

// New NUL-terminated heap block (at least 16 elements); the caller frees it
// with free(). Null when memory runs out on the way.
wchar_t* FormatAllocV(const wchar_t* format, va_list arguments);
char* FormatAllocV(const char* format, va_list arguments);

// Writes at most size - 1 characters and a NUL; answers the characters
// written. Size 0 writes nothing.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...);
int FormatToBuffer(wchar_t* buffer, size_t size, const wchar_t* format, ...);
