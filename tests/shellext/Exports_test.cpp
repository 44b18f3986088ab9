// The exports of both built libraries, by their undecorated names.
#include <gtest/gtest.h>

#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"

namespace {

using NoArgumentFn = HRESULT(STDAPICALLTYPE*)();
using GetExtVersionFn = HRESULT(STDAPICALLTYPE*)(UINT32*);

TEST(Exports, BothLibrariesAnswerByName) {
    for (const wchar_t* name : {L"Corvalis.dll", L"Emberlyn.dll"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        dlltest::ScopedLibrary library(dlltest::BinFolder() + L"\\" + name);
        ASSERT_NE(library.get(), nullptr);
        EXPECT_NE(library.Export<dlltest::DllInstallFn>("DllInstall"), nullptr);
        // Export gives null for a name the library lacks, so the pointers are asserted before
        // anything is called through them.
        auto version = library.Export<GetExtVersionFn>("GetExtVersion");
        auto registerServer = library.Export<NoArgumentFn>("DllRegisterServer");
        auto unregisterServer = library.Export<NoArgumentFn>("DllUnregisterServer");
        ASSERT_NE(version, nullptr);
        ASSERT_NE(registerServer, nullptr);
        ASSERT_NE(unregisterServer, nullptr);

        // Starts at 0, so that the 2 must have come from the call.
        UINT32 major = 0;
        EXPECT_EQ(version(&major), S_OK);
        EXPECT_EQ(major, 2u);

        // Registration goes through DllInstall only.
        std::vector<std::wstring> classKeys;
        // Goes through each class id for both libraries. The keys must be absent beforehand; one
        // left by an installation would make the check after the calls fail for the wrong reason.
        for (uint8_t index = 0; index < kClassIdCount; ++index) {
            classKeys.push_back(L"Software\\Classes\\CLSID\\" + FormatClassId(index));
            ASSERT_FALSE(regtest::KeyExists(classKeys.back()));
        }
        // Both functions report success and yet leave the class keys absent, so a caller cannot
        // take S_OK here as proof of registration.
        EXPECT_EQ(registerServer(), S_OK);
        EXPECT_EQ(unregisterServer(), S_OK);
        for (const std::wstring& key : classKeys) EXPECT_FALSE(regtest::KeyExists(key));
    }
}

}  // namespace
