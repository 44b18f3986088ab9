// GDI+ starts with the first use and stops with the last, observed through the
// start-up seam.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/GdiplusUse.h"

namespace {

// What the seam sees: 'S' a start, 'F' a failed start, 'D' a shutdown (and
// the test's own '+' and '-' steps between them).
struct SeamRecord {
    std::mutex lock;
    std::string events;
    bool realGdiplus = true;  // else tokens are counted up and GDI+ is left alone
    int startsToFail = 0;
    bool running = false;
    ULONG_PTR token = 0;
    ULONG_PTR fakeToken = 0;
    std::vector<std::string> faults;
};
SeamRecord* record = nullptr;

Gdiplus::Status WINAPI RecordingStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                        Gdiplus::GdiplusStartupOutput* output) {
    std::lock_guard<std::mutex> guard(record->lock);
    if (!input || input->GdiplusVersion != 1 || input->DebugEventCallback || input->SuppressBackgroundThread ||
        input->SuppressExternalCodecs || output) {
        record->faults.push_back("unexpected start-up input");
    }
    if (record->running) record->faults.push_back("started while running");
    if (record->startsToFail > 0) {
        --record->startsToFail;
        *token = 0xBAD;  // a token that was never issued
        record->events += 'F';
        return Gdiplus::GenericError;
    }
    Gdiplus::Status status = Gdiplus::Ok;
    if (record->realGdiplus) {
        status = Gdiplus::GdiplusStartup(token, input, output);
    } else {
        *token = ++record->fakeToken;
    }
    if (status != Gdiplus::Ok) record->faults.push_back("GDI+ did not start");
    record->running = true;
    record->token = *token;
    record->events += 'S';
    return status;
}

VOID WINAPI RecordingShutdown(ULONG_PTR token) {
    std::lock_guard<std::mutex> guard(record->lock);
    if (!record->running) record->faults.push_back("shut down while stopped");
    if (token != record->token) record->faults.push_back("shut down with another token");
    record->running = false;
    record->events += 'D';
    if (record->realGdiplus) Gdiplus::GdiplusShutdown(token);
}

class GdiplusUse : public ::testing::Test {
protected:
    void SetUp() override {
        record = &seam;
        ASSERT_EQ(GdiplusUserCount, 0u);
        OverrideGdiplusStartup(RecordingStartup, RecordingShutdown);
    }
    void TearDown() override {
        OverrideGdiplusStartup(nullptr, nullptr);
        EXPECT_EQ(GdiplusUserCount, 0u);
        EXPECT_EQ(seam.faults, std::vector<std::string>{});
        record = nullptr;
    }

    // Applies '+' (acquire) and '-' (release) in order, each recorded among
    // the seam's events; while a use is held GDI+ works and the token is the
    // one of the last start, or 0 after a failed start.
    void Run(const std::string& steps) {
        for (char step : steps) {
            {
                std::lock_guard<std::mutex> guard(seam.lock);
                seam.events += step;
            }
            if (step == '+') {
                AcquireGdiplus();
            } else {
                ReleaseGdiplus();
            }
            if (GdiplusUserCount > 0 && seam.running) {
                EXPECT_EQ(GdiplusToken, seam.token) << steps;
                EXPECT_TRUE(NewBitmap(1, 1, PixelFormat32bppARGB)) << "GDI+ not usable in " << steps;
            } else if (GdiplusUserCount > 0) {
                EXPECT_EQ(GdiplusToken, 0u) << "a failed start's token kept in " << steps;
            }
        }
    }

    SeamRecord seam;
};

TEST_F(GdiplusUse, StartsOncePerRiseFromZero) {
    struct Case {
        const char* steps;
        int startsToFail;
        const char* events;
    } cases[] = {
        {"+-", 0, "+S-D"},
        {"+-+-", 0, "+S-D+S-D"},
        {"++--", 0, "+S+--D"},
        {"++-+--+-", 0, "+S+-+--D+S-D"},
        // A failed start issues no token: nothing is shut down for it, and
        // only the next rise from 0 tries again.
        {"+-+-", 1, "+F-+S-D"},
        {"++--", 1, "+F+--"},
        {"+-+-+-", 2, "+F-+F-+S-D"},
    };
    for (const Case& c : cases) {
        seam.events.clear();
        seam.startsToFail = c.startsToFail;
        Run(c.steps);
        EXPECT_EQ(seam.events, c.events) << c.steps << " with " << c.startsToFail << " failed starts";
        EXPECT_EQ(GdiplusUserCount, 0u) << c.steps;
        EXPECT_EQ(GdiplusToken, 0u) << c.steps;
    }
}

TEST_F(GdiplusUse, ReleaseWithoutAUseChangesNothing) {
    ReleaseGdiplus();
    EXPECT_EQ(GdiplusUserCount, 0u);
    Run("+-");
    EXPECT_EQ(seam.events, "+S-D");
}

TEST_F(GdiplusUse, ThreadsHoldingAtOnceShareOneStart) {
    constexpr int kThreads = 8;
    std::atomic<int> holding{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&holding] {
            AcquireGdiplus();
            ++holding;
            // Nobody gives a use back before all hold one.
            while (holding.load() < kThreads) std::this_thread::yield();
            ReleaseGdiplus();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(seam.events, "SD");
}

TEST_F(GdiplusUse, ThreadsChurningNeverOverlapStarts) {
    seam.realGdiplus = false;
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            for (int round = 0; round < kRounds; ++round) {
                AcquireGdiplus();
                ReleaseGdiplus();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Every start is followed by its shutdown before the next start (the seam
    // records a fault otherwise), and the last use ends with GDI+ stopped.
    ASSERT_FALSE(seam.events.empty());
    EXPECT_EQ(seam.events.back(), 'D');
    EXPECT_EQ(seam.events.size() % 2, 0u);
    EXPECT_EQ(seam.events.find("SS"), std::string::npos);
    EXPECT_EQ(seam.events.find("DD"), std::string::npos);
    EXPECT_FALSE(seam.running);
}

}  // namespace
