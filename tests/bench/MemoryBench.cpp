// (e) Private bytes around many calls of each subject: what a long Explorer
// session keeps of every call. Under Wine only PagefileUsage counts; the
// handle and GDI/USER object counts always read 0.
#include "bench/BenchSections.h"

namespace bench {

void RunMemoryRows(BenchContext& context) {
    if (context.settings.trace) return;
    context.table.MemorySection(
        "(e) private bytes (PagefileUsage) around many calls, after one in fifty to warm up");
    for (const LeakCase& leak : context.leaks) {
        context.table.Memory(leak.label, leak.subject, leak.callsDivisor);
    }
}

}  // namespace bench
