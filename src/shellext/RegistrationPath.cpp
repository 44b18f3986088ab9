/*
 * Turns the module's own file name into the path to register: C:\a\ext_new.dll is registered as
 * C:\a\ext.dll.
 */
#include "shellext/Registration.h"

#include "shellext/Module.h"

namespace {
constexpr wchar_t kNewSuffix[] = L"_new.dll";
constexpr size_t kNewSuffixLength = sizeof(kNewSuffix) / sizeof(wchar_t) - 1;
}  // namespace

std::wstring RegistrationPathFor(const std::wstring& modulePath) {
    // Case-sensitive: ext_NEW.DLL registers under its own name.
    if (modulePath.size() > kNewSuffixLength &&
        modulePath.compare(modulePath.size() - kNewSuffixLength, kNewSuffixLength, kNewSuffix) ==
            0) {
        return modulePath.substr(0, modulePath.size() - kNewSuffixLength) + L".dll";
    }
    // Also reached by the empty text of a failed read and by a bare "_new.dll", which has no base
    // name to keep.
    return modulePath;
}

std::wstring GetRegistrationModulePath() {
    return RegistrationPathFor(ReadModuleFileName(ModuleInstance));
}
