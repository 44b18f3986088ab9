// Installing both libraries as a user would (regsvr32 /i /n, which calls
// DllInstall), checking what they wrote where Explorer looks for it, and
// removing them again (regsvr32 /u /i /n).
#pragma once

#include <string>

#include "e2e/HostRun.h"
#include "e2e/ShellRegistry.h"

namespace installation {

// regsvr32 of this program's bitness; its exit code, or a negative value when
// it could not be run.
inline long RunRegsvr32(const std::wstring& arguments) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // /s keeps regsvr32 from opening a message box, which would hold up an unattended run until
    // someone closed it; the outcome is left to the exit code. The program's path is quoted
    // because the system folder may contain spaces.
    std::wstring commandLine = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" /s " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
    // -2 stands for a wait that did not succeed within 60 seconds, -1 above for a process that did
    // not start. An exit code with its top bit set also turns negative in the cast below:
    // 0xC0000005 is reported as -1073741819.
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) return -2;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return long(code);
}

const wchar_t* const kLibraries[] = {L"Corvalis.dll", L"Emberlyn.dll"};

// Each library is one check, and a failure of the first does not stop the second. The negative
// results of RunRegsvr32 appear in the line as exit codes and fail the comparison in the same way.
inline void Install(HostRun& run) {
    for (const wchar_t* library : kLibraries) {
        const long code = RunRegsvr32(L"/i /n \"" + run.Library(library) + L"\"");
        run.report.Compare(std::wstring(L"regsvr32 /i /n ") + library,
                           L"exit code " + std::to_wstring(code), L"exit code 0");
    }
}

// Judges the removal by the exit code alone; CheckRemoved looks at what is left in the registry.
inline void Uninstall(HostRun& run) {
    for (const wchar_t* library : kLibraries) {
        const long code = RunRegsvr32(L"/u /i /n \"" + run.Library(library) + L"\"");
        run.report.Compare(std::wstring(L"regsvr32 /u /i /n ") + library,
                           L"exit code " + std::to_wstring(code), L"exit code 0");
    }
}

// The class id, the class key's name, the library that serves it (by its file
// name when it is the one in the host's folder) and its threading model.
inline std::wstring ShownClass(const HostRun& run, const shellreg::Extension& extension) {
    if (extension.classId.empty()) return L"not registered";
    std::wstring server = extension.server.empty() ? L"no InprocServer32" : extension.server;
    const std::wstring folder = run.binFolder + L"\\";
    // The folder is matched without regard to case and dropped only when a bare file name follows:
    // with the folder C:\bin, c:\BIN\Corvalis.dll is shown as Corvalis.dll, while
    // C:\bin\old\Corvalis.dll keeps its full path and so differs from the expected one.
    if (_wcsnicmp(server.c_str(), folder.c_str(), folder.size()) == 0 &&
        server.find(L'\\', folder.size()) == std::wstring::npos) {
        server = server.substr(folder.size());
    }
    return extension.classId + L" \"" + extension.title + L"\", " + server + L", " +
           (extension.threading.empty() ? L"no ThreadingModel" : extension.threading);
}

// The class key of a handler: its name, the library that serves it, apartment threading.
inline void CheckClass(HostRun& run, const std::wstring& what, const shellreg::Extension& found,
                       const std::wstring& classId, const std::wstring& title,
                       const wchar_t* library) {
    // The expected class goes through ShownClass as well, so both sides are shortened alike and
    // one comparison covers all four values. It is exact: an id, title or file name that differs
    // only in case fails.
    shellreg::Extension expected;
    expected.classId = classId;
    expected.title = title;
    expected.server = run.Library(library);
    expected.threading = L"Apartment";
    run.report.Compare(what, ShownClass(run, found), ShownClass(run, expected));
}

inline shellreg::Extension Named(const std::vector<shellreg::Extension>& list,
                                 const std::wstring& name) {
    // The first entry with exactly this name wins. Without one the result has an empty classId,
    // which ShownClass reads as not registered and CheckRemoved as gone.
    for (const shellreg::Extension& extension : list) {
        if (extension.name == name) return extension;
    }
    return shellreg::Extension();
}

inline void CheckRegistration(HostRun& run) {
    for (const wchar_t* fileClass : {L"*", L"lnkfile", L"Directory"}) {
        const shellreg::Extension handler =
            Named(shellreg::ListedExtensions(fileClass, L"ContextMenuHandlers"),
                  product::kMenuHandlerName);
        CheckClass(run, std::wstring(L"menu handler of ") + fileClass, handler,
                   product::kMenuClassId, product::kMenuHandlerName, L"Corvalis.dll");
    }
    std::wstring fileClass;
    const shellreg::Extension icon =
        shellreg::IconHandlerFor(product::kPlaceholderExtension, &fileClass);
    // The icon handler's class key is expected to carry the same title as the menu handler's, so
    // the class id is what tells the two apart.
    CheckClass(run,
               L"icon handler of " + product::kPlaceholderExtension + L" (\"" + fileClass + L"\")",
               icon, product::kIconClassId, product::kMenuHandlerName, L"Corvalis.dll");
    const std::vector<shellreg::Extension> overlays = shellreg::OverlayIdentifiers();
    for (const product::OverlayFacts& facts : product::kOverlays) {
        // One string serves twice: as the name the overlay is listed under and as the title of its
        // class key.
        const std::wstring name = product::kOverlayPrefix + facts.suffix;
        CheckClass(run, std::wstring(L"overlay ") + facts.suffix, Named(overlays, name),
                   *facts.classId, name, L"Emberlyn.dll");
    }
}

// After the removal none of the keys Explorer looked at is left.
inline void CheckRemoved(HostRun& run) {
    std::wstring left;
    auto note = [&left](const std::wstring& what) { left += (left.empty() ? L"" : L", ") + what; };
    for (const wchar_t* fileClass : {L"*", L"lnkfile", L"Directory"}) {
        if (!Named(shellreg::ListedExtensions(fileClass, L"ContextMenuHandlers"),
                   product::kMenuHandlerName)
                 .classId.empty()) {
            note(std::wstring(L"menu handler of ") + fileClass);
        }
    }
    if (shellreg::KeyExists(std::wstring(shellreg::kClasses) + product::kPlaceholderClass +
                            L"\\shellex\\IconHandler")) {
        note(L"icon handler");
    }
    for (const product::OverlayFacts& facts : product::kOverlays) {
        if (!Named(shellreg::OverlayIdentifiers(), product::kOverlayPrefix + facts.suffix)
                 .classId.empty()) {
            note(std::wstring(L"overlay ") + facts.suffix);
        }
    }
    // The class keys are looked up on their own, since one could stay behind after the handler
    // entries that name it are gone.
    for (const std::wstring* classId :
         {&product::kMenuClassId, &product::kIconClassId, &product::kRWClassId,
          &product::kROClassId, &product::kDoneClassId}) {
        if (shellreg::KeyExists(std::wstring(shellreg::kClasses) + L"CLSID\\" + *classId)) {
            note(L"class " + *classId);
        }
    }
    // All leftovers together make one check, whose line names each of them.
    run.report.Compare(L"entries left after the removal", left.empty() ? L"none" : left, L"none");
}

}  // namespace installation
