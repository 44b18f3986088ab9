// Corvalis' registration table and its installation through the built library.
#include "shellext/Registration.h"

#include <gtest/gtest.h>

#include "shellext/DllTestSupport.h"
#include "shellext/LogTestSupport.h"
#include "shellext/Module.h"

namespace {

using dlltest::ExpectedKey;

// Checks what Corvalis registers, first as a table in memory and then as registry keys made and
// removed through the built library. The constants here are the expected values for both views:
// two COM classes, three context menu entries naming the menu class and one icon handler naming
// the icon class. CorvalisKeys describes the registry after an install, and the later tests
// uninstall again with keys added by others in place. Since they work on the real registry, they
// delete what an uninstall leaves.
const std::wstring kHandler = L"Marovek Orvandel Service 2.7.2";
const std::wstring kMenuId = L"{3D71C205-B71E-0002-0702-B04F19D6E853}";
// Differs from the menu id only in the last digit of the first group, 6 instead of 5.
const std::wstring kIconId = L"{3D71C206-B71E-0002-0702-B04F19D6E853}";
const std::wstring kMenuClassKey = L"Software\\Classes\\CLSID\\" + kMenuId;
const std::wstring kIconClassKey = L"Software\\Classes\\CLSID\\" + kIconId;
// The shell looks under * for handlers of all files, under lnkfile for shortcuts and under
// Directory for folders, so the menu needs an entry in each.
const std::wstring kAllFilesHandlers = L"Software\\Classes\\*\\shellex\\ContextMenuHandlers";
const std::wstring kShortcutHandlers = L"Software\\Classes\\lnkfile\\shellex\\ContextMenuHandlers";
const std::wstring kFolderHandlers = L"Software\\Classes\\Directory\\shellex\\ContextMenuHandlers";
// Holds the class id as its own default value, while a menu handler gets a named subkey below
// ContextMenuHandlers.
const std::wstring kIconHandler = L"Software\\Classes\\Marovek Orvandel\\shellex\\IconHandler";

// Each entry gives a key, its values and its subkeys; an empty value name is the key's default
// value. The module path is a parameter because both InprocServer32 keys must point to the library
// that was registered.
std::vector<ExpectedKey> CorvalisKeys(const std::wstring& modulePath) {
    return {
        {kMenuClassKey, {{L"", kHandler}}, {L"InprocServer32"}},
        {kMenuClassKey + L"\\InprocServer32", {{L"", modulePath}, {L"ThreadingModel", L"Apartment"}}, {}},
        {kAllFilesHandlers + L"\\" + kHandler, {{L"", kMenuId}}, {}},
        {kShortcutHandlers + L"\\" + kHandler, {{L"", kMenuId}}, {}},
        {kFolderHandlers + L"\\" + kHandler, {{L"", kMenuId}}, {}},
        {kIconClassKey, {{L"", kHandler}}, {L"InprocServer32"}},
        {kIconClassKey + L"\\InprocServer32", {{L"", modulePath}, {L"ThreadingModel", L"Apartment"}}, {}},
        {kIconHandler, {{L"", kIconId}}, {}},
    };
}

HRESULT InstallBuiltLibrary(BOOL install) { return dlltest::InstallBuiltLibrary(L"Corvalis.dll", install); }

TEST(CorvalisRegistration, TableRows) {
    std::wstring module = GetRegistrationModulePath();
    // The columns are key, class id for the %s, value name and data. Rows without %s leave the id
    // empty.
    const dlltest::ExpectedRow expected[] = {
        {L"Software\\Classes\\CLSID\\%s", kMenuId, L"", kHandler},
        {L"Software\\Classes\\CLSID\\%s\\InprocServer32", kMenuId, L"", module},
        {L"Software\\Classes\\CLSID\\%s\\InprocServer32", kMenuId, L"ThreadingModel", L"Apartment"},
        {kAllFilesHandlers + L"\\" + kHandler, L"", L"", kMenuId},
        {kShortcutHandlers + L"\\" + kHandler, L"", L"", kMenuId},
        {kFolderHandlers + L"\\" + kHandler, L"", L"", kMenuId},
        {L"Software\\Classes\\CLSID\\%s", kIconId, L"", kHandler},
        {L"Software\\Classes\\CLSID\\%s\\InprocServer32", kIconId, L"", module},
        {L"Software\\Classes\\CLSID\\%s\\InprocServer32", kIconId, L"ThreadingModel", L"Apartment"},
        {kIconHandler, L"", L"", kIconId},
    };
    const RegistryEntry* table = GetRegistrationTable();
    dlltest::ExpectRows(table, expected, 10);
    // The row after the ten real ones has no root key, which marks the end of the table.
    EXPECT_EQ(table[10].rootKey, nullptr);
    EXPECT_TRUE(table[10].subKey.empty() && table[10].valueData.empty());
    // Comparing addresses shows that a second request returns the same table.
    EXPECT_EQ(GetRegistrationTable(), table) << "built once";
}

// The message belongs to the request, not to the building of the table: the table exists after the
// first call, yet both later calls are logged. The call before StartLogger leaves no file and no
// line behind.
TEST(CorvalisRegistration, EveryTableRequestIsLogged) {
    logtest::LogEnvironment log(LogFileName);
    GetRegistrationTable();
    EXPECT_FALSE(logtest::FileExists(log.log())) << "no logger yet";
    logtest::StartLogger();
    GetRegistrationTable();
    GetRegistrationTable();
    EXPECT_EQ(logtest::ReadMessages(log.log()),
              std::vector<std::wstring>({L"=== start ===", L"RegisterServer", L"RegisterServer"}));
}

// Takes CorvalisKeys itself, not its result, as the expected keys depend on the module path.
TERVANE_DLL_INSTALL_TESTS(CorvalisRegistration, L"Corvalis", CorvalisKeys, kAllFilesHandlers,
                          kShortcutHandlers, kFolderHandlers,
                          L"Software\\Classes\\Marovek Orvandel\\shellex")

TEST(CorvalisRegistration, UninstallLeavesForeignKeys) {
    ASSERT_EQ(InstallBuiltLibrary(TRUE), S_OK);
    const std::wstring foreignHandler = kAllFilesHandlers + L"\\Foreign Handler";
    // One foreign key sits inside a class key of Corvalis, the other beside its menu entry, so
    // both places are tried.
    ASSERT_TRUE(regtest::CreateKey(kIconClassKey + L"\\Foreign"));
    ASSERT_TRUE(regtest::CreateKey(foreignHandler));
    EXPECT_EQ(InstallBuiltLibrary(FALSE), S_OK);

    // The exact list also shows that InprocServer32 is gone although its parent had to stay.
    EXPECT_EQ(regtest::SubKeyNames(kIconClassKey), std::vector<std::wstring>({L"Foreign"}));
    EXPECT_TRUE(regtest::KeyExists(foreignHandler));
    // The menu class has no foreign subkey, so its whole key goes.
    EXPECT_FALSE(regtest::KeyExists(kMenuClassKey));
    EXPECT_FALSE(regtest::KeyExists(kIconHandler));
    regtest::DeleteTree(kIconClassKey);
    regtest::DeleteTree(foreignHandler);
}

// A Settings key that holds only values is removed together with the menu class. Once it has a
// subkey, Settings stays, and with it the class key above it.
TEST(CorvalisRegistration, SettingsKeyGoesWithTheMenuClassUnlessItHasSubKeys) {
    const std::wstring settings = kMenuClassKey + L"\\Settings";
    ASSERT_EQ(InstallBuiltLibrary(TRUE), S_OK);
    ASSERT_TRUE(regtest::SetText(settings, L"Left", L"by something else"));
    EXPECT_EQ(InstallBuiltLibrary(FALSE), S_OK);
    EXPECT_FALSE(regtest::KeyExists(kMenuClassKey));

    // The first half removed the class key, so the second starts from a new install.
    ASSERT_EQ(InstallBuiltLibrary(TRUE), S_OK);
    ASSERT_TRUE(regtest::CreateKey(settings + L"\\Deeper"));
    EXPECT_EQ(InstallBuiltLibrary(FALSE), S_OK);
    EXPECT_EQ(regtest::SubKeyNames(kMenuClassKey), std::vector<std::wstring>({L"Settings"}));
    EXPECT_TRUE(regtest::KeyExists(settings + L"\\Deeper"));
    regtest::DeleteTree(kMenuClassKey);
}

}  // namespace
