// Loading the built libraries from bin/ and checking the registry entries
// that their DllInstall writes. Both libraries share these checks; each test
// program supplies the keys of its library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <string>
#include <utility>
#include <vector>

#include "core/Scoped.h"
#include "fs/util/TestFiles.h"
#include "shellext/Registration.h"
#include "shellext/RegistryTestSupport.h"

// COM is left out by WIN32_LEAN_AND_MEAN.
#include <objbase.h>

namespace dlltest {

using DllInstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

inline std::wstring BinFolder() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L'\\'));
}

// A library loaded for the scope.
class ScopedLibrary {
public:
    explicit ScopedLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
    ~ScopedLibrary() { if (module_) FreeLibrary(module_); }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

    HMODULE get() const { return module_; }
    template <class Function>
    Function Export(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

// DllInstall of a library in bin/, loaded for the one call.
inline HRESULT InstallBuiltLibrary(const std::wstring& dllName, BOOL install) {
    ScopedLibrary library(BinFolder() + L"\\" + dllName);
    auto dllInstall = library.Export<DllInstallFn>("DllInstall");
    return dllInstall ? dllInstall(install, L"") : E_NOTIMPL;
}

// The built library installed and COM started on this thread for the call of
// `use`; both are undone after it, whatever it asserted, and the library is
// uninstalled also after a failed installation, which may have written a part.
template <class Use>
void WithInstalledLibrary(const std::wstring& dllName, Use use) {
    const HRESULT installed = InstallBuiltLibrary(dllName, TRUE);
    EXPECT_EQ(installed, S_OK);
    if (installed == S_OK) {
        const HRESULT comStarted = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_TRUE(SUCCEEDED(comStarted)) << std::hex << comStarted;
        if (SUCCEEDED(comStarted)) {
            use();
            CoUninitialize();
        }
    }
    EXPECT_EQ(InstallBuiltLibrary(dllName, FALSE), S_OK);
}

// The object's code lies in the library `dllName`, not in this program: its
// method table is in that library's image.
inline void ExpectCodeIn(IUnknown* object, const wchar_t* dllName) {
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   *reinterpret_cast<LPCWSTR*>(object), &owner));
    EXPECT_EQ(owner, GetModuleHandleW(dllName));
}

// A fresh folder under the temporary path, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"tervane-dll-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() {
        WIN32_FIND_DATAW data;
        ScopedFindHandle find(FindFirstFileW((path_ + L"\\*").c_str(), &data));
        if (find.valid()) {
            do {
                DeleteFileW((path_ + L"\\" + data.cFileName).c_str());
            } while (FindNextFileW(find.get(), &data));
        }
        RemoveDirectoryW(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// A folder whose path is longer than 300 characters, removed with all in it
// at the end. Made with the "\\?\" prefix: without it CreateDirectoryW takes
// no more than 248 characters.
class LongFolder {
public:
    LongFolder() : top_(L"longpath") {
        path_ = top_.Path();
        while (path_.size() <= 300) {
            path_ += L"\\" + std::wstring(120, L'n');
            CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr);
        }
    }

    const std::wstring& path() const { return path_; }
    // A copy of the built library `dllName` in this folder; its path.
    std::wstring CopyOfBuilt(const std::wstring& dllName) const {
        const std::wstring copy = path_ + L"\\" + dllName;
        EXPECT_TRUE(CopyFileW((BinFolder() + L"\\" + dllName).c_str(), (L"\\\\?\\" + copy).c_str(), TRUE))
            << GetLastError();
        return copy;
    }

private:
    TempDir top_;
    std::wstring path_;
};

// One key that an installation writes: its REG_SZ values and its sub-keys.
struct ExpectedKey {
    std::wstring path;
    std::vector<std::pair<std::wstring, std::wstring>> values;  // name ("" = default), text
    std::vector<std::wstring> subKeys;
};
using KeysFor = std::vector<ExpectedKey> (*)(const std::wstring& modulePath);

// One row of a registration table: HKEY_LOCAL_MACHINE, REG_SZ and these texts.
struct ExpectedRow {
    std::wstring subKey, argument, name, data;
};

