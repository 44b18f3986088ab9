/*
 * Loads a library from the program's own folder and makes COM objects from it without the
 * registry, by calling its exported DllGetClassObject directly. A failed load is kept as a null
 * module and reported only when an object is asked for.
 */
#include "bench/ShellLibrary.h"

#include <cstdio>

#include "shellext/ClassIds.h"

namespace bench {

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace

std::wstring ProgramFolder() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L'\\'));
}

ShellLibrary::ShellLibrary(const wchar_t* fileName)
    : fileName_(fileName), module_(LoadLibraryW((ProgramFolder() + L"\\" + fileName).c_str())) {}

// Objects made through this instance run code in the module, so they must be released before it is
// destroyed.
ShellLibrary::~ShellLibrary() {
    if (module_) FreeLibrary(module_);
}

// On return either the object is set or why holds the reason. The object is nulled first, so that
// the early returns leave null behind.
void ShellLibrary::CreateObject(uint8_t classIndex, REFIID riid, void** object, std::string* why) const {
    *object = nullptr;
    if (!module_) {
        *why = "cannot load the library";
        return;
    }
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    if (!getClassObject) {
        *why = "the library has no DllGetClassObject yet";
        return;
    }
    ComPtr<IClassFactory> factory;
    const CLSID clsid = ClassIdGuid(classIndex);
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) {
        *why = "class not in this build (" + Hex(hr) + ")";
        return;
    }
    hr = factory->CreateInstance(nullptr, riid, object);
    if (FAILED(hr)) *why = "CreateInstance failed (" + Hex(hr) + ")";
}

}  // namespace bench
