#include "bench/BenchHarness.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/StdAfx.h"

#include <psapi.h>

namespace bench {

namespace {

double Seconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

bool TimedOneByOne(const Subject& subject) { return subject.prepare || subject.finish; }

// Seconds that `count` calls take, the untimed work around them left out.
double TimeCalls(const Subject& subject, uint64_t count) {
    if (!TimedOneByOne(subject)) {
        const double start = Seconds();
        for (uint64_t i = 0; i < count; ++i) subject.call();
        return Seconds() - start;
    }
    double total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (subject.prepare) subject.prepare();
        const double start = Seconds();
        subject.call();
        total += Seconds() - start;
        if (subject.finish) subject.finish();
    }
    return total;
}

// Calls that fill about `seconds`, found by doubling a trial batch.
uint64_t CallsFor(const Subject& subject, double seconds) {
    uint64_t count = 1;
    for (;;) {
        const double taken = TimeCalls(subject, count);
        if (taken >= seconds / 8 || count >= (uint64_t(1) << 24)) {
            const double perCall = std::max(taken, 1e-9) / static_cast<double>(count);
            return std::max<uint64_t>(1, static_cast<uint64_t>(seconds / perCall));
        }
        count *= 2;
    }
}

uint64_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

void RunCalls(const Subject& subject, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (subject.prepare) subject.prepare();
        subject.call();
        if (subject.finish) subject.finish();
    }
}

struct Comparison {
    double oursMicros;       // per call, in the round of the median ratio
    double referenceMicros;  // per call, in the same round
    double ratio;            // median of the per-round ratios
    double ratioLow, ratioHigh;
    // Against the time before a change, when there is one.
    double beforeMicros;     // per call, the median of the rounds
    double beforeRatio;      // median of the per-round ours / before
    double beforeLow, beforeHigh;
};

struct Round {
    double ours, reference, before;  // microseconds per call
    double ratio, beforeRatio;       // ours / reference, ours / before
};

// The median of the rounds by one of their ratios, and the round it comes from.
double MedianRatio(std::vector<Round>& rounds, double Round::*ratio, const Round** middle) {
    std::sort(rounds.begin(), rounds.end(), [ratio](const Round& a, const Round& b) { return a.*ratio < b.*ratio; });
    *middle = &rounds[(rounds.size() - 1) / 2];
    return rounds.size() % 2 ? (*middle)->*ratio : ((*middle)->*ratio + rounds[rounds.size() / 2].*ratio) / 2;
}

// Times `ours` against `reference` (and `before`), interleaved round by round
// (the order turns each round); the trial batches that size the rounds warm
// them all up.
Comparison Compare(const Subject& ours, const Subject& reference, const Subject* before, const Settings& settings) {
    const int rounds = settings.shortMode ? 1 : settings.rounds;
    std::vector<const Subject*> subjects = {&ours, &reference};
    if (before) subjects.push_back(before);
    std::vector<uint64_t> calls;
    for (const Subject* subject : subjects) {
        calls.push_back(settings.shortMode ? 2 : CallsFor(*subject, settings.roundSeconds));
    }

    std::vector<Round> measured;
    for (int round = 0; round < rounds; ++round) {
        double perCall[3] = {0, 0, 0};
        // Turning the order keeps a drift of the machine out of the ratios.
        for (size_t k = 0; k < subjects.size(); ++k) {
            const size_t i = (round % 2 ? subjects.size() - 1 - k : k + size_t(round)) % subjects.size();
            perCall[i] = TimeCalls(*subjects[i], calls[i]) / static_cast<double>(calls[i]) * 1e6;
        }
        const double ratio = perCall[0] / std::max(perCall[1], 1e-9);
        const double beforeRatio = before ? perCall[0] / std::max(perCall[2], 1e-9) : 0;
        measured.push_back({perCall[0], perCall[1], perCall[2], ratio, beforeRatio});
    }
    Comparison result;
    const Round* middle = nullptr;
    if (before) {
        // Its own median: the round of the median ours / before need not be
        // the round whose times the row shows for ours.
        std::vector<double> times;
        for (const Round& round : measured) times.push_back(round.before);
        std::sort(times.begin(), times.end());
        result.beforeMicros = times[(times.size() - 1) / 2];
        result.beforeRatio = MedianRatio(measured, &Round::beforeRatio, &middle);
        result.beforeLow = measured.front().beforeRatio;
        result.beforeHigh = measured.back().beforeRatio;
    }
    // The times shown are those of the median round, so that they give its ratio.
    result.ratio = MedianRatio(measured, &Round::ratio, &middle);
    result.oursMicros = middle->ours;
    result.referenceMicros = middle->reference;
    result.ratioLow = measured.front().ratio;
    result.ratioHigh = measured.back().ratio;
    return result;
}

// Private bytes around `calls` calls, after `warmup` calls.
struct MemoryGrowth {
    uint64_t before, after;
};

MemoryGrowth MeasureMemory(const Subject& subject, uint32_t warmup, uint32_t calls) {
    RunCalls(subject, warmup);
    MemoryGrowth growth;
    growth.before = PrivateBytes();
    RunCalls(subject, calls);
    growth.after = PrivateBytes();
    return growth;
}

