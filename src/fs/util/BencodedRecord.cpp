#include "fs/util/BencodedRecord.h"

#include <new>

#include "core/Scoped.h"

BencodedDict ReadBencodedRecord(TervaneHandle& handle) {
    BencodedDict value;
    value.Reset();
    // The size of what this handle reads: a path's directory entry can lag
    // behind a file being written, and asking it (or opening a stream a second
    // time) costs more than the read. Compared at full width: a size beyond
    // 4 GiB must not wrap into a small one on x86.
    uint64_t size = 0;
    if (!handle.GetOpenSize(&size) || size == 0 || size > kMaxRecordSize) return value;

    const uint32_t count = static_cast<uint32_t>(size);
    HeapPtr<char> buffer(static_cast<char*>(std::malloc(count)));
    if (!buffer) return value;
    if (handle.Read(buffer.get(), count) != count) return value;

    BencParser parser(buffer.get(), buffer.get() + count);
    try {
        value.Parse(parser);
    } catch (const std::bad_alloc&) {
        // Parse leaves nothing half built: the value is of type none.
    }
    return value;
}
