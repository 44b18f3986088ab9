// The sections of the table, one source file each.
#pragma once

#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shlobj.h>

#include "bench/BenchHarness.h"
#include "bench/BenchMachine.h"
#include "bench/ShellLibrary.h"

namespace bench {

// A subject whose private bytes the last section watches over many calls.
struct LeakCase {
    std::string label;
    Subject subject;
    // The slowest subjects make a fraction of the calls, so that a run stays
    // within minutes.
    uint32_t callsDivisor = 1;
};

struct BenchContext {
    const Settings& settings;
    Table& table;
    const BenchTree& tree;
    std::vector<LeakCase>& leaks;
    // The libraries built once more with the reader of folder records and
    // status streams as landed, which sized each record by its path
    // (tests/bench/landed/): the rows of (a), (b) and (c) time them too, in
    // the same rounds. Rows have no time before when they do not load.
    const ShellLibrary& emberlynBefore;
    const ShellLibrary& corvalisBefore;
};

constexpr wchar_t kLandedEmberlyn[] = L"Emberlyn_landed.dll";
constexpr wchar_t kLandedCorvalis[] = L"Corvalis_landed.dll";
// What taking the size from the open handle is to bring where a record is
// read: at least 35 % less time than before.
constexpr Goal kFasterThanLanded{0.65, "<= 0.65"};

// (d), after the record parse: reading a record or status stream at the size
// bound, the parser's worst case, and above it, against the plain read.
void RunBoundedReadRows(BenchContext& context);

// (a) IsMemberOf of the three overlay handlers against its replay.
void RunOverlayRows(BenchContext& context, const ShellLibrary& emberlyn);
// (b) QueryContextMenu for 1, 10 and 100 selected items against its replay.
void RunMenuRows(BenchContext& context, const ShellLibrary& corvalis);
// Its pieces, for any selection in the fixture's root: a handler of the
// library initialised with it (null, with `why` set, when the build has
// none); QueryContextMenu of a handler, and the replay of its platform calls,
// each on a fresh menu per call.
ComPtr<IContextMenu> ContextMenuFor(const ShellLibrary& corvalis, const std::vector<SelectedItem>& items,
                                    std::string* why);
Subject QueryingContextMenu(ComPtr<IContextMenu> menu);
Subject QueryContextMenuReplay(const std::vector<SelectedItem>& items, const BenchTree& tree);
// (c) Extract of a placeholder, warm against the bare conversion, cold against warm.
void RunIconRows(BenchContext& context, const ShellLibrary& corvalis);
// (d) The formatter against msvcrt, the record parse against the record read.
void RunCoreRows(BenchContext& context);
// (e) Private bytes around many calls of every leak case.
void RunMemoryRows(BenchContext& context);
// (f) QueryContextMenu and InvokeCommand for up to 30,000 selected names.
void RunSelectionRows(BenchContext& context, const ShellLibrary& corvalis);

}  // namespace bench