inline void ExpectRows(const RegistryEntry* rows, const ExpectedRow* expected, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i].rootKey, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(rows[i].valueType, DWORD(REG_SZ));
        EXPECT_EQ(rows[i].subKey, expected[i].subKey);
        EXPECT_EQ(rows[i].subKeyArgument, expected[i].argument);
        EXPECT_EQ(rows[i].valueName, expected[i].name);
        EXPECT_EQ(rows[i].valueData, expected[i].data);
    }
}

// Exactly these values, as REG_SZ with the NUL counted, and these sub-keys.
inline void ExpectKeys(const std::vector<ExpectedKey>& keys) {
    for (const ExpectedKey& key : keys) {
        SCOPED_TRACE(std::string(key.path.begin(), key.path.end()));
        ASSERT_TRUE(regtest::KeyExists(key.path));
        std::vector<std::wstring> names;
        for (const auto& value : key.values) {
            names.push_back(value.first);
            regtest::Value found = regtest::ReadValue(key.path, value.first);
            ASSERT_TRUE(found.exists);
            EXPECT_EQ(found.type, DWORD(REG_SZ));
            EXPECT_EQ(found.data.size(), (value.second.size() + 1) * sizeof(wchar_t));
            EXPECT_EQ(found.Text(), value.second);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(regtest::ValueNames(key.path), names);
        std::vector<std::wstring> subKeys = key.subKeys;
        std::sort(subKeys.begin(), subKeys.end());
        EXPECT_EQ(regtest::SubKeyNames(key.path), subKeys);
    }
}

inline void ExpectNoKeys(const std::vector<ExpectedKey>& keys) {
    for (const ExpectedKey& key : keys) {
        EXPECT_FALSE(regtest::KeyExists(key.path)) << std::string(key.path.begin(), key.path.end());
    }
}

// Install twice (any command line), then uninstall: exactly the table's keys
// come and go; `parents` stay.
inline void CheckInstallRoundTrip(const std::wstring& dllName, KeysFor keysFor,
                                  const std::vector<std::wstring>& parents) {
    std::wstring path = BinFolder() + L"\\" + dllName;
    ScopedLibrary library(path);
    ASSERT_NE(library.get(), nullptr);
    auto install = library.Export<DllInstallFn>("DllInstall");
    ASSERT_NE(install, nullptr);
    std::vector<ExpectedKey> keys = keysFor(path);

    EXPECT_EQ(install(FALSE, nullptr), S_OK) << "nothing registered yet";
    ExpectNoKeys(keys);
    ASSERT_EQ(install(TRUE, nullptr), S_OK);
    ExpectKeys(keys);
    if (sizeof(void*) == 4) {
        // As on 64-bit Windows, the x86 library writes the 32-bit view.
        EXPECT_FALSE(regtest::KeyExists(keys[0].path, KEY_WOW64_64KEY));
    }
    ASSERT_EQ(install(TRUE, L"any text"), S_OK);
    ExpectKeys(keys);
    EXPECT_EQ(install(FALSE, L""), S_OK);
    ExpectNoKeys(keys);
    for (const std::wstring& parent : parents) {
        EXPECT_TRUE(regtest::KeyExists(parent)) << std::string(parent.begin(), parent.end());
    }
}

// A copy named <stem>_new.dll registers the path of <stem>.dll beside it.
inline void CheckNewDllCopy(const std::wstring& stem, KeysFor keysFor) {
    ScratchFolder folder;
    std::wstring copy = folder.path() + L"\\" + stem + L"_new.dll";
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\" + stem + L".dll").c_str(), copy.c_str(), TRUE));
    {
        ScopedLibrary library(copy);
        ASSERT_NE(library.get(), nullptr);
        auto install = library.Export<DllInstallFn>("DllInstall");
        ASSERT_EQ(install(TRUE, L""), S_OK);
        ExpectKeys(keysFor(folder.path() + L"\\" + stem + L".dll"));
        EXPECT_EQ(install(FALSE, L""), S_OK);
    }
}

// A copy under a path of more than 300 characters registers that whole path.
inline void CheckLongPathCopy(const std::wstring& stem, KeysFor keysFor) {
    LongFolder folder;
    const std::wstring copy = folder.CopyOfBuilt(stem + L".dll");
    ScopedLibrary library(copy);
    ASSERT_NE(library.get(), nullptr);
    auto install = library.Export<DllInstallFn>("DllInstall");
    ASSERT_EQ(install(TRUE, L""), S_OK);
    ExpectKeys(keysFor(copy));
    EXPECT_EQ(install(FALSE, L""), S_OK);
    ExpectNoKeys(keysFor(copy));
}

inline DWORD RunProcess(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return DWORD(-1);
    }
    ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) return DWORD(-2);
    DWORD code = DWORD(-3);
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

