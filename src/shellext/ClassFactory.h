// The class objects of both libraries: one ClassFactory<T> per shell class T.
// QueryInterface, AddRef, Release and LockServer are shared; each library
// declares and defines CreateInstance for its own T, e.g.
//   template <> HRESULT STDMETHODCALLTYPE ClassFactory<Shell>::CreateInstance(
//       IUnknown* outer, REFIID riid, void** ppv);
#pragma once

#include <new>

#include "core/StdAfx.h"
#include "shellext/RefCountedObject.h"

#include <objbase.h>
#include <unknwn.h>

template <class T>
class ClassFactory : public IClassFactory, private RefCountedObject {
public:
    ClassFactory() = default;
    virtual ~ClassFactory() = default;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
    STDMETHODIMP_(ULONG) Release() override {
        if (--refCount != 0) return refCount;
        delete this;
        return 0;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    // There is no lock count: the libraries export no unload query.
    STDMETHODIMP LockServer(BOOL lock) override { return S_OK; }

    ULONG RefCount() const { return refCount; }

private:
    ULONG refCount = 0;
};

// DllGetClassObject's answer for a matching class: a new class object that
// holds one reference, or E_NOINTERFACE with the object deleted again.
template <class T>
HRESULT MakeClassObject(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ClassFactory<T>* factory = new (std::nothrow) ClassFactory<T>();
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    if (FAILED(hr)) delete factory;
    return hr;
}

// The shared steps of a CreateInstance: no aggregation, a new object T built
// from `arguments`, the requested interface, and the object deleted at once
// when it does not offer that interface (no reference was ever taken).
template <class T, class... Arguments>
HRESULT CreateShellObject(IUnknown* outer, REFIID riid, void** ppv, Arguments&&... arguments) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new (std::nothrow) T(static_cast<Arguments&&>(arguments)...);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    if (hr == E_NOINTERFACE) delete object;
    return hr;
}
