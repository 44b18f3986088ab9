// The placeholder icon handler as the shell obtains it from Corvalis: its class
// objects under both identifiers, and activation through the registry.
#include <gtest/gtest.h>

#include "contextmenu/CorvalisTestLibrary.h"
#include "contextmenu/PlaceholderIconTestSupport.h"
#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"

namespace {

using namespace icontest;

// Loads the placeholder and extracts both sizes the way the shell does.
void ExpectPlaceholderIcons(IExtractIconW* icon, const std::wstring& path) {
    // Load goes through a second interface of the same object, and must come first: it tells the
    // handler which file the icons are for.
    ComPtr<IPersistFile> file;
    ASSERT_EQ(icon->QueryInterface(IID_IPersistFile, file.put_void()), S_OK);
    ASSERT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
    UINT flags = 0;
    int index = 0;
    wchar_t location[MAX_PATH] = {};
    EXPECT_EQ(icon->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags), S_OK);
    // GIL_NOTFILENAME (0x8) and GIL_DONTCACHE (0x10): the shell has to call Extract for the image
    // and must not keep it in its own icon cache.
    EXPECT_EQ(flags, 0x18u);
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    ASSERT_EQ(icon->Extract(location, index, &largeIcon, &smallIcon, 48 | (16 << 16)), S_OK);
    const ScopedIcon largeOwned(largeIcon);
    const ScopedIcon smallOwned(smallIcon);
    // 48 was asked for, but the large icon comes 256 pixels wide; the small one has the 16
    // requested.
    EXPECT_EQ(IconImage(largeOwned.get()).width, 256);
    EXPECT_EQ(IconImage(smallOwned.get()).width, 16);
}

TEST(IconClassObject, BothIdentifiersGiveAFactoryOfIconHandlers) {
    // Declared first and so destroyed last, after the factories and handlers whose code lies in
    // the library.
    menutest::CorvalisLibrary library(dlltest::BinFolder() + L"\\Corvalis.dll");
    ASSERT_TRUE(library.loaded());
    TempDir dir(L"iconclass");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    for (uint8_t index : {uint8_t(6), uint8_t(1)}) {
        for (REFIID iid : {IID_IUnknown, IID_IClassFactory}) {
            SCOPED_TRACE(index);
            ComPtr<IClassFactory> factory;
            // In the IID_IUnknown round the pointer is used as an IClassFactory without a query,
            // which relies on both interfaces having the same address.
            ASSERT_EQ(library.getClassObject(ClassIdGuid(index), iid, factory.put_void()), S_OK);
            ComPtr<IExtractIconW> icon;
            ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractIconW, icon.put_void()), S_OK);
            EXPECT_EQ(icon->AddRef(), 2u) << "a new handler holds the caller's reference only";
            EXPECT_EQ(icon->Release(), 1u);
            ExpectPlaceholderIcons(icon.get(), path);
            ComPtr<IContextMenu> menu;
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), E_NOINTERFACE);
        }
    }
    // Starts out non-null, so the check below shows that the failed call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(library.getClassObject(ClassIdGuid(6), IID_IExtractIconW, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST(IconClassObject, ActivatedThroughTheRegistryAfterInstallation) {
    TempDir dir(L"iconactivation");
    const std::wstring path = MakePlaceholder(dir.Path(), L"report.docx.mvka", StatusRecord(40));
    // Must precede the activation, since COM finds the library through the registry entries.
    ASSERT_EQ(dlltest::InstallBuiltLibrary(L"Corvalis.dll", TRUE), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // The inner scope releases the interface pointers before CoUninitialize, after which the
        // library's code may be unloaded.
        ComPtr<IExtractIconW> icon;
        ASSERT_EQ(CoCreateInstance(ClassIdGuid(6), nullptr, CLSCTX_INPROC_SERVER, IID_IExtractIconW,
                                   icon.put_void()),
                  S_OK);
        // The handler comes from the installed library, not from this program.
        HMODULE owner = nullptr;
        // The first field of a COM object is the address of its method table, which lies inside
        // the module that implements it. The flag leaves the module's reference count alone, so
        // there is nothing to free.
        ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       *reinterpret_cast<LPCWSTR*>(icon.get()), &owner));
        EXPECT_EQ(owner, GetModuleHandleW(L"Corvalis.dll"));
        ExpectPlaceholderIcons(icon.get(), path);

        ComPtr<IPersistFile> file;
        EXPECT_EQ(CoCreateInstance(ClassIdGuid(6), nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                                   file.put_void()),
                  S_OK);
        // Only the registered identifier is known to COM.
        ComPtr<IUnknown> unregistered;
        // Identifier 1 gives a working factory when the library is asked directly, as the test
        // above does, but installation does not register it.
        EXPECT_NE(CoCreateInstance(ClassIdGuid(1), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   unregistered.put_void()),
                  S_OK);
    }
    CoUninitialize();
    // Comes after CoUninitialize, when COM has let go of the library that is being uninstalled.
    EXPECT_EQ(dlltest::InstallBuiltLibrary(L"Corvalis.dll", FALSE), S_OK);
}

}  // namespace
