// Small owners of platform resources, one per kind.
#pragma once

#include <cstdlib>
#include <memory>

#include "core/StdAfx.h"

// A block from malloc/calloc/realloc.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
// Freeing runs no destructor, so T must be a type that needs none.
template <class T>
using HeapPtr = std::unique_ptr<T, FreeDeleter>;

// A block from LocalAlloc (security descriptors, SID strings, SDDL texts).
struct LocalFreeDeleter {
    void operator()(void* block) const { if (block) LocalFree(block); }
};
template <class T>
using LocalPtr = std::unique_ptr<T, LocalFreeDeleter>;

// A kernel object handle; both null and INVALID_HANDLE_VALUE mean none.
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    // Moving an object onto itself keeps the handle: release() leaves INVALID_HANDLE_VALUE behind,
    // so reset() closes nothing and stores the handle again.
    ScopedHandle& operator=(ScopedHandle&& other) noexcept { reset(other.release()); return *this; }

    HANDLE get() const { return handle_; }
    // Windows calls differ in how they report failure: CreateFileW gives INVALID_HANDLE_VALUE,
    // CreateEventW gives null.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // From here on the caller has to close the handle.
    HANDLE release() { HANDLE h = handle_; handle_ = INVALID_HANDLE_VALUE; return h; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A directory search from FindFirstFileW.
class ScopedFindHandle {
public:
    explicit ScopedFindHandle(HANDLE handle) : handle_(handle) {}
    // A search handle must be closed with FindClose, not CloseHandle, which is why ScopedHandle
    // cannot hold it.
    ~ScopedFindHandle() { if (valid()) FindClose(handle_); }
    ScopedFindHandle(const ScopedFindHandle&) = delete;
    ScopedFindHandle& operator=(const ScopedFindHandle&) = delete;

    HANDLE get() const { return handle_; }
    // FindFirstFileW reports failure only as INVALID_HANDLE_VALUE, so null is not tested.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// An open registry key.
class ScopedRegKey {
public:
    ScopedRegKey() = default;
    ~ScopedRegKey() { reset(); }
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;

    HKEY get() const { return key_; }
    // For the out-parameter of RegOpenKeyExW and its like. The held key is closed first, since the
    // call overwrites the pointer.
    HKEY* put() { reset(); return &key_; }
    // Setting the key to null lets a later reset or the destructor run without closing it twice.
    void reset() { if (key_) { RegCloseKey(key_); key_ = nullptr; } }

private:
    HKEY key_ = nullptr;
};
