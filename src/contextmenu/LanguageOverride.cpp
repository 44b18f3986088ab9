#include "contextmenu/LanguageOverride.h"

#include <bitset>
#include <cwchar>

#include "contextmenu/LanguageReport.h"
#include "contextmenu/LanguageText.h"
#include "core/Scoped.h"
#include "fs/util/Handle.h"
#include "util/BuiltinStrings.h"
#include "util/LocalizedStrings.h"
#include "util/utilexternal.h"

namespace {

constexpr size_t kNoEntry = LocalizedStringCount;
// No override anyone writes for 309 texts comes near this. Memory that runs
// out for a larger file is no passing shortage: such a file reads as
// unreadable, or the file alone would keep every menu away.
constexpr uint64_t kLargestOverrideFile = 16u << 20;

ModuleFileNameFn ModuleFileName = nullptr;

// The lowest id not claimed yet whose built-in text is this line.
size_t ClaimBuiltinText(std::bitset<LocalizedStringCount>& claimed, const LanguageLine& line) {
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        if (claimed[id] || !IsBuiltinText(id, line.text, line.length)) continue;
        claimed[id] = true;
        return id;
    }
    return kNoEntry;
}

void ApplyOverrideLines(wchar_t* text, LanguageReport& report) {
    std::bitset<LocalizedStringCount> claimed;
    bool expectEnglish = true;
    size_t current = kNoEntry;
    LanguageLineReader lines(text);
    LanguageLine line;
    while (lines.Next(line)) {
        // An empty line starts the next pair.
        if (line.blank) {
            expectEnglish = true;
            continue;
        }
        if (expectEnglish) {
            current = ClaimBuiltinText(claimed, line);
            if (current == kNoEntry) {
                AppendReportLine(report, kUnknownStringsHeader, line.text, static_cast<int32_t>(line.length));
            }
            expectEnglish = false;
            continue;
        }
        // '?' keeps the entry as it is but still uses up its English line. The
        // product names stay as written: the override's text is final.
        const bool keep = line.length == 1 && line.text[0] == L'?';
        if (current != kNoEntry && !keep) LocalizedStrings[current] = line.text;
        expectEnglish = true;
    }
}

// Whether `path` is a file small enough that memory running out for it is a
// shortage of the moment.
bool WithinOverrideSize(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
    return (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) <= kLargestOverrideFile;
}

}  // namespace

void OverrideModuleFileName(ModuleFileNameFn function) { ModuleFileName = function; }

std::wstring ReadHostExecutablePath() {
    std::wstring host = ReadModuleFileName(nullptr, ModuleFileName ? ModuleFileName : &GetModuleFileNameW);
    if (host.size() >= MAX_PATH) return std::wstring();
    return host;
}

bool LoadOverrideFile(const wchar_t* path) {
    uint64_t size = 0;
    SetLastError(ERROR_SUCCESS);
    HeapPtr<uint8_t> bytes(ReadWholeFile(path, &size));
    if (!bytes) return GetLastError() != ERROR_NOT_ENOUGH_MEMORY || !WithinOverrideSize(path);
    HeapPtr<wchar_t> text(DecodeLanguageText(bytes.get(), static_cast<size_t>(size)));
    bytes.reset();
    // No text from bytes the converter takes means no memory for it.
    if (!text && size <= kLargestOverrideFile) return false;

    LanguageReport report;
    if (text) ApplyOverrideLines(text.get(), report);
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        if (std::wcscmp(LocalizedStrings[id].c_str(), BuiltinStrings[id]) != 0) continue;
        AppendReportLine(report, kNotFoundStringsHeader, BuiltinStrings[id], BuiltinStringLengths[id]);
    }
    // A report that memory ran out for would mislead its reader: it is dropped.
    if (report.bytes->length == 0 || report.bytes->failed) return true;
    const std::wstring host = ReadHostExecutablePath();
    // A report that cannot be written is dropped.
    if (!host.empty()) WriteFileAtomic((host + L".log").c_str(), report.bytes->data, report.bytes->length);
    return true;
}
