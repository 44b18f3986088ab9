#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Scoped.h"
#include "fs/util/Handle.h"
#include "fs/util/TestFiles.h"

namespace {

class ReadWholeFileTest : public ::testing::Test {
protected:
    TempDir dir{L"wholefile"};
    std::wstring At(const std::wstring& name) const { return dir.Path() + L"\\" + name; }
};

TEST_F(ReadWholeFileTest, ContentEmptyAndMissing) {
    ASSERT_TRUE(WriteTestFile(At(L"f"), std::string("a\0b\xff", 4)));
    uint64_t size = 99;
    HeapPtr<uint8_t> content(ReadWholeFile(At(L"f").c_str(), &size));
    ASSERT_TRUE(content);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.get()), 5), std::string("a\0b\xff\0", 5));

    ASSERT_TRUE(WriteTestFile(At(L"empty"), ""));
    size = 99;
    HeapPtr<uint8_t> empty(ReadWholeFile(At(L"empty").c_str(), &size));
    ASSERT_TRUE(empty);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(empty.get()[0], 0);

    size = 99;
    EXPECT_EQ(ReadWholeFile(At(L"missing").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0u);
    size = 99;
    EXPECT_EQ(ReadWholeFile(dir.Path().c_str(), &size), nullptr);  // a folder
    EXPECT_EQ(size, 0u);
}

// A read into a block that is too small would show as a damaged heap.
bool HeapsAreIntact() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    }
    return true;
}

// Sizes that one 32-bit read with a NUL behind it cannot hold read as an
// unreadable file, without allocating or reading anything. The files are
// sparse on the host, so they cost no disk space.
TEST_F(ReadWholeFileTest, OversizedFiles) {
    std::vector<uint64_t> sizes = {0x100000000ull, 0x100000001ull};
    if (sizeof(size_t) == 4) sizes.push_back(0xFFFFFFFFull);  // size + 1 wraps on x86
    for (uint64_t bytes : sizes) {
        const std::wstring path = At(L"big");
        ASSERT_TRUE(SetTestFileSize(path, bytes)) << bytes;
        uint64_t size = 99;
        EXPECT_EQ(ReadWholeFile(path.c_str(), &size), nullptr) << bytes;
        EXPECT_EQ(size, 0u) << bytes;
        EXPECT_TRUE(HeapsAreIntact()) << bytes;
        ASSERT_TRUE(DeleteFileW(path.c_str()));
    }
}

}  // namespace
