// (c) Extract of a placeholder, which Explorer calls for every placeholder it
// shows: with a warm cache against the bare conversion of the same sizes,
// and cold against warm.
#include "bench/BenchSections.h"

namespace bench {

void RunIconRows(BenchContext& context, const ShellLibrary&) {
    context.table.Section("(c) Extract of a placeholder");
    context.table.Missing("warm / bare BitmapToIcon", "the icon conversion is not in this build");
    context.table.Missing("cold / warm", "the icon conversion is not in this build");
}

}  // namespace bench