// One call of each between markers that a Wine trace (+debugstr) shows.
void TraceOnce(const std::string& label, const Subject& ours, const Subject& reference) {
    for (const auto& side : {std::make_pair("ours", &ours), std::make_pair("reference", &reference)}) {
        // The traced call is a second one, as every timed call is.
        RunCalls(*side.second, 1);
        if (side.second->prepare) side.second->prepare();
        OutputDebugStringA(("bench-trace begin " + std::string(side.first) + " " + label).c_str());
        side.second->call();
        OutputDebugStringA("bench-trace end");
        if (side.second->finish) side.second->finish();
    }
}

}  // namespace

const char* Table::Verdict(bool met) {
    if (settings_.shortMode || settings_.trace) return "";
    ++(met ? met_ : missed_);
    return met ? "met" : "MISSED";
}

void Table::Title(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void Table::Section(const std::string& title) { pendingSection_ = title; }

void Table::SectionHeader(bool withBefore) {
    if (pendingSection_.empty()) return;
    std::printf("\n%s\n", pendingSection_.c_str());
    std::printf("  %-48s %10s %10s %7s %13s  %-8s %-6s", "", "ours us", "ref us", "ratio",
                "spread", "goal", "");
    if (withBefore) std::printf(" | %10s %11s %13s  %-8s", "before us", "ours/before", "spread", "goal");
    std::printf("\n");
    std::fflush(stdout);
    pendingSection_.clear();
}

void Table::MemorySection(const std::string& title) {
    pendingSection_.clear();
    std::printf("\n%s\n", title.c_str());
    std::printf("  %-48s %8s %10s %10s %9s %11s  %-8s %s\n", "", "calls", "before KB", "after KB",
                "delta KB", "bytes/call", "goal", "");
    std::fflush(stdout);
}

void Table::Ratio(const std::string& label, const Subject& ours, const Subject& reference,
                  const Goal& goal, Reference kind, const Before* before) {
    SectionHeader(before != nullptr);
    if (settings_.trace) {
        if (kind != Reference::Replay) return;
        TraceOnce(label, ours, reference);
        std::printf("  %-48s traced\n", label.c_str());
        return;
    }
    const Comparison figure = Compare(ours, reference, before ? &before->subject : nullptr, settings_);
    const char* verdict = goal.maxRatio > 0 ? Verdict(figure.ratio <= goal.maxRatio) : "";
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.3f-%.3f", figure.ratioLow, figure.ratioHigh);
    std::printf("  %-48s %10.2f %10.2f %7.3f %13s  %-8s %-6s", label.c_str(), figure.oursMicros,
                figure.referenceMicros, figure.ratio, spread, goal.text, verdict);
    if (before) {
        const char* beforeVerdict =
            before->goal.maxRatio > 0 ? Verdict(figure.beforeRatio <= before->goal.maxRatio) : "";
        char beforeSpread[32];
        std::snprintf(beforeSpread, sizeof beforeSpread, "%.3f-%.3f", figure.beforeLow, figure.beforeHigh);
        std::printf(" | %10.2f %11.3f %13s  %-8s %s", figure.beforeMicros, figure.beforeRatio, beforeSpread,
                    before->goal.text, beforeVerdict);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void Table::Memory(const std::string& label, const Subject& subject, uint32_t callsDivisor) {
    if (settings_.trace) return;
    const uint32_t calls = std::max<uint32_t>(1, settings_.MemoryCalls() / callsDivisor);
    const MemoryGrowth growth = MeasureMemory(subject, Settings::MemoryWarmup(calls), calls);
    const double deltaKb = (static_cast<double>(growth.after) - static_cast<double>(growth.before)) / 1024;
    const double perCall = deltaKb * 1024 / calls;
    // Flat: less than one byte per call kept, or a growth of a few pages at
    // most, as the heap's granularity gives either way.
    const char* verdict = Verdict(deltaKb * 1024 < std::max(double(calls), 65536.0));
    std::printf("  %-48s %8u %10.0f %10.0f %+9.0f %11.3f  %-8s %s\n", label.c_str(), calls,
                growth.before / 1024.0, growth.after / 1024.0, deltaKb, perCall, "flat", verdict);
    std::fflush(stdout);
}

void Table::Missing(const std::string& label, const std::string& why) {
    SectionHeader(false);
    ++missing_;
    std::printf("  %-48s %s\n", label.c_str(), ("n/a: " + why).c_str());
    std::fflush(stdout);
}

void Table::Failure(const std::string& label, const std::string& why) {
    SectionHeader(false);
    ++failures_;
    std::printf("  %-48s FAILED: %s\n", label.c_str(), why.c_str());
    std::fflush(stdout);
}

void Table::Summary() {
    std::printf("\ngoals met %d, missed %d; rows not in this build %d; failures %d\n", met_,
                missed_, missing_, failures_);
    std::fflush(stdout);
}

}  // namespace bench