// regsvr32 /i /n calls DllInstall; run it in this program's bitness.
inline void CheckRegsvr32(const std::wstring& dllName, KeysFor keysFor) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring regsvr32 = L"\"" + std::wstring(system) + L"\\regsvr32.exe\"";
    std::wstring path = BinFolder() + L"\\" + dllName;
    ASSERT_EQ(RunProcess(regsvr32 + L" /s /i /n \"" + path + L"\""), 0u);
    ExpectKeys(keysFor(path));
    ASSERT_EQ(RunProcess(regsvr32 + L" /s /u /i /n \"" + path + L"\""), 0u);
    ExpectNoKeys(keysFor(path));
}

// Without write access to HKEY_LOCAL_MACHINE (here: redirected to a volatile
// key, below which no lasting key can be made) installation fails and writes
// nothing.
inline void CheckInstallFailsWithoutWriteAccess(const std::wstring& dllName, KeysFor keysFor) {
    std::wstring path = BinFolder() + L"\\" + dllName;
    ScopedLibrary library(path);
    ASSERT_NE(library.get(), nullptr);
    auto install = library.Export<DllInstallFn>("DllInstall");
    std::wstring volatilePath =
        L"Software\\TervaneTest-volatile-" + std::to_wstring(GetCurrentProcessId());
    ScopedRegKey volatileKey;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, volatilePath.c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, volatileKey.put(),
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, volatileKey.get()), ERROR_SUCCESS);
    HRESULT installed = install(TRUE, L"");
    HRESULT uninstalled = install(FALSE, L"");
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);

    EXPECT_EQ(installed, E_FAIL);
    EXPECT_EQ(uninstalled, S_OK);
    ScopedRegKey check;
    DWORD subKeys = 1, values = 1;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, volatilePath.c_str(), 0, KEY_READ, check.put()),
              ERROR_SUCCESS);
    RegQueryInfoKeyW(check.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    check.reset();
    volatileKey.reset();
    RegDeleteKeyW(HKEY_CURRENT_USER, volatilePath.c_str());
    ExpectNoKeys(keysFor(path));
}

}  // namespace dlltest

// The installation tests that both libraries share, for the library
// <stem>.dll whose keys `keysFor` names; the keys in `...` stay after an
// uninstallation.
#define TERVANE_DLL_INSTALL_TESTS(Suite, stem, keysFor, ...)                           \
    TEST(Suite, InstallAndUninstall) {                                                 \
        dlltest::CheckInstallRoundTrip(stem L".dll", keysFor, {__VA_ARGS__});          \
    }                                                                                  \
    TEST(Suite, NewDllCopyRegistersThePlainName) { dlltest::CheckNewDllCopy(stem, keysFor); } \
    TEST(Suite, CopyUnderALongPathRegistersItsWholePath) {                             \
        dlltest::CheckLongPathCopy(stem, keysFor);                                     \
    }                                                                                  \
    TEST(Suite, Regsvr32InstallsAndUninstalls) {                                       \
        dlltest::CheckRegsvr32(stem L".dll", keysFor);                                 \
    }                                                                                  \
    TEST(Suite, FailsWithoutWriteAccess) {                                             \
        dlltest::CheckInstallFailsWithoutWriteAccess(stem L".dll", keysFor);           \
    }
