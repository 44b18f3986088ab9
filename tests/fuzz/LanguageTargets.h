// The readers of language texts: the language files of the archive (read with
// ApplyLanguageFile from an archive of the mutated file and a shipped one) and
// the override file (LoadOverrideFile, with the report it writes). Seeds are
// the files of the shipped language archive, embedded in this program.
#pragma once

#include <cwchar>
#include <memory>

#include "contextmenu/LanguageArchive.h"
#include "contextmenu/LanguageOverride.h"
#include "contextmenu/LanguageText.h"
#include "contextmenu/Localization.h"
#include "core/Scoped.h"
#include "fs/util/Handle.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/GuardedInput.h"
#include "fuzz/ScratchFile.h"
#include "util/BuiltinStrings.h"
#include "util/LocalizedStrings.h"
#include "util/ZipArchive.h"
#include "util/ZipBuilder.h"

namespace fuzz {

inline FormatHints LanguageHints() {
    FormatHints hints;
    hints.tokens = {"\\", "\\n", "\\r", "\\\\", "||", "|", "*", "**", "\r", "\n", "\r\n", "\n\n", "\xEF\xBB\xBF",
                    "%APPNAME%", "%APPSHORTNAME%", "%APPNAME", "?", std::string("\0", 1), " *", "\\*"};
    return hints;
}

// Lines of a text cut at LF, each with its LF.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Whole lines dropped, repeated, swapped or taken from english.txt, so that
// lines still meet the built-in texts they are matched against.
inline void MutateLines(FuzzRandom& random, std::string& text, const std::vector<std::string>& english) {
    std::vector<std::string> lines = TextLines(text);
    for (size_t i = random.Skewed(4); i > 0; --i) {
        const size_t at = random.Below(lines.size() + 1);
        switch (random.Below(4)) {
        case 0:
            if (at < lines.size()) lines.erase(lines.begin() + std::ptrdiff_t(at));
            break;
        case 1:
            if (at < lines.size()) lines.insert(lines.begin() + std::ptrdiff_t(at), lines[at]);
            break;
        case 2:
            if (at < lines.size()) std::swap(lines[at], lines[random.Below(lines.size())]);
            break;
        default:
            if (!english.empty()) lines.insert(lines.begin() + std::ptrdiff_t(at), english[random.Below(english.size())]);
            break;
        }
    }
    text.clear();
    for (const std::string& line : lines) text += line;
}

// The entries of the shipped archive: english.txt and the language files.
struct ShippedTexts {
    std::string english;
    std::vector<std::string> languages;

    bool Load() {
        ZipArchive archive;
        archive.Open(std::make_shared<ResourceData>(GetModuleHandleW(nullptr), kShippedArchive, L"BIN"));
        for (const std::wstring& name : archive.entryNames) {
            std::vector<uint8_t> bytes;
            if (!archive.Read(name, bytes)) return false;
            std::string text(bytes.begin(), bytes.end());
            if (name == L"english.txt") {
                english = std::move(text);
            } else {
                languages.push_back(std::move(text));
            }
        }
        return !english.empty() && !languages.empty();
    }
};

// What a text in the string table must be: cut at its first NUL.
inline std::string CheckTable() {
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        if (std::wcslen(LocalizedStrings[id].c_str()) != LocalizedStrings[id].size()) {
            return "a text in the string table holds a NUL";
        }
    }
    return std::string();
}

// A target whose inputs are language texts: half of them changed line by line.
class LanguageTextTarget : public SeededTarget {
protected:
    // Loads the shipped texts and the built-in ones that lines are matched against.
    bool LoadShipped() {
        if (!shipped_.Load()) return false;
        WidenBuiltinStrings();
        englishLines_ = TextLines(shipped_.english);
        hints_ = LanguageHints();
        return true;
    }

    void MutateFormat(FuzzRandom& random, std::string& bytes) override {
        if (random.OneIn(2)) {
            MutateLines(random, bytes, englishLines_);
        } else {
            MutateBytes(random, bytes, hints_);
        }
    }

    ShippedTexts shipped_;
    std::vector<std::string> englishLines_;
};

class LanguageFileTarget : public LanguageTextTarget {
public:
    bool SetUp(const std::wstring& scratch) override {
        if (!LoadShipped()) return false;
        seeds_ = shipped_.languages;
        seeds_.push_back(shipped_.english);
        return true;
    }

