// A counted reference on a loaded module, so that code running in it outlives
// the host's FreeLibrary.
#pragma once

#include "core/StdAfx.h"

class ScopedModuleReference {
public:
    ScopedModuleReference() = default;
    ~ScopedModuleReference() { reset(); }
    ScopedModuleReference(const ScopedModuleReference&) = delete;
    ScopedModuleReference& operator=(const ScopedModuleReference&) = delete;
    ScopedModuleReference(ScopedModuleReference&& other) noexcept : module_(other.release()) {}
    ScopedModuleReference& operator=(ScopedModuleReference&& other) noexcept {
        if (this != &other) { reset(); module_ = other.release(); }
        return *this;
    }

    // A new reference on the module that holds the address; empty on failure.
    static ScopedModuleReference OfAddress(const void* address) {
        ScopedModuleReference reference;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                static_cast<LPCWSTR>(address), &reference.module_)) {
            reference.module_ = nullptr;
        }
        return reference;
    }

    explicit operator bool() const { return module_ != nullptr; }
    HMODULE release() { HMODULE module = module_; module_ = nullptr; return module; }
    void reset() { if (module_) { FreeLibrary(module_); module_ = nullptr; } }

private:
    HMODULE module_ = nullptr;
};
