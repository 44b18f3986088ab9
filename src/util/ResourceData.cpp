/*
 * Finds, loads and locks a module resource in the constructor and records the outcome in `status`,
 * which callers check before using the bytes.
 */
#include "util/ResourceData.h"

ResourceData::ResourceData(HMODULE module, uint16_t id, const wchar_t* type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) {
        status = kDataNotFound;
        return;
    }
    resource = LoadResource(module, found);
    size = SizeofResource(module, found);
    if (size == 0) {
        status = kDataEmpty;
        return;
    }
    data = resource ? LockResource(resource) : nullptr;
    if (!data) {
        // A resource that cannot be mapped counts as one without bytes.
        size = 0;
        status = kDataEmpty;
        return;
    }
    status = kDataLoaded;
}

ResourceData::~ResourceData() { Release(); }

// May run twice, as the destructor calls it again; `status` keeps the outcome of loading.
void ResourceData::Release() {
    data = nullptr;
    size = 0;
    if (resource) {
        FreeResource(resource);
        resource = nullptr;
    }
}
