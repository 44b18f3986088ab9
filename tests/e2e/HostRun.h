// What every part of the host's run shares: the report, the sample folder,
// where the libraries and the pictures are, the user's UI language and the
// texts the menu must show in it.
#pragma once

#include <string>

#include "e2e/HostReport.h"
#include "e2e/MenuTexts.h"
#include "e2e/ProductFacts.h"
#include "e2e/SampleFolder.h"

struct HostRun {
    HostReport& report;
    sample::SampleFolder& sample;
    std::wstring binFolder;           // Corvalis.dll and Emberlyn.dll
    std::wstring outFolder;           // report.txt and the pictures
    std::wstring uiLanguage;          // e.g. "de-DE"
    const product::MenuTexts& texts;  // what the menu must show in that language

    std::wstring Library(const wchar_t* name) const { return binFolder + L"\\" + name; }

    // A path as the report shows it: below the sample folder, relative to it.
    std::wstring Shown(const std::wstring& path) const {
        const std::wstring& base = sample.base();
        if (path.compare(0, base.size() + 1, base + L"\\") == 0)
            return path.substr(base.size() + 1);
        return path;
    }
};

inline std::wstring ShownResult(HRESULT hr) {
    switch (hr) {
    case S_OK: return L"S_OK";
    case S_FALSE: return L"S_FALSE";
    case E_NOTIMPL: return L"E_NOTIMPL";
    case E_INVALIDARG: return L"E_INVALIDARG";
    case E_NOINTERFACE: return L"E_NOINTERFACE";
    case REGDB_E_CLASSNOTREG: return L"REGDB_E_CLASSNOTREG";
    case CLASS_E_CLASSNOTAVAILABLE: return L"CLASS_E_CLASSNOTAVAILABLE";
    default: return Hex(uint32_t(hr));
    }
}

// Why COM could not create a registered class, naming the missing export
// when that is the reason.
inline std::wstring CreationFailure(const std::wstring& what, HRESULT hr,
                                    const std::wstring& server) {
    std::wstring text = L"CoCreateInstance of " + what + L" answers " + ShownResult(hr);
    const std::wstring library = server.substr(server.find_last_of(L'\\') + 1);
    if (hr == CLASS_E_CLASSNOTAVAILABLE) return text + L": " + library + L" does not hand it out";
    HMODULE module = LoadLibraryW(server.c_str());
    if (!module) return text + L"; " + server + L" does not load";
    const bool exported = GetProcAddress(module, "DllGetClassObject") != nullptr;
    FreeLibrary(module);
    if (exported) return text;
    return text + L": " + library + L" exports no DllGetClassObject";
}
