// Corvalis as the shell meets it: the class objects of its export, the menu
// that the library makes, and activation through the registry.
#include <gtest/gtest.h>

#include "contextmenu/CorvalisTestLibrary.h"
#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"

namespace {

using namespace menutest;

// Drives Corvalis.dll at its COM boundary, first by calling its exported DllGetClassObject
// directly, then through COM's own activation. The direct tests load the library from the build's
// folder and go from class object to menu, checking results, out pointers and reference counts at
// each step. The last test installs the library, lets COM find and load it, and uninstalls it at
// the end. The two routes differ on purpose: the export also serves an identifier that COM does
// not know.
TEST(CorvalisEntry, HandsOutANewClassObjectForEachContextMenuRequest) {
    CorvalisLibrary library(dlltest::BinFolder() + L"\\Corvalis.dll");
    ASSERT_TRUE(library.loaded());
    const GUID unknownClass = {0x3D71C207, 0xB71E, 0x0002, {0x07, 0x02, 0xB0, 0x4F, 0x19, 0xD6, 0xE8, 0x53}};
    struct Case {
        const char* what;
        CLSID clsid;
        IID iid;
        HRESULT result;
    } cases[] = {
        {"registered menu class", ClassIdGuid(5), IID_IClassFactory, S_OK},
        {"registered menu class as IUnknown", ClassIdGuid(5), IID_IUnknown, S_OK},
        {"unregistered menu class", ClassIdGuid(0), IID_IClassFactory, S_OK},
        {"a class object is no context menu", ClassIdGuid(5), IID_IContextMenu, E_NOINTERFACE},
        {"another interface", ClassIdGuid(0), IID_IDispatch, E_NOINTERFACE},
        {"read-write overlay of the other library", ClassIdGuid(2), IID_IClassFactory,
         CLASS_E_CLASSNOTAVAILABLE},
        {"read-only overlay", ClassIdGuid(3), IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"done overlay", ClassIdGuid(4), IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
        {"the next index of the template", unknownClass, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"no class", GUID_NULL, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value, so that a null after a refused request can only have been
        // written by the library.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(library.getClassObject(c.clsid, c.iid, &object), c.result);
        if (c.result != S_OK) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        // The cast from void* also serves the row that asked for IUnknown, so it relies on the
        // class object giving the same address for both interfaces. An AddRef that returns 2 shows
        // that the count was 1 before it.
        ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(object));
        EXPECT_EQ(factory->AddRef(), 2u) << "one reference for the caller";
        EXPECT_EQ(factory->Release(), 1u);
        ComPtr<IContextMenu> menu;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
        EXPECT_TRUE(menu);

        // The first factory is still held here, so a different address proves a second object
        // rather than freed memory handed out again.
        ComPtr<IClassFactory> second;
        ASSERT_EQ(library.getClassObject(c.clsid, c.iid, second.put_void()), S_OK);
        EXPECT_NE(second.get(), factory.get()) << "class objects are never reused";
    }
    EXPECT_EQ(library.getClassObject(ClassIdGuid(5), IID_IClassFactory, nullptr), E_POINTER);
}

TEST(CorvalisEntry, MakesContextMenusOnly) {
    CorvalisLibrary library(dlltest::BinFolder() + L"\\Corvalis.dll");
    ComPtr<IClassFactory> factory = library.Factory();
    ASSERT_TRUE(factory);

    int outerPlace = 0;  // never called through
    void* object = reinterpret_cast<void*>(1);
    // A non-null outer object asks for aggregation. The address of an int is enough for it,
    // because the refusal has to come before the pointer is used.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(&outerPlace), IID_IContextMenu,
                                      &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    ComPtr<IContextMenu> menu;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    EXPECT_EQ(menu->AddRef(), 2u) << "a new menu holds the caller's reference only";
    EXPECT_EQ(menu->Release(), 1u);

    ComPtr<IShellExtInit> init;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, init.put_void()), S_OK);
    ComPtr<IUnknown> unknown;
    // COM identifies an object by its IUnknown pointer; here that pointer is expected to equal the
    // one for IShellExtInit.
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(init.get()));
    // Lock and unlock come as a pair, so the test leaves no server lock behind.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
}

TEST(CorvalisEntry, ActivatedThroughTheRegistryAfterInstallation) {
    ASSERT_EQ(dlltest::InstallBuiltLibrary(L"Corvalis.dll", TRUE), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // These pointers live in an inner block so that they are released before CoUninitialize,
        // which may unload the library that holds their code.
        ComPtr<IShellExtInit> init;
        ASSERT_EQ(CoCreateInstance(ClassIdGuid(5), nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                   init.put_void()),
                  S_OK);
        // The object comes from the installed library, not from this program.
        HMODULE owner = nullptr;
        // The first word of a COM object points to its vtable, which lies in the module that
        // implements it, so looking up that address names the owner. The unchanged-refcount flag
        // means that there is no module reference to give back.
        ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       *reinterpret_cast<LPCWSTR*>(init.get()), &owner));
        EXPECT_EQ(owner, GetModuleHandleW(L"Corvalis.dll"));

        ComPtr<IContextMenu> menu;
        ASSERT_EQ(init->QueryInterface(IID_IContextMenu, menu.put_void()), S_OK);
        ScopedMenu popup;
        EXPECT_EQ(menu->QueryContextMenu(popup.get(), 0, 100, 200, CMF_VERBSONLY), E_NOTIMPL);

        // Only the registered identifier is known to COM.
        ComPtr<IUnknown> unregistered;
        // The same identifier gets a class object from the export in the first test. Here the
        // request fails because COM looks it up in the registry first.
        EXPECT_NE(CoCreateInstance(ClassIdGuid(0), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   unregistered.put_void()),
                  S_OK);
    }
    CoUninitialize();
    EXPECT_EQ(dlltest::InstallBuiltLibrary(L"Corvalis.dll", FALSE), S_OK);
}

}  // namespace
