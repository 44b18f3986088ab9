// The shared registration walk and the registered module path.
#include "shellext/Registration.h"

#include <gtest/gtest.h>

#include "shellext/Module.h"
#include "shellext/RegistryTestSupport.h"

namespace {

using regtest::ReadValue;

// The arguments come in the order a table is read in, while the braces follow the members of
// RegistryEntry, so `argument` goes last and `name` before the type.
RegistryEntry Row(const std::wstring& subKey, const std::wstring& argument,
                  const std::wstring& name, const std::wstring& data) {
    return {HKEY_LOCAL_MACHINE, subKey, name, REG_SZ, argument, data};
}

TEST(RegistrationWalk, WritesEveryEntryWithItsNul) {
    regtest::ScratchKey root(L"walk");
    const RegistryEntry table[] = {
        // Without an argument the key is used literally, percent sign and all.
        Row(root / L"plain 100%s", L"", L"", L"Apartment"),
        Row(root / L"CLSID\\%s", L"{id}", L"Empty", L""),
        Row(root / L"CLSID\\%s", L"{id}", L"", L"default"),
        RegistryEntry{},
    };
    ASSERT_TRUE(WriteRegistryEntries(table));

    regtest::Value apartment = ReadValue(root / L"plain 100%s", L"");
    ASSERT_TRUE(apartment.exists);
    EXPECT_EQ(apartment.type, DWORD(REG_SZ));
    // Nine characters and the closing NUL make ten units of two bytes each, so 20 bytes.
    EXPECT_EQ(apartment.data.size(), 20u);
    EXPECT_EQ(apartment.Text(), L"Apartment");
    regtest::Value empty = ReadValue(root / L"CLSID\\{id}", L"Empty");
    ASSERT_TRUE(empty.exists);
    // An empty string is still written with its NUL, which tells it from a value with no data at
    // all.
    EXPECT_EQ(empty.data.size(), 2u);
    EXPECT_EQ(ReadValue(root / L"CLSID\\{id}", L"").Text(), L"default");
    // The names come sorted, and both CLSID rows went into the one key {id}, so just two sub-keys
    // are left to see.
    EXPECT_EQ(regtest::SubKeyNames(root.path()),
              std::vector<std::wstring>({L"CLSID", L"plain 100%s"}));
}

TEST(RegistrationWalk, EmptyTableSucceeds) {
    const RegistryEntry table[] = {RegistryEntry{}};
    // The closing entry has the type of an ordinary text row, so the type cannot be what marks the
    // end of a table.
    EXPECT_EQ(table[0].valueType, DWORD(REG_SZ));
    EXPECT_TRUE(WriteRegistryEntries(table));
}

TEST(RegistrationWalk, StopsAtTheFirstKeyThatCannotBeCreated) {
    regtest::ScratchKey root(L"fail");
    // The root is made first as a lasting key, so that only the branch below it is volatile and
    // the row for `first` can succeed.
    ASSERT_TRUE(regtest::CreateKey(root.path()));
    // Below a volatile key no lasting key can be made.
    ASSERT_TRUE(regtest::CreateKey(root / L"volatile", REG_OPTION_VOLATILE));
    const RegistryEntry table[] = {
        Row(root / L"first", L"", L"", L"1"),
        Row(root / L"volatile\\child", L"", L"", L"2"),
        Row(root / L"third", L"", L"", L"3"),
        RegistryEntry{},
    };
    EXPECT_FALSE(WriteRegistryEntries(table));
    // Nothing is rolled back: the row before the failing one stays written, and the row after it
    // is not tried.
    EXPECT_EQ(ReadValue(root / L"first", L"").Text(), L"1");
    EXPECT_FALSE(regtest::KeyExists(root / L"volatile\\child"));
    EXPECT_FALSE(regtest::KeyExists(root / L"third"));
}

// The suffix counts only in lower case, at the very end and with something before it: "a_new.dll"
// becomes "a.dll", but "_new.dll" alone stays as it is.
TEST(RegistrationPath, NewDllSuffixIsRegisteredAsDll) {
    struct Case {
        const wchar_t* path;
        const wchar_t* registered;
    } cases[] = {
        {L"C:\\x\\ext_new.dll", L"C:\\x\\ext.dll"},
        {L"C:\\x\\ext_NEW.DLL", L"C:\\x\\ext_NEW.DLL"},
        {L"C:\\x\\ext_new.dll.bak", L"C:\\x\\ext_new.dll.bak"},
        {L"C:\\x\\ext.dll", L"C:\\x\\ext.dll"},
        {L"_new.dll", L"_new.dll"},
        {L"a_new.dll", L"a.dll"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegistrationPathFor(c.path), c.registered);
    }
}

TEST(RegistrationPath, IsTheModulesOwnFile) {
    // Linked into a program, the module is the program itself.
    EXPECT_EQ(GetRegistrationModulePath(), ReadModuleFileName(nullptr));
    // A failed read gives an empty name, and two empty names would pass the comparison above.
    EXPECT_FALSE(GetRegistrationModulePath().empty());
}

}  // namespace
