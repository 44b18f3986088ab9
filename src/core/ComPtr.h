// Owners of one COM reference and of one OLE storage medium.
#pragma once

#include <unknwn.h>
#include <objidl.h>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    explicit ComPtr(T* pointer) : pointer_(pointer) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) { if (pointer_) pointer_->AddRef(); }
    ComPtr& operator=(const ComPtr& other) {
        if (other.pointer_) other.pointer_->AddRef();
        reset(other.pointer_);
        return *this;
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(other.release()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For out-parameters (QueryInterface, CoCreateInstance): drops what is held first.
    T** put() { reset(); return &pointer_; }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* release() { T* p = pointer_; pointer_ = nullptr; return p; }
    void reset(T* pointer = nullptr) {
        T* old = pointer_;
        pointer_ = pointer;
        if (old) old->Release();
    }

private:
    T* pointer_ = nullptr;
};

// A storage medium from IDataObject::GetData, released with ReleaseStgMedium.
class ScopedStgMedium {
public:
    ScopedStgMedium() = default;
    ~ScopedStgMedium() { reset(); }
    ScopedStgMedium(const ScopedStgMedium&) = delete;
    ScopedStgMedium& operator=(const ScopedStgMedium&) = delete;

    const STGMEDIUM& get() const { return medium_; }
    // For GetData: releases what is held first.
    STGMEDIUM* put() { reset(); return &medium_; }
    // Forgets the content without releasing it (what a failed GetData left there
    // is not ours).
    void clear() { medium_ = STGMEDIUM{}; }
    void reset() {
        if (medium_.tymed != TYMED_NULL || medium_.pUnkForRelease) ReleaseStgMedium(&medium_);
        clear();
    }

private:
    STGMEDIUM medium_{};
};
