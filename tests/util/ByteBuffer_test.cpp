/*
 * Checks how a growable buffer sizes its block, keeps its content and behaves once a growth has
 * failed. Append copies elements in, while Extend answers the address where new ones go. Capacity
 * and length count elements, whose size is passed with each call. The tests free the block of a
 * plain ByteBuffer themselves; ScopedByteBuffer owns its block until Release hands it over.
 */
#include "util/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The initializers are block, capacity, length and the failed flag, in this order.
ByteBuffer Empty() { return ByteBuffer{nullptr, 0, 0, false}; }

// The block must come from the C heap, since the tests end with std::free.
ByteBuffer StartedAt4096() {
    ByteBuffer b{static_cast<uint8_t*>(std::realloc(nullptr, 4096)), 4096, 0, false};
    return b;
}

// The expected capacities fit one rule: when the needed length exceeds the capacity, the new
// capacity is the largest of 16, twice the old one and the needed length. A full 16 plus 1 gives
// 32, plus 100 gives 116. Of two appends of 2500 the first fits into 4096 and the second, needing
// 5000, doubles it.
TEST(ByteBuffer, GrowthRule) {
    struct Case {
        const char* name;
        size_t startCapacity, startLength;
        std::vector<size_t> appends;
        size_t capacity;
    } cases[] = {
        {"one byte into empty", 0, 0, {1}, 16},
        {"exact free room", 16, 10, {6}, 16},
        {"one past a full 16", 16, 16, {1}, 32},
        {"100 past a full 16", 16, 16, {100}, 116},
        {"5000 into 4096", 4096, 0, {5000}, 8192},
        {"10000 into 4096", 4096, 0, {10000}, 10000},
        {"two 2500 into 4096", 4096, 0, {2500, 2500}, 8192},
    };
    for (const Case& c : cases) {
        ByteBuffer b{static_cast<uint8_t*>(c.startCapacity ? std::malloc(c.startCapacity) : nullptr),
                     c.startCapacity, c.startLength, false};
        uint8_t* before = b.data;
        std::vector<uint8_t> source(20000, 0x5A);
        size_t total = c.startLength;
        for (size_t n : c.appends) {
            b.Append(source.data(), n, 1);
            total += n;
        }
        EXPECT_EQ(b.capacity, c.capacity) << c.name;
        EXPECT_EQ(b.length, total) << c.name;
        // An append that fits must not move the block, so pointers into it stay valid.
        if (c.capacity == c.startCapacity) {
            EXPECT_EQ(b.data, before) << c.name;
        }
        std::free(b.data);
    }
}

TEST(ByteBuffer, AppendKeepsBytesAcrossGrowth) {
    ByteBuffer b = Empty();
    // Single bytes force repeated growth, from 16 by doubling up to 1024.
    for (int i = 0; i < 1000; ++i) {
        uint8_t byte = static_cast<uint8_t>(i);
        b.Append(&byte, 1, 1);
    }
    ASSERT_EQ(b.length, 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.data[i], static_cast<uint8_t>(i));
    std::free(b.data);
}

TEST(ByteBuffer, AppendOfNothingChangesNothing) {
    ByteBuffer b = Empty();
    b.Append("x", 0, 1);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0u);
    EXPECT_EQ(b.length, 0u);
}

TEST(ByteBuffer, ExtendByZeroAnswersEndAndChangesNothing) {
    ByteBuffer b = StartedAt4096();
    b.Append("abc", 3, 1);
    // The answer is the end of the content and not null, which is how a failed Extend reports
    // itself.
    void* end = b.Extend(0, 1);
    EXPECT_EQ(end, b.data + 3);
    EXPECT_EQ(b.length, 3u);
    EXPECT_EQ(b.capacity, 4096u);
    std::free(b.data);
}

TEST(ByteBuffer, WideElementsCountInElements) {
    ByteBuffer b = Empty();
    const wchar_t text[] = L"abc";
    b.Append(text, 3, 2);
    EXPECT_EQ(b.capacity, 16u);  // a 32-byte block
    EXPECT_EQ(b.length, 3u);
    EXPECT_EQ(std::memcmp(b.data, text, 6), 0);
    // New elements start behind the three present ones, at byte 3 * 2 = 6.
    wchar_t* more = static_cast<wchar_t*>(b.Extend(2, 2));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(more), b.data + 6);
    std::free(b.data);
}

// A growth that cannot be had (here: more than the heap will ever give, or
// more bytes than a size_t counts) leaves the buffer on its block with its
// content, and nothing is added after it: the content would have a gap.
TEST(ByteBuffer, AFailedGrowthKeepsTheContentAndAddsNothingMore) {
    const struct {
        const char* name;
        size_t count;
        size_t elementSize;
    } cases[] = {
        {"refused by the heap", SIZE_MAX - 3, 1},
        {"more bytes than size_t counts", SIZE_MAX / 2, 2},
    };
    // The count comes on top of the 3 elements stored. SIZE_MAX - 3 brings the sum to exactly
    // SIZE_MAX, which does not wrap, so the heap has to refuse it. SIZE_MAX / 2 elements of two
    // bytes are already SIZE_MAX - 1 bytes, and the stored ones push the product past size_t.
    for (const auto& c : cases) {
        ByteBuffer b = StartedAt4096();
        ASSERT_TRUE(b.Append("abc", 3, 1));
        uint8_t* block = b.data;
        EXPECT_FALSE(b.Grow(c.count, c.elementSize)) << c.name;
        EXPECT_TRUE(b.failed) << c.name;
        EXPECT_EQ(b.data, block) << c.name;
        EXPECT_EQ(b.capacity, 4096u) << c.name;
        EXPECT_EQ(b.length, 3u) << c.name;
        EXPECT_EQ(std::memcmp(b.data, "abc", 3), 0) << c.name;
        // Sticky: not even what would fit goes in.
        EXPECT_FALSE(b.Append("d", 1, 1)) << c.name;
        EXPECT_EQ(b.Extend(1, 1), nullptr) << c.name;
        EXPECT_EQ(b.length, 3u) << c.name;
        std::free(b.data);
    }
}

TEST(ByteBuffer, ScopedOwnerHandsTheBlockOn) {
    ScopedByteBuffer owned(4096);
    EXPECT_EQ(owned->capacity, 4096u);
    owned->Append("hi", 2, 1);
    // From here the caller must free the block; the owner's pointer is null, so the block is not
    // freed twice.
    uint8_t* block = owned.Release();
    EXPECT_EQ(owned->data, nullptr);
    EXPECT_EQ(std::memcmp(block, "hi", 2), 0);
    std::free(block);
}

}  // namespace
