// (d) The formatter against msvcrt's printf family on the directives the
// libraries use every call, and the parse of a folder record against the
// platform calls that read it.
#include <cwchar>
#include <string>

#include "bench/BenchSections.h"
#include "bench/PlatformReplay.h"
#include "util/Bencode.h"
#include "util/string/strfmt.h"

namespace bench {

namespace {

using WideCrtFormat = int(__cdecl*)(wchar_t*, size_t, const wchar_t*, ...);
using NarrowCrtFormat = int(__cdecl*)(char*, size_t, const char*, ...);

// msvcrt's own entry points: the C++ runtime may put MinGW's printf in
// their place at compile time.
template <class Function>
Function FromMsvcrt(const char* name) {
    // The library is never freed, so the returned pointers stay good for the whole run. The cast
    // checks nothing: Function must match the export's parameters and calling convention.
    HMODULE msvcrt = GetModuleHandleW(L"msvcrt.dll");
    if (!msvcrt) msvcrt = LoadLibraryW(L"msvcrt.dll");
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(msvcrt, name)));
}

// Counted in characters, not bytes, for wide and narrow buffers alike.
constexpr size_t kBufferSize = 512;

// One directive set, formatted by both into buffers of their own.
struct FormatCase {
    const char* label;
    // Both callbacks expect room for kBufferSize characters and must format the same values, or
    // the comparison before the timing fails.
    std::function<void(wchar_t*)> ours;
    std::function<void(wchar_t*)> crt;
};

struct NarrowFormatCase {
    const char* label;
    std::function<void(char*)> ours;
    std::function<void(char*)> crt;
};

const wchar_t kPath[] = L"C:\\Users\\root\\Orvandel\\Projects\\2024\\report.docx";
// Narrow on purpose: in a wide format %S takes a char string, while %s takes a wide one.
const char kLogTime[] = "2024-05-01 12:00:00.000";
const wchar_t kProcessTag[] = L"explorer.exe:1234";

// The buffer is allocated once, outside the timed call, and shared by the copies of the Subject,
// so it lives as long as the last of them. Char cannot be deduced and has to be named by the
// caller.
template <class Char, class Fill>
Subject Formatting(Fill fill) {
    auto buffer = std::make_shared<std::basic_string<Char>>(kBufferSize, Char(0));
    return Subject{[buffer, fill] { fill(&(*buffer)[0]); }};
}

