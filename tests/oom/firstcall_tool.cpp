// A host that makes, under the heap seam, a call that a process makes only
// once: the first class request (the module's start-up), the first context
// menu (the set-up of every menu's texts) or the first installation (the
// registration table).
//
//   tool_firstcall.exe <library> <start|menu|install> <none|single|lasting> <k> <output file>
//
// The call is made with the k-th request failing (with lasting: and every
// later one); while it fails, nothing of the set-up may remain, so the same
// process goes on with k+1. The output goes to a file of its own rather than
// an inherited handle: the first program of a session that uses the window
// system starts Wine's desktop process, which would keep such a handle open.
// One line each:
//   fail <k> <hr> <held>          the call failed; <held> more blocks are held
//                                 than before it (0, or the set-up was done
//                                 and only a later step failed: the process
//                                 then ends)
//   done <k> <hr> <held> <state>  the call succeeded (k 0: without any failure);
//                                 the set-up is done, so the process ends;
//                                 <state> is what later calls see of it
//   at <k> <offsets>              where the request that failed in a call that
//                                 succeeded or held blocks was made (see
//                                 HeapSeam::FailedAt)
//   sizes <k> <size>...           the sizes of the blocks such a call held
//   end <k>                       the call made fewer than k requests: every k
//                                 is covered
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "oom/HeapSeam.h"
#include "oom/ShellCalls.h"

namespace {

using namespace oom;

FailMode ParseMode(const char* text) {
    const std::string mode = text;
    return mode == "single" ? FailMode::Single : mode == "lasting" ? FailMode::Lasting : FailMode::None;
}

std::string HelpText(IContextMenu* menu, UINT_PTR id) {
    wchar_t text[128] = {};
    const HRESULT hr = menu->GetCommandString(id, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 128);
    return Hex(hr) + ":" + WideToUtf8(text);
}

// What later calls see of the set-up, made without any failure.
std::string StateAfter(const LoadedLibrary& library, bool corvalis, const std::string& scenario) {
    if (scenario == "install") return std::string();
    if (!corvalis) {
        ComPtr<IShellIconOverlayIdentifier> handler =
            library.Create<IShellIconOverlayIdentifier>(3, IID_IShellIconOverlayIdentifier);
        if (!handler) return "no handler";
        wchar_t file[MAX_PATH] = {};
        int index = -7;
        DWORD flags = 0;
        const HRESULT hr = handler->GetOverlayInfo(file, MAX_PATH, &index, &flags);
        return Hex(hr) + " " + WideToUtf8(file) + " " + std::to_string(index) + " " + std::to_string(flags);
    }
    ComPtr<IContextMenu> menu = library.Create<IContextMenu>(5, IID_IContextMenu);
    if (!menu) return "no menu";
    std::string state;
    for (UINT_PTR id = 1; id <= 5; ++id) state += "[" + HelpText(menu.get(), id) + "]";
    return state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: tool_firstcall <library> <start|menu|install> <mode> <k> <output file>\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[5], "w");
    if (!out) return 2;
    const std::string libraryName = argv[1];
    const std::string scenario = argv[2];
    const FailMode mode = ParseMode(argv[3]);
    uint64_t k = std::strtoull(argv[4], nullptr, 10);
    const bool corvalis = libraryName == "Corvalis.dll";

    const LoadedLibrary library(std::wstring(libraryName.begin(), libraryName.end()).c_str());
    if (!library.ready()) {
        std::fprintf(out, "cannot load %s\n", libraryName.c_str());
        return 2;
    }
    // The start-up is the first call of every other scenario, made here without failures.
    ComPtr<IClassFactory> factory;
    if (scenario != "start" && FAILED(library.GetClassObject(corvalis ? 5 : 2, factory))) {
        std::fprintf(out, "start-up failed\n");
        return 2;
    }

    for (;; ++k) {
        const size_t before = HeapSeam::LiveBlocks();
        const uint64_t latest = HeapSeam::LatestBlock();
        HeapSeam::Arm(k == 0 ? FailMode::None : mode, k);
        HRESULT hr = E_UNEXPECTED;
        if (scenario == "menu") {
            ComPtr<IContextMenu> menu;
            hr = factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void());
            menu.reset();
        } else {
            ComPtr<IClassFactory> made;
            hr = scenario == "install" ? library.Install(TRUE) : library.GetClassObject(corvalis ? 5 : 2, made);
        }
        const uint64_t failures = HeapSeam::Failures();
        const std::string failedAt = HeapSeam::FailedAt();
        HeapSeam::Disarm();
        if (scenario == "install") library.Install(FALSE);
        if (k != 0 && failures == 0) {
            std::fprintf(out, "end %llu\n", static_cast<unsigned long long>(k));
            return 0;
        }
        const long long held = static_cast<long long>(HeapSeam::LiveBlocks()) - static_cast<long long>(before);
        if (FAILED(hr)) {
            std::fprintf(out, "fail %llu %s %lld\n", static_cast<unsigned long long>(k), Hex(hr).c_str(), held);
            if (held != 0) {
                std::fprintf(out, "at %llu%s\n", static_cast<unsigned long long>(k), failedAt.c_str());
                std::fprintf(out, "sizes %llu", static_cast<unsigned long long>(k));
                for (size_t size : HeapSeam::HeldSince(latest)) std::fprintf(out, " %llu", static_cast<unsigned long long>(size));
                std::fprintf(out, "\n");
                return 0;
            }
            std::fflush(out);
            continue;
        }
        std::fprintf(out, "done %llu %s %lld %s\n", static_cast<unsigned long long>(k), Hex(hr).c_str(), held,
                    StateAfter(library, corvalis, scenario).c_str());
        if (failures != 0) std::fprintf(out, "at %llu%s\n", static_cast<unsigned long long>(k), failedAt.c_str());
        return 0;
    }
}
