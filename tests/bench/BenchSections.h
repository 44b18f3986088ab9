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
};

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
