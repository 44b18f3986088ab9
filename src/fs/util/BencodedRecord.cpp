#include "fs/util/BencodedRecord.h"

#include <new>

#include "core/Scoped.h"

BencodedDict ReadBencodedRecord(TervaneHandle& handle) {
    BencodedDict value;
    value.Reset();
    // Compared at full width: a size beyond 4 GiB must not wrap into a small one on x86.
    const uint64_t size = handle.GetSize(nullptr);
    if (size == 0 || size > kMaxRecordSize) return value;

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
