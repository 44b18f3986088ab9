// The built Corvalis.dll (or a copy of it) loaded into a test, with the class
// requests the shell would make of it.
#pragma once

#include <string>

#include "contextmenu/MenuTestSupport.h"
#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"

namespace menutest {

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

class CorvalisLibrary {
public:
    explicit CorvalisLibrary(const std::wstring& path)
        : library_(path), getClassObject(library_.Export<DllGetClassObjectFn>("DllGetClassObject")) {}

    bool loaded() const { return library_.get() != nullptr && getClassObject != nullptr; }
    HMODULE module() const { return library_.get(); }

    ComPtr<IClassFactory> Factory() const {
        ComPtr<IClassFactory> factory;
        if (getClassObject) getClassObject(ClassIdGuid(5), IID_IClassFactory, factory.put_void());
        return factory;
    }
    ComPtr<IContextMenu> NewMenu() const {
        ComPtr<IContextMenu> menu;
        ComPtr<IClassFactory> factory = Factory();
        if (factory) factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void());
        return menu;
    }

private:
    dlltest::ScopedLibrary library_;

public:
    const DllGetClassObjectFn getClassObject;
};

}  // namespace menutest
