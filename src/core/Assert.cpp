/*
 * Reports a broken invariant on stderr, flushes it and aborts the process.
 */
#include "core/StdAfx.h"

#include <cstdio>
#include <cstdlib>

void AssertFailed(const char* source, int line) {
    std::fprintf(stderr, "\nassert failed %s:%d (%d)\n", source, line, kBuildWord);
    std::fflush(stderr);
    std::abort();
}
