// The benchmark: what every Explorer call of the two libraries costs, as
// ratios to the platform calls it must make, measured in the same run.
//
//   tool_bench.exe [--short] [--rounds N] [--leak-calls N] [--sections abcdef] [--trace]
//
// --short runs every subject a few times only, so that a test can show that
// the program builds and runs; no timing is ever judged. --trace calls each
// subject and its replay once, untimed, between markers that
// scripts/bench-calls finds in a Wine relay trace. --sections picks the
// sections of the table. The exit code is non-zero only when the program
// itself fails (its machine state cannot be made, or a handler disagrees with
// its replay), never because of a figure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <objbase.h>

#include "bench/BenchSections.h"

namespace {

bool ParseArguments(int argc, char** argv, bench::Settings& settings, std::string& sections) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--short") == 0) {
            settings.shortMode = true;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            settings.trace = true;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) {
            settings.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--leak-calls") == 0 && hasValue) {
            settings.leakCalls = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--sections") == 0 && hasValue) {
            sections = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tool_bench.exe [--short] [--rounds N] [--leak-calls N] "
                                 "[--sections abcdef] [--trace]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Settings settings;
    std::string sections = "abcdef";
    if (!ParseArguments(argc, argv, settings, sections)) return 2;
    auto wanted = [&](char section) { return sections.find(section) != std::string::npos; };
    // Explorer calls its shell extensions on apartment threads.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    int status = 0;
    {
        bench::BenchMachine machine;
        if (!machine.ok()) {
            std::fprintf(stderr, "bench: the benchmark's machine state cannot be made\n");
            return 2;
        }
        bench::ShellLibrary emberlyn(L"Emberlyn.dll");
        bench::ShellLibrary corvalis(L"Corvalis.dll");
        bench::ShellLibrary emberlynBefore(bench::kLandedEmberlyn);
        bench::ShellLibrary corvalisBefore(bench::kLandedCorvalis);
        // Subjects hold objects of the libraries: they go before the libraries do.
        std::vector<bench::LeakCase> leaks;
        bench::Table table(settings);
        bench::BenchContext context{settings, table, machine.tree, leaks, emberlynBefore, corvalisBefore};

        char title[200];
        std::snprintf(title, sizeof title,
                      "Tervane benchmarks, %s under Wine; %s. Ratios are ours / reference: the "
                      "median of the rounds and their spread (lowest-highest).",
                      sizeof(void*) == 8 ? "x64" : "x86",
                      settings.shortMode ? "short mode (a few calls, figures meaningless)"
                                         : (std::to_string(settings.rounds) + " rounds").c_str());
        table.Title(title);
        table.Title("Before: the same call of the libraries as landed, which sized each folder record and "
                    "status stream by its path (bin/*_landed.dll), in the same rounds.");

        if (wanted('a')) bench::RunOverlayRows(context, emberlyn);
        if (wanted('b')) bench::RunMenuRows(context, corvalis);
        if (wanted('c')) bench::RunIconRows(context, corvalis);
        if (wanted('d')) {
            bench::RunCoreRows(context);
            bench::RunBoundedReadRows(context);
        }
        // The memory rows watch the subjects of the sections that ran.
        if (wanted('e')) bench::RunMemoryRows(context);
        if (wanted('f')) bench::RunSelectionRows(context, corvalis);
        table.Summary();
        status = table.failed() ? 1 : 0;
    }
    CoUninitialize();
    return status;
}
