// Emberlyn's registration table and its installation through the built library.
#include "shellext/Registration.h"

#include <gtest/gtest.h>

#include "shellext/DllTestSupport.h"

namespace {

using dlltest::ExpectedKey;

const std::wstring kIdentifiers =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers";

// The position in kOverlays matters. TableRows compares entry n with the n-th group of table rows,
// and the uninstall test uses entry 1 for the class that gets a foreign sub-key. The space at the
// start of each name belongs to the registry key name.
struct Overlay {
    std::wstring classId, name;
};
const Overlay kOverlays[] = {
    {L"{3D71C202-B71E-0002-0702-B04F19D6E853}", L" !Marovek Orvandel 2.7.2RW"},
    {L"{3D71C203-B71E-0002-0702-B04F19D6E853}", L" !Marovek Orvandel 2.7.2RO"},
    {L"{3D71C204-B71E-0002-0702-B04F19D6E853}", L" !Marovek Orvandel 2.7.2Done"},
};

std::wstring ClassKey(const Overlay& overlay) { return L"Software\\Classes\\CLSID\\" + overlay.classId; }

// Builds three keys for each overlay: the class, its InprocServer32 and the entry under
// kIdentifiers. The first two lead from class id to name and module, the third from name back to
// class id.
std::vector<ExpectedKey> EmberlynKeys(const std::wstring& modulePath) {
    std::vector<ExpectedKey> keys;
    for (const Overlay& overlay : kOverlays) {
        // ExpectKeys compares sub-key names exactly, so InprocServer32 has to be listed here
        // although it also gets an entry of its own.
        keys.push_back({ClassKey(overlay), {{L"", overlay.name}}, {L"InprocServer32"}});
        keys.push_back({ClassKey(overlay) + L"\\InprocServer32",
                        {{L"", modulePath}, {L"ThreadingModel", L"Apartment"}},
                        {}});
        keys.push_back({kIdentifiers + L"\\" + overlay.name, {{L"", overlay.classId}}, {}});
    }
    return keys;
}

HRESULT InstallBuiltLibrary(BOOL install) { return dlltest::InstallBuiltLibrary(L"Emberlyn.dll", install); }

TEST(EmberlynRegistration, TableRows) {
    std::wstring module = GetRegistrationModulePath();
    const RegistryEntry* table = GetRegistrationTable();
    for (size_t group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        const Overlay& overlay = kOverlays[group];
        // Each overlay takes four consecutive rows, so group 2 covers rows 8 to 11 and the end row
        // is number 12.
        const RegistryEntry* rows = table + 4 * group;
        const dlltest::ExpectedRow expected[] = {
            {L"Software\\Classes\\CLSID\\%s", overlay.classId, L"", overlay.name},
            {L"Software\\Classes\\CLSID\\%s\\InprocServer32", overlay.classId, L"", module},
            {L"Software\\Classes\\CLSID\\%s\\InprocServer32", overlay.classId, L"ThreadingModel",
             L"Apartment"},
            {kIdentifiers + L"\\" + overlay.name, L"", L"", overlay.classId},
        };
        dlltest::ExpectRows(rows, expected, 4);
    }
    EXPECT_EQ(table[12].rootKey, nullptr);
    EXPECT_EQ(GetRegistrationTable(), table) << "built once";
}

TERVANE_DLL_INSTALL_TESTS(EmberlynRegistration, L"Emberlyn", EmberlynKeys, kIdentifiers)

TEST(EmberlynRegistration, UninstallLeavesForeignKeys) {
    ASSERT_EQ(InstallBuiltLibrary(TRUE), S_OK);
    const std::wstring readOnlyClass = ClassKey(kOverlays[1]);
    const std::wstring foreignOverlay = kIdentifiers + L"\\ Foreign";
    ASSERT_TRUE(regtest::CreateKey(readOnlyClass + L"\\Foreign"));
    ASSERT_TRUE(regtest::CreateKey(foreignOverlay));
    EXPECT_EQ(InstallBuiltLibrary(FALSE), S_OK);

    // The class key survives only because of its foreign sub-key; InprocServer32, which the
    // installation made, is gone.
    EXPECT_EQ(regtest::SubKeyNames(readOnlyClass), std::vector<std::wstring>({L"Foreign"}));
    EXPECT_FALSE(regtest::KeyExists(kIdentifiers + L"\\" + kOverlays[1].name));
    EXPECT_TRUE(regtest::KeyExists(foreignOverlay));
    EXPECT_FALSE(regtest::KeyExists(ClassKey(kOverlays[0])));
    EXPECT_FALSE(regtest::KeyExists(ClassKey(kOverlays[2])));
    // Both left-over trees must go, because CheckInstallRoundTrip starts by expecting none of the
    // library's keys.
    regtest::DeleteTree(readOnlyClass);
    regtest::DeleteTree(foreignOverlay);
}

}  // namespace
