// Timing and the printed table of the benchmark. Every figure is a ratio of
// two subjects measured in the same rounds, so that the machine's speed
// cancels out; nothing here ever judges a run by its timings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct Settings {
    int rounds = 9;               // each figure is the median over these
    double roundSeconds = 0.03;   // time one subject gets per round
    uint32_t leakCalls = 100000;  // calls between the two memory readings
    bool shortMode = false;       // a few iterations: shows that everything runs
    // Each pair called once between debug-output markers, untimed: a Wine
    // relay trace of such a run counts the platform calls of both.
    bool trace = false;

    // What the memory rows use: a short run only shows that they run.
    uint32_t MemoryCalls() const { return shortMode ? 10 : leakCalls; }
    // Before the first reading: one call in fifty, at least two.
    static uint32_t MemoryWarmup(uint32_t calls) { return std::max<uint32_t>(2, calls / 50); }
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

// What a row's reference is. Only a replay makes the same platform calls as
// ours, so only replay rows are traced for scripts/bench-calls.
enum class Reference { Replay, Other };

// The same call as it was before a change, timed in the same rounds as ours
// and its reference; the row then also gives ours / before.
struct Before {
    Subject subject;
    Goal goal;
};

// The table, printed as it is measured.
class Table {
public:
    // A short run's figures say nothing: its rows carry no verdict.
    explicit Table(const Settings& settings) : settings_(settings) {}

    void Title(const std::string& text);
    // Printed with the section's first row, whose columns it names.
    void Section(const std::string& title);
    void MemorySection(const std::string& title);
    // Measures `ours` against `reference` (and against `before`, when given)
    // and prints the row.
    void Ratio(const std::string& label, const Subject& ours, const Subject& reference, const Goal& goal,
               Reference kind = Reference::Replay, const Before* before = nullptr);
    // Measures the private bytes around the subject's calls (the set number
    // of them divided by `callsDivisor`) and prints the row.
    void Memory(const std::string& label, const Subject& subject, uint32_t callsDivisor);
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
    // The pending section's title and column names; with `withBefore`, those
    // of the time before a change too.
    void SectionHeader(bool withBefore);

    const Settings& settings_;
    std::string pendingSection_;
    int failures_ = 0;
    int missed_ = 0;
    int met_ = 0;
    int missing_ = 0;
};

}  // namespace bench