void RunFormatterRows(BenchContext& context) {
    const auto snwprintf = FromMsvcrt<WideCrtFormat>("_snwprintf");
    const auto snprintf = FromMsvcrt<NarrowCrtFormat>("_snprintf");
    const size_t n = kBufferSize;
    // The numbers reach past the narrower types: 4000000000 does not fit a signed 32-bit integer,
    // nor 18000000000000000000 a signed 64-bit one, so a wrong width or sign would change the
    // text. 0xBEEF under %08X shows the zero padding, 0000BEEF. Where the 64-bit prefixes differ,
    // L for ours and I64 for msvcrt, the label names both.
    const FormatCase wide[] = {
        {"%d", [n](wchar_t* b) { FormatToBuffer(b, n, L"%d", -1234567); },
               [=](wchar_t* b) { snwprintf(b, n, L"%d", -1234567); }},
        {"%u", [n](wchar_t* b) { FormatToBuffer(b, n, L"%u", 4000000000u); },
               [=](wchar_t* b) { snwprintf(b, n, L"%u", 4000000000u); }},
        {"%08X", [n](wchar_t* b) { FormatToBuffer(b, n, L"%08X", 0xBEEFu); },
                 [=](wchar_t* b) { snwprintf(b, n, L"%08X", 0xBEEFu); }},
        {"%Lu (msvcrt %I64u)",
         [n](wchar_t* b) { FormatToBuffer(b, n, L"%Lu", uint64_t(18000000000000000000u)); },
         [=](wchar_t* b) { snwprintf(b, n, L"%I64u", uint64_t(18000000000000000000u)); }},
        {"%s of a path", [n](wchar_t* b) { FormatToBuffer(b, n, L"%s", kPath); },
                         [=](wchar_t* b) { snwprintf(b, n, L"%s", kPath); }},
        {"%-12s|%5d", [n](wchar_t* b) { FormatToBuffer(b, n, L"%-12s|%5d", L"name", 42); },
                      [=](wchar_t* b) { snwprintf(b, n, L"%-12s|%5d", L"name", 42); }},
        {"ShellDoneOverlayIcon %s",
         [n](wchar_t* b) { FormatToBuffer(b, n, L"ShellDoneOverlayIcon %s", kPath); },
         [=](wchar_t* b) { snwprintf(b, n, L"ShellDoneOverlayIcon %s", kPath); }},
        {"%S (%s) %s (a log line)",
         [n](wchar_t* b) { FormatToBuffer(b, n, L"%S (%s) %s", kLogTime, kProcessTag, kPath); },
         [=](wchar_t* b) { snwprintf(b, n, L"%S (%s) %s", kLogTime, kProcessTag, kPath); }},
    };
    const NarrowFormatCase narrow[] = {
        {"narrow i%Lde (msvcrt i%I64de)",
         [n](char* b) { FormatToBuffer(b, n, "i%Lde", int64_t(-9000000000)); },
         [=](char* b) { snprintf(b, n, "i%I64de", int64_t(-9000000000)); }},
        {"narrow %d:", [n](char* b) { FormatToBuffer(b, n, "%d:", 1234); },
                       [=](char* b) { snprintf(b, n, "%d:", 1234); }},
    };

    context.table.Section("(d) formatter / msvcrt");
    for (const FormatCase& c : wide) {
        // Both buffers start zeroed and are compared over all 512 characters, so a stray write
        // behind the terminator counts as a difference too.
        std::wstring a(kBufferSize, L'\0'), b(kBufferSize, L'\0');
        c.ours(&a[0]);
        c.crt(&b[0]);
        if (a != b) {
            context.table.Failure(c.label, "the two give different texts");
            // Subjects that disagree do different work, so their ratio would mean nothing; the
            // case gets neither a timing nor a leak case.
            continue;
        }
        Subject ours = Formatting<wchar_t>(c.ours);
        context.table.Ratio(c.label, ours, Formatting<wchar_t>(c.crt),
                            Goal{1.0, "<= 1.0"});
        // The leak case is picked by its label: rewording "log line" there would silently drop it
        // from the memory rows.
        if (std::string(c.label).find("log line") != std::string::npos) {
            context.leaks.push_back({std::string("formatter, ") + c.label, ours});
        }
    }
    // Same check and goal as for the wide cases, but none of these becomes a leak case.
    for (const NarrowFormatCase& c : narrow) {
        std::string a(kBufferSize, '\0'), b(kBufferSize, '\0');
        c.ours(&a[0]);
        c.crt(&b[0]);
        if (a != b) {
            context.table.Failure(c.label, "the two give different texts");
            continue;
        }
        context.table.Ratio(c.label, Formatting<char>(c.ours), Formatting<char>(c.crt),
                            Goal{1.0, "<= 1.0"});
    }
}

void RunRecordParseRow(BenchContext& context) {
    context.table.Section("(d) folder record: bencode parse / read of the record file");
    const std::string record = context.tree.record;
    // The lambda owns a copy of the record, so the parser's pointers stay valid however long the
    // Subject is kept. Parser and dictionary are made anew on each call, which puts building and
    // freeing the value inside the timed work.
    Subject parse{[record] {
        BencParser parser(record.data(), record.data() + record.size());
        BencodedDict value;
        value.Parse(parser);
    }};
    RecordReadReplay read(context.tree.root, std::string());
    // The size varies with the owner's name: with "root" the record has 33 bytes.
    const std::string label = "parse of " + std::to_string(record.size()) + " bytes";
    context.table.Ratio(label, parse, Subject{[read] { read.Run(); }},
                        kInformational);
    // Shares the parse with the row above and keeps the default divisor of 1, so it makes the full
    // number of calls.
    context.leaks.push_back({"bencode parse of the folder record", parse});
}

}  // namespace

// Both add to context.leaks, so this has to run before RunMemoryRows for their cases to be
// measured.
void RunCoreRows(BenchContext& context) {
    RunFormatterRows(context);
    RunRecordParseRow(context);
}

}  // namespace bench
