// Common definitions of the core library.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Build word printed with every broken-invariant report.
constexpr int kBuildWord = 0x2070002;

// Reports a broken internal invariant on stderr and stops the process.
// `source` is the short name of the source (e.g. "strfmt"), `line` its line.
[[noreturn]] void AssertFailed(const char* source, int line);

#define TERVANE_ASSERT(cond, source, line) \
    do { if (!(cond)) AssertFailed((source), (line)); } while (0)
