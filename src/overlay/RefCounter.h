// The reference count of the overlay handlers. The classes are registered as
// apartment-threaded, so a plain counter suffices.
#pragma once

#include <cstdint>

class RefCounter {
protected:
    RefCounter() = default;
    ~RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    int32_t refCount = 0;
};
