// The module's whole file name, whatever its length up to the platform's
// 32,767 characters, and never a cut one.
#include "shellext/Module.h"

#include <gtest/gtest.h>

#include <string>

#include "shellext/FakeModuleFileName.h"

namespace {

using namespace modulenametest;

DWORD WINAPI FailingModuleFileName(HMODULE, LPWSTR, DWORD) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
}

// A library's path of `length` (8 or more) characters.
std::wstring NameOf(size_t length) { return L"C:\\" + std::wstring(length - 7, L'd') + L".dll"; }

TEST(ModuleFileName, WholeAtEveryLengthThePlatformGives) {
    for (size_t length : {8, 259, 260, 261, 519, 520, 521, 4000, 32767}) {
        SCOPED_TRACE(length);
        FakeName = NameOf(length);
        LargestBuffer = 0;
        EXPECT_EQ(ReadModuleFileName(nullptr, &FakeModuleFileName), FakeName);
        EXPECT_LE(LargestBuffer, 32768u);
    }
}

TEST(ModuleFileName, NoNameRatherThanACutOne) {
    FakeName = NameOf(32768);
    EXPECT_EQ(ReadModuleFileName(nullptr, &FakeModuleFileName), L"");
    EXPECT_EQ(ReadModuleFileName(nullptr, &FailingModuleFileName), L"");
}

TEST(ModuleFileName, OfTheProgramItself) {
    wchar_t name[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
    EXPECT_EQ(ReadModuleFileName(nullptr), name);
}

}  // namespace
