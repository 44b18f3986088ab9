// Timing and the printed table of the benchmark. Every figure is a ratio of
// two subjects measured in the same rounds, so that the machine's speed
// cancels out; nothing here ever judges a run by its timings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct Settings {
    int rounds = 9;               // each figure is the median over these
    double roundSeconds = 0.03;   // time one subject gets per round
    uint32_t leakCalls = 100000;  // calls between the two memory readings
    uint32_t leakWarmup = 2000;   // calls before the first reading
    bool shortMode = false;       // a few iterations: shows that everything runs
};

// One thing to time. With `prepare` or `finish`, each call is timed on its
// own and they run untimed around it (a fresh menu, an icon to destroy);
// otherwise calls are timed in batches.
struct Subject {
    std::function<void()> call;
    std::function<void()> prepare;
    std::function<void()> finish;
};

// The most a ratio may be; informational rows have none.
struct Goal {
    double maxRatio;  // 0: informational
    const char* text;
};
constexpr Goal kInformational{0.0, "info"};

struct Comparison {
    double oursMicros;       // per call, median over the rounds
    double referenceMicros;  // per call, median over the rounds
    double ratio;            // median of the per-round ratios
    double ratioLow, ratioHigh;
};

// Times `ours` against `reference`, interleaved round by round (the order
// alternates), after one untimed call of each.
Comparison Compare(const Subject& ours, const Subject& reference, const Settings& settings);

// Private bytes (PagefileUsage) around `calls` calls, after `warmup` calls.
struct MemoryGrowth {
    uint64_t before, after;
};
MemoryGrowth MeasureMemory(const Subject& subject, uint32_t warmup, uint32_t calls);

// The table, printed as it is measured.
class Table {
public:
    // A short run's figures say nothing: its rows carry no verdict.
    explicit Table(bool shortMode) : shortMode_(shortMode) {}

    void Title(const std::string& text);
    void Section(const std::string& title);
    void MemorySection(const std::string& title);
    void Ratio(const std::string& label, const Comparison& figure, const Goal& goal);
    void Memory(const std::string& label, const MemoryGrowth& growth, uint32_t calls);
    // A row whose subject is not in this build (a handler not written yet).
    void Missing(const std::string& label, const std::string& why);
    // The program itself went wrong (a subject disagreed with its replay):
    // the run fails.
    void Failure(const std::string& label, const std::string& why);
    void Summary();

    bool failed() const { return failures_ > 0; }

private:
    // "met" or "MISSED", counted; nothing in a short run.
    const char* Verdict(bool met);

    bool shortMode_;
    int failures_ = 0;
    int missed_ = 0;
    int met_ = 0;
    int missing_ = 0;
};

// Narrow text of a wide one, for labels (ASCII in practice).
std::string Narrow(const std::wstring& text);

}  // namespace bench
