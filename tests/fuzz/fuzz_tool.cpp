// The mutation fuzzer of the readers of outside input:
//   tool_fuzz.exe <reader> <seed> <count> [--first N] [--out FOLDER] [--hang SECONDS]
//   tool_fuzz.exe <reader> --replay FILE
//   tool_fuzz.exe --list
//   tool_fuzz.exe --check-heap
// Runs inputs first ... first + count - 1 of the seed (each made from the seed
// and its number alone) and prints one DONE line and one HEAP line; a finding
// is printed as a FINDING line on stderr with its input saved in FOLDER
// (default: the current folder), and the exit code tells its kind (see
// FuzzRunner.h). --check-heap tells whether the heap guard is in this build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "fuzz/BencodeTarget.h"
#include "fuzz/FuzzRunner.h"
#include "fuzz/GuardedHeap.h"
#include "fuzz/LanguageTargets.h"
#include "fuzz/RecordTarget.h"
#include "fuzz/StatusTarget.h"
#include "fuzz/ZipTarget.h"
#include "util/UtilitiesTempDir.h"

namespace {

struct Reader {
    const char* name;
    std::unique_ptr<fuzz::FuzzTarget> (*make)();
};

template <class T>
std::unique_ptr<fuzz::FuzzTarget> Make() {
    return std::unique_ptr<fuzz::FuzzTarget>(new T);
}

const Reader kReaders[] = {
    {"bencode", Make<fuzz::BencodeTarget>},
    {"record", Make<fuzz::RecordTarget>},
    {"status", Make<fuzz::StatusTarget>},
    {"zip", Make<fuzz::ZipTarget>},
    {"language", Make<fuzz::LanguageFileTarget>},
    {"override", Make<fuzz::OverrideTarget>},
};

const Reader* FindReader(const char* name) {
    for (const Reader& reader : kReaders)
        if (std::strcmp(reader.name, name) == 0) return &reader;
    return nullptr;
}

std::wstring Widen(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(size_t(size - 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
    return wide;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tool_fuzz <reader> <seed> <count> [--first N] [--out FOLDER] [--hang SECONDS]\n"
                 "       tool_fuzz <reader> --replay FILE\n"
                 "       tool_fuzz --list\n"
                 "       tool_fuzz --check-heap\n"
                 "Inputs end against a no-access page, and so does every heap block of this\n"
                 "program (malloc, calloc, realloc, operator new: the readers' buffers, texts,\n"
                 "archive entries and parsed values), its last byte right before the page.\n"
                 "Not guarded: stack arrays (the zip directory's name buffer, the 8-byte raw\n"
                 "status record), the short strings kept inside string objects, and blocks that\n"
                 "system DLLs allocate for themselves. The HEAP line counts the blocks, and those\n"
                 "that had to come from the process heap because too many were live at once\n"
                 "(deeply nested values); objects give way before C heap blocks.\n");
    return fuzz::kExitUsage;
}

// The buffer of a whole-file read (malloc inside the libraries' code) and a
// byte vector (operator new) both end at a guard page: the heap guard is linked in.
int CheckHeap(const std::wstring& scratch) {
    const std::wstring path = scratch + L"\\five.txt";
    fuzz::ScratchFile file;
    if (!file.Create(path) || !file.Replace("12345")) return fuzz::kExitSetUpFailed;
    uint64_t size = 0;
    HeapPtr<uint8_t> whole(ReadWholeFile(path.c_str(), &size));
    const std::vector<uint8_t> bytes(13, 0);
    const bool fileGuarded = whole && size == 5 && fuzz::EndsAtGuardPage(whole.get(), 6);
    const bool vectorGuarded = fuzz::EndsAtGuardPage(bytes.data(), bytes.size());
    std::printf("malloc'd whole-file buffer %s; vector of 13 bytes %s\n", fileGuarded ? "guarded" : "NOT guarded",
                vectorGuarded ? "guarded" : "NOT guarded");
    return fileGuarded && vectorGuarded ? fuzz::kExitClean : fuzz::kExitCheckFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Reader& reader : kReaders) std::printf("%s\n", reader.name);
        return fuzz::kExitClean;
    }
    if (argc == 2 && std::strcmp(argv[1], "--check-heap") == 0) {
        UtilitiesTempDir scratch;
        return CheckHeap(scratch.path());
    }
    if (argc < 3) return Usage();
    const Reader* reader = FindReader(argv[1]);
    if (!reader) return Usage();

    std::unique_ptr<fuzz::FuzzTarget> target = reader->make();
    // Left behind when a crash or hang ends the process, for a look at what the reader saw.
    UtilitiesTempDir scratch;
    if (!target->SetUp(scratch.path())) {
        std::fprintf(stderr, "the scratch files of %s could not be made\n", reader->name);
        return fuzz::kExitSetUpFailed;
    }

    if (std::strcmp(argv[2], "--replay") == 0) {
        if (argc != 4) return Usage();
        std::ifstream file(argv[3], std::ios::binary);
        if (!file) return Usage();
        const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        fuzz::FuzzRunner runner(reader->name, 0, L".", 10);
        return runner.Replay(*target, input);
    }

    if (argc < 4) return Usage();
    const uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    uint64_t first = 0;
    std::wstring out = L".";
    unsigned hang = 20;
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--first") == 0) {
            first = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--out") == 0) {
            out = Widen(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--hang") == 0) {
            hang = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            return Usage();
        }
    }
    fuzz::FuzzRunner runner(reader->name, seed, out, hang);
    const int code = runner.Run(*target, first, count);
    const fuzz::HeapCounts heap = fuzz::CountHeapBlocks();
    std::printf("HEAP reader=%s c-heap=%llu unguarded=%llu objects=%llu unguarded=%llu\n", reader->name,
                static_cast<unsigned long long>(heap.cHeap), static_cast<unsigned long long>(heap.unguardedCHeap),
                static_cast<unsigned long long>(heap.objects), static_cast<unsigned long long>(heap.unguardedObjects));
    return code;
}
