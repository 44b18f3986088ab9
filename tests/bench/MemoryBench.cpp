// (e) Private bytes around many calls of each subject: what a long Explorer
// session keeps of every call. Under Wine only PagefileUsage counts; the
// handle and GDI/USER object counts always read 0.
#include "bench/BenchSections.h"

namespace bench {

void RunMemoryRows(BenchContext& context) {
    const uint32_t calls = context.settings.shortMode ? 10 : context.settings.leakCalls;
    const uint32_t warmup = context.settings.shortMode ? 2 : context.settings.leakWarmup;
    context.table.MemorySection("(e) private bytes around " + std::to_string(calls) +
                                " calls, after " + std::to_string(warmup) + " to warm up");
    for (const LeakCase& leak : context.leaks) {
        context.table.Memory(leak.label, MeasureMemory(leak.subject, warmup, calls), calls);
    }
}

}  // namespace bench
