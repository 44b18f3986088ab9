/*
 * Checks that a scoped guard keeps a Windows critical section entered until the guard's scope
 * ends, with nested guards, with an exception unwinding them and with three threads competing.
 * Section owns the critical section, and FreeForOtherThread probes it to see from outside what the
 * guards hold.
 */
#include "util/ScopedLock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

class Section {
public:
    Section() { InitializeCriticalSection(&section_); }
    ~Section() { DeleteCriticalSection(&section_); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    CRITICAL_SECTION* get() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

// Whether another thread can take the section right now (it leaves it again).
bool FreeForOtherThread(CRITICAL_SECTION* section) {
    bool entered = false;
    // The probe needs its own thread: the owner would get in by re-entry and the answer would be
    // true.
    std::thread other([&] {
        entered = TryEnterCriticalSection(section) != FALSE;
        if (entered) LeaveCriticalSection(section);
    });
    other.join();
    return entered;
}

TEST(ScopedLock, NestedGuardsHoldUntilTheOutermostEnds) {
    Section section;
    {
        ScopedLock outer(section.get());
        EXPECT_FALSE(FreeForOtherThread(section.get()));
        {
            ScopedLock inner(section.get());  // re-entry on the same thread does not block
            EXPECT_FALSE(FreeForOtherThread(section.get()));
        }
        // Two entries minus the inner guard's one leave the section held.
        EXPECT_FALSE(FreeForOtherThread(section.get()));
    }
    EXPECT_TRUE(FreeForOtherThread(section.get()));
}

TEST(ScopedLock, ReleasesWhenAnExceptionLeavesTheScope) {
    Section section;
    bool caught = false;
    try {
        ScopedLock outer(section.get());
        ScopedLock inner(section.get());
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(FreeForOtherThread(section.get()));
}

TEST(ScopedLock, ExcludesOtherThreadsWhileHeld) {
    Section section;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            ScopedLock lock(section.get());
            // Read and write are separate steps, so a lost update would show: two threads that
            // both see 5 both write 6.
            int seen = counter;
            ScopedLock again(section.get());
            counter = seen + 1;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

}  // namespace