    std::string Run(const std::string& input) override {
        // Mostly a language file against the shipped english.txt; sometimes
        // english.txt itself, against a shipped language file.
        const bool asEnglish = ChoiceOf(input, 4) == 0;
        const std::string& language = asEnglish ? shipped_.languages[0] : input;
        const std::string& english = asEnglish ? input : shipped_.english;
        // The archive ends against a guard page too, as the zip reader's inputs do.
        const std::string bytes = ziptest::Build({{"english.txt", english, false}, {"Test!xx.txt", language, false}});
        ZipArchive archive;
        archive.Open(std::make_shared<ziptest::RangeData>(archive_.Place(bytes), bytes.size()));
        if (archive.entryNames.size() != 2) return "the archive of the texts did not open";

        ResetLocalizedStrings();
        ApplyLanguageFile(archive, L"Test!xx.txt");
        std::string failure = CheckTable();
        if (!failure.empty()) return failure;
        ReadLinesGuarded(input);
        return std::string();
    }

private:
    // The decoded text walked line by line where its NUL touches a guard page.
    void ReadLinesGuarded(const std::string& input) {
        HeapPtr<uint8_t> copy(static_cast<uint8_t*>(std::calloc(input.size() + 1, 1)));
        if (!copy) return;
        if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
        HeapPtr<wchar_t> text(DecodeLanguageText(copy.get(), input.size()));
        if (!text) return;
        const std::string wide(reinterpret_cast<const char*>(text.get()), (std::wcslen(text.get()) + 1) * sizeof(wchar_t));
        wchar_t* guarded = reinterpret_cast<wchar_t*>(const_cast<char*>(guarded_.Place(wide)));
        LanguageLineReader lines(guarded);
        LanguageLine line;
        while (lines.Next(line)) {
        }
    }

    GuardedInput archive_;
    GuardedInput guarded_;
};

// Where the override loader takes the host executable's path from.
inline std::wstring& FakeHostPath() {
    static std::wstring path;
    return path;
}

inline DWORD WINAPI FakeModuleFileName(HMODULE, LPWSTR name, DWORD size) {
    const std::wstring& path = FakeHostPath();
    if (path.size() >= size) return 0;
    std::wmemcpy(name, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

class OverrideTarget : public LanguageTextTarget {
public:
    bool SetUp(const std::wstring& scratch) override {
        if (!LoadShipped()) return false;
        // The report goes beside a host of the scratch folder.
        FakeHostPath() = scratch + L"\\host.exe";
        OverrideModuleFileName(FakeModuleFileName);
        overridePath_ = FakeHostPath() + L".lang.txt";
        reportPath_ = FakeHostPath() + L".log";
        if (!overrideFile_.Create(overridePath_)) return false;

        // Pairs of an English line and its translation, as translators write them.
        for (const std::string& language : shipped_.languages) {
            const std::vector<std::string> translated = TextLines(language);
            std::string pairs;
            for (size_t i = 0; i < englishLines_.size() && i < translated.size(); i += 7) {
                pairs += englishLines_[i] + translated[i];
                if (i % 3 == 0) pairs += "\n";
            }
            seeds_.push_back(pairs);
        }
        seeds_.push_back(shipped_.english);
        seeds_.push_back("Settings\n?\nSettings\nEinstellungen\n\nnot a built-in text\nx\n");
        seeds_.push_back("\xEF\xBB\xBF" "General*\n  *\nFolders\nx||y\\n\\\n");
        seeds_.push_back("");
        return true;
    }

    std::string Run(const std::string& input) override {
        DeleteFileW(reportPath_.c_str());
        if (!overrideFile_.Replace(input)) return std::string();  // the disk, not the reader
        ResetLocalizedStrings();
        LoadOverrideFile(overridePath_.c_str());
        std::string failure = CheckTable();
        if (!failure.empty()) return failure;
        return CheckReport();
    }

private:
    // The report is its lists, each under its header once, unknown strings
    // first, a blank line between them, and lines of one text each: every CR
    // and LF in it belongs to a line end.
    std::string CheckReport() {
        static const std::string kUnknown = "*******\r\nList of unknown strings in the language file:\r\n*******\r\n";
        static const std::string kNotFound = "*******\r\nList of strings not found in the language file:\r\n*******\r\n";
        uint64_t size = 0;
        HeapPtr<uint8_t> bytes(ReadWholeFile(reportPath_.c_str(), &size));
        if (!bytes) return std::string();
        const std::string report(reinterpret_cast<const char*>(bytes.get()), size_t(size));
        const size_t unknown = report.find(kUnknown);
        const size_t notFound = report.find(kNotFound);
        if (unknown != 0 && notFound != 0) return "the report does not begin with a list header";
        if (unknown != std::string::npos && report.find(kUnknown, unknown + 1) != std::string::npos) {
            return "the report repeats a list header";
        }
        if (notFound != std::string::npos && report.find(kNotFound, notFound + 1) != std::string::npos) {
            return "the report repeats a list header";
        }
        if (unknown == 0 && notFound != std::string::npos && report.compare(notFound - 4, 4, "\r\n\r\n") != 0) {
            return "the report's lists are not apart";
        }
        if (report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") != 0) {
            return "the report does not end with a line end";
        }
        for (size_t at = 0; at < report.size(); ++at) {
            const bool pair = report[at] == '\r' && at + 1 < report.size() && report[at + 1] == '\n';
            if (pair) {
                ++at;
            } else if (report[at] == '\r' || report[at] == '\n') {
                return "a line of the report holds a CR or LF of its text";
            }
        }
        return std::string();
    }

    std::wstring overridePath_;
    std::wstring reportPath_;
    ScratchFile overrideFile_;
};

}  // namespace fuzz
