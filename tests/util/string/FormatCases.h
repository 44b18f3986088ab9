// A table of formatter cases: each runs one format and names what it expects.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct FormatCase {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

inline void RunFormatCases(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}
