/*
 * Tests thin wrappers around Windows calls: the table of system functions, the delete-pending
 * query, and the mutex, user name and language lookups. Several results are compared with what
 * Windows itself answers; for the delete-pending query the tests install
 * FakeNtQueryInformationFile, which records its arguments in gFake and answers from there.
 * QueryDeletePendingTest resets that record before a test and takes the override out after it.
 */
#include "util/utilexternal.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "core/Scoped.h"
#include "util/UtilitiesTempDir.h"

namespace {

TEST(LoadSystemFunctions, FillsTheTableFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // These are ints, not bools: vector<bool> packs neighbours together, and writes from several
    // threads would race. -1 marks a thread that stored nothing.
    std::vector<int> results(16, -1);
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] { results[i] = LoadSystemFunctions() ? 1 : 0; });
    }
    for (std::thread& thread : threads) thread.join();
    for (int result : results) EXPECT_EQ(result, 1);

    RtlTimeToSecondsSince1970Fn entry = SystemFunctionTable().RtlTimeToSecondsSince1970;
    const FARPROC real = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlTimeToSecondsSince1970");
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(real));
    LARGE_INTEGER time;
    // The time counts 100-nanosecond steps from 1601: the first number is 1970-01-01, and
    // 10,000,000 steps make a second, so 86400 seconds are added.
    time.QuadPart = 116444736000000000LL + 10000000LL * 86400;  // 1970-01-02
    ULONG seconds = 0;
    ASSERT_TRUE(entry(&time, &seconds));
    EXPECT_EQ(seconds, 86400u);
}

// What the fake NtQueryInformationFile saw and answers.
struct FakeQuery {
    HANDLE handle = nullptr;
    ULONG length = 0;
    int informationClass = -1;
    int calls = 0;
    BOOLEAN deletePending = 0;
    LONG status = 0;
};
// Global because the fake has to match the signature of NtQueryInformationFile, which has no room
// for a pointer to test state.
FakeQuery gFake;

LONG NTAPI FakeNtQueryInformationFile(HANDLE file, void* ioStatus, void* information, ULONG length,
                                      int informationClass) {
    ++gFake.calls;
    gFake.handle = file;
    gFake.length = length;
    gFake.informationClass = informationClass;
    if (gFake.status < 0) return gFake.status;
    // FILE_STANDARD_INFORMATION: two 64-bit sizes, the link count, then DeletePending.
    static_cast<BYTE*>(information)[20] = gFake.deletePending;
    return 0;
}

class QueryDeletePendingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gFake = FakeQuery();
        file_.reset(CreateFileW((dir_ / L"probe").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file_.valid());
    }
    // The override outlives the test object, so a fake left in place would answer in later tests;
    // nullptr brings back the real function.
    void TearDown() override { OverrideNtQueryInformationFile(nullptr); }

    UtilitiesTempDir dir_;
    // Declared behind dir_, so destroyed before it: the file was opened with share mode 0 and must
    // be closed before the folder can be removed.
    ScopedHandle file_;
};

TEST_F(QueryDeletePendingTest, ReadsDeletePendingOfTheStandardInformation) {
    OverrideNtQueryInformationFile(FakeNtQueryInformationFile);
    gFake.deletePending = 1;
    EXPECT_TRUE(QueryDeletePending(file_.get()));
    EXPECT_EQ(gFake.handle, file_.get());
    // Two 8-byte sizes, a 4-byte link count and two one-byte flags make 22 bytes, padded to 24 by
    // the 8-byte alignment; DeletePending sits at 8 + 8 + 4 = 20.
    EXPECT_EQ(gFake.length, 24u);
    EXPECT_EQ(gFake.informationClass, 5);

    gFake.deletePending = 0;
    EXPECT_FALSE(QueryDeletePending(file_.get()));
}

TEST_F(QueryDeletePendingTest, FailedQueryReadsAsNotPending) {
    OverrideNtQueryInformationFile(FakeNtQueryInformationFile);
    gFake.deletePending = 1;
    gFake.status = static_cast<LONG>(0xC0000008);  // STATUS_INVALID_HANDLE, nothing filled
    EXPECT_FALSE(QueryDeletePending(file_.get()));
    // One call shows that the false came from the failed query, not from skipping it as for an
    // invalid handle.
    EXPECT_EQ(gFake.calls, 1);
}

TEST_F(QueryDeletePendingTest, InvalidHandleIsNeverQueried) {
    OverrideNtQueryInformationFile(FakeNtQueryInformationFile);
    gFake.deletePending = 1;
    EXPECT_FALSE(QueryDeletePending(INVALID_HANDLE_VALUE));
    EXPECT_EQ(gFake.calls, 0);
}

TEST_F(QueryDeletePendingTest, RealQueryOfAnOrdinaryFile) {
    const FARPROC real = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
    EXPECT_EQ(reinterpret_cast<void*>(GetNtQueryInformationFile()), reinterpret_cast<void*>(real));
    OverrideNtQueryInformationFile(FakeNtQueryInformationFile);
    EXPECT_EQ(GetNtQueryInformationFile(), &FakeNtQueryInformationFile);
    OverrideNtQueryInformationFile(nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetNtQueryInformationFile()), reinterpret_cast<void*>(real));
    // Wine never reports a pending deletion, so only the negative answer is real here.
    EXPECT_FALSE(QueryDeletePending(file_.get()));
    EXPECT_FALSE(QueryDeletePending(INVALID_HANDLE_VALUE));
}

TEST(MutexExists, AnswersWhetherTheMutexCanBeOpened) {
    const std::wstring name = L"Local\\tervane-util-mutex-" + std::to_wstring(GetCurrentProcessId());
    EXPECT_FALSE(MutexExists(name));
    {
        ScopedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
        ASSERT_TRUE(mutex.valid());
        EXPECT_TRUE(MutexExists(name));
        EXPECT_FALSE(MutexExists(L"Global\\tervane-util-mutex-" + std::to_wstring(GetCurrentProcessId())));
        // The probe closes its handle: the mutex goes with the creator's.
    }
    EXPECT_FALSE(MutexExists(name));
}

TEST(GetCurrentUserName, IsTheLogonName) {
    wchar_t expected[256] = {};
    if (!GetEnvironmentVariableW(L"USERNAME", expected, 256)) GTEST_SKIP() << "USERNAME is not set";
    EXPECT_EQ(GetCurrentUserName(), expected);
}

TEST(GetUILanguageInfo, DescribesTheFirstPreferredLanguage) {
    // The preferred languages come from the environment; compare with the first one.
    ULONG count = 0;
    wchar_t languages[256] = {};
    ULONG size = 256;
    ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, languages, &size));
    const std::wstring language = GetUILanguageInfo(LOCALE_SISO639LANGNAME);
    const std::wstring country = GetUILanguageInfo(LOCALE_SISO3166CTRYNAME);
    ASSERT_GE(language.size(), 2u);
    ASSERT_FALSE(country.empty());
    for (wchar_t c : language) EXPECT_TRUE(std::iswlower(c)) << language;
    // languages can hold several NUL-terminated names, and the wstring made from it stops at the
    // first. For en-US, en must be its start and US must occur in it.
    EXPECT_EQ(std::wstring(languages).compare(0, language.size(), language), 0) << languages;
    EXPECT_NE(std::wstring(languages).find(country), std::wstring::npos) << languages;
    EXPECT_EQ(GetUILanguageInfo(0x7FFFFFFF), L"");
}

}  // namespace
