// A built library of bin/ loaded as the shell loads it, its objects made
// through its DllGetClassObject: the benchmark calls what Explorer calls.
#pragma once

#include <cstdint>
#include <string>

#include "core/ComPtr.h"
#include "core/StdAfx.h"

namespace bench {

class ShellLibrary {
public:
    explicit ShellLibrary(const wchar_t* fileName);
    ~ShellLibrary();
    ShellLibrary(const ShellLibrary&) = delete;
    ShellLibrary& operator=(const ShellLibrary&) = delete;

    // A new object of the class with identifier index `classIndex`, asked for
    // `Interface`; null, with `why` telling the reason, when this build does
    // not have it.
    template <class Interface>
    ComPtr<Interface> Create(uint8_t classIndex, REFIID riid, std::string* why) const {
        ComPtr<Interface> object;
        CreateObject(classIndex, riid, object.put_void(), why);
        return object;
    }

private:
    void CreateObject(uint8_t classIndex, REFIID riid, void** object, std::string* why) const;

    std::wstring fileName_;
    HMODULE module_;
};

// The folder of this program (bin/, where the libraries are built).
std::wstring ProgramFolder();

}  // namespace bench
