// The host: installs both libraries, plays Explorer and the agent around a
// sample synchronised folder, and reports what a user would see. It knows the
// libraries only through the registry and COM. The exit code is 0 when every
// line matches what the sample implies, 1 otherwise.
//
//   tool_explorerhost.exe [--out <folder>] [--expect-ui-language <tag>]
//
// The report goes to the standard output and to report.txt, the pictures to
// icons\ and contact-sheet.png, all in the output folder (default: the
// current folder).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "e2e/HostRun.h"
#include "e2e/IconChecks.h"
#include "e2e/Installation.h"
#include "e2e/MenuChecks.h"
#include "e2e/OverlayChecks.h"
#include "e2e/SampleFolder.h"

namespace {

// What the command line asks for. An empty expectedUiLanguage means that main makes no language
// comparison, and valid turns false at the first argument that cannot be used.
struct Options {
    std::wstring outFolder;
    std::wstring expectedUiLanguage;
    bool valid = true;
};

// Each option takes the argument after it as its value, so an option that comes last has none and
// falls into the final branch. With "--out C:\r --expect-ui-language" count is 4: i = 1 takes C:\r
// and moves on to 2, then at i = 3 the test 3 + 1 < 4 fails and valid becomes false.
Options ParseArguments() {
    Options options;
    int count = 0;
    // CommandLineToArgvW returns one block holding the array and its strings, so the values are
    // copied into options before the block goes. If it returns null, the loop is skipped and the
    // defaults apply.
    LocalPtr<wchar_t*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int i = 1; arguments && i < count; ++i) {
        const std::wstring argument = arguments.get()[i];
        if (argument == L"--out" && i + 1 < count) {
            options.outFolder = arguments.get()[++i];
        } else if (argument == L"--expect-ui-language" && i + 1 < count) {
            options.expectedUiLanguage = arguments.get()[++i];
        } else {
            options.valid = false;
        }
    }
    // Reached when --out is absent and also when its value is an empty string.
    if (options.outFolder.empty()) {
        wchar_t current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        options.outFolder = current;
    }
    return options;
}

// The folder comes back without a trailing backslash: C:\t\host.exe gives C:\t.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

// The first of the user's preferred UI languages, as the libraries see it.
std::wstring UiLanguage() {
    // The first call only asks for the length of the list in characters, the second fills a string
    // of that length.
    ULONG count = 0, size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return L"?";
    }
    std::wstring languages(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, &languages[0], &size)) return L"?";
    // The list holds names that each end in a null character, with one more null at the end. Going
    // through c_str() stops at the first null, so "de-DE\0en-US\0\0" gives "de-DE"; returning the
    // string itself would keep the whole list.
    return languages.c_str();
}

class OleSession {
public:
    OleSession() : result_(OleInitialize(nullptr)) {}
    ~OleSession() {
        // S_FALSE, the answer when OLE is already initialised on this thread, counts as success
        // and has to be balanced too. A failed OleInitialize must not be.
        if (SUCCEEDED(result_)) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    HRESULT result_;
};

class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiplusSession() {
        // The token stays 0 unless startup sets it, so shutdown runs only for a session that
        // began.
        if (token_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

void DescribeSample(HostRun& run) {
    run.report.Section(L"Sample synchronised folder " + run.sample.base());
    for (const sample::Root& root : sample::kRoots) {
        run.report.Info(std::wstring(root.name) + L"\\  " + root.description);
    }
    // Create lays the sample out on disk and returns the paths it could not make. An empty list is
    // a pass; otherwise the paths are joined into the text of this one check, and the run goes on.
    const std::vector<std::wstring> failed = run.sample.Create(Utf8(sample::CurrentUserName()));
    std::wstring failures;
    for (const std::wstring& path : failed) failures += L" " + path;
    run.report.Check(failed.empty(),
                     L"laid out " + std::to_wstring(std::size(sample::kItems)) +
                         L" items with their metadata and status streams" +
                         (failures.empty() ? L"" : L"; could not make:" + failures));
}

}  // namespace

int main() {
    // In text mode the C runtime would turn each \n into \r\n on its way out; binary mode passes
    // the bytes on as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    const Options options = ParseArguments();
    if (!options.valid) {
        fputs("usage: tool_explorerhost.exe [--out <folder>] [--expect-ui-language <tag>]\n",
              stderr);
        // Code 2 keeps a wrong command line apart from failed checks, and nothing has been created
        // or installed at this point.
        return 2;
    }
    // The result is ignored because the folder may exist already. Only the last path component is
    // made, so a missing parent shows up at the end, when report.txt cannot be written.
    CreateDirectoryW(options.outFolder.c_str(), nullptr);
    // Locals are destroyed in reverse order, so OLE and GDI+ outlive the report, the sample folder
    // and everything declared below. Keep these two first.
    OleSession ole;
    GdiplusSession gdiplus;
    HostReport report;
    sample::SampleFolder sampleFolder;
    const std::wstring language = UiLanguage();
    HostRun run{report,          sampleFolder,
                ProgramFolder(), options.outFolder,
                language,        product::MenuTextsFor(language)};

    report.Title(std::wstring(L"Tervane shell extensions as Explorer shows them (") +
                 (sizeof(void*) == 8 ? L"x64" : L"x86") + L", UI language " + language + L")");
    if (!options.expectedUiLanguage.empty()) {
        report.Compare(L"UI language", language, options.expectedUiLanguage);
    }
    report.Info(product::FindMenuTexts(language)
                    ? std::wstring(L"expected menu texts: ") + run.texts.language
                    : L"expected menu texts: English (the library has no texts for " + language +
                          L")");
    DescribeSample(run);

    report.Section(L"Installation");
    installation::Install(run);
    // The agent's installer associates placeholder files with their file class.
    shellreg::ScopedTextValue placeholderClass(
        std::wstring(shellreg::kClasses) + product::kPlaceholderExtension,
        product::kPlaceholderClass);
    // The placeholder association made above is in place from here until main returns, so the
    // removal checks below still run with it set.
    installation::CheckRegistration(run);

    report.Section(
        L"Context menus (the agent reads the service pipe \\\\.\\pipe\\tervanesvccmd_KVD)");
    menus::CheckMenus(run);
    report.Section(L"Overlays");
    overlays::CheckOverlays(run);
    report.Section(L"Placeholder icons");
    icons::CheckIcons(run);
    report.Section(L"Removal");
    installation::Uninstall(run);
    installation::CheckRemoved(run);

    const std::wstring reportPath = options.outFolder + L"\\report.txt";
    // The totals are added before the text is written, so report.txt contains them as well.
    report.Section(std::to_wstring(report.checks()) + L" checks, " +
                   std::to_wstring(report.failures()) + L" failed. Report: " + reportPath);
    if (!sample::WriteBytes(reportPath, report.text())) {
        fprintf(stderr, "cannot write %ls\n", reportPath.c_str());
        return 1;
    }
    return report.failures() == 0 ? 0 : 1;
}
