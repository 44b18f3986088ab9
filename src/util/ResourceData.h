// Read-only byte ranges with a status: the bytes a zip archive is read from.
#pragma once

#include <cstdint>

#include "core/StdAfx.h"

// Outcome of loading a range.
enum DataStatus : uint32_t {
    kDataLoaded = 0,
    kDataNotLoaded = 1,
    kDataNotFound = 2,
    kDataEmpty = 3,
};

class DataContainer {
public:
    DataContainer() = default;
    DataContainer(const DataContainer&) = delete;
    DataContainer& operator=(const DataContainer&) = delete;
    virtual ~DataContainer() = default;

    // First byte of the range; null unless the status is kDataLoaded.
    virtual const void* GetData() const { return data; }
    virtual uint64_t GetSize() const { return size; }
    virtual uint32_t GetStatus() const { return status; }
    // Forgets the range and gives back what holds it.
    virtual void Release() = 0;

protected:
    uint32_t status = kDataNotLoaded;
    const void* data = nullptr;
    uint64_t size = 0;
};

// The bytes of a resource of a module, held until released or destroyed.
class ResourceData : public DataContainer {
public:
    ResourceData(HMODULE module, uint16_t id, const wchar_t* type);
    ~ResourceData() override;
    void Release() override;

private:
    HGLOBAL resource = nullptr;
};
