// The reader of folder records and status streams as it was before they took
// their size from the handle they read through: the size from
// TervaneHandle::GetSize (for a file a directory snapshot of its path, for a
// stream a second open), bounded at 1 MiB. bench.cmake builds the libraries
// once more with it, so that the benchmark times before and after in one run.
#include "fs/util/BencodedRecord.h"

#include <new>

#include "core/Scoped.h"

BencodedDict ReadBencodedRecord(TervaneHandle& handle) {
    BencodedDict value;
    value.Reset();
    const uint64_t size = handle.GetSize(nullptr);
    if (size == 0 || size > (uint64_t(1) << 20)) return value;

    const uint32_t count = static_cast<uint32_t>(size);
    HeapPtr<char> buffer(static_cast<char*>(std::malloc(count)));
    if (!buffer || handle.Read(buffer.get(), count) != count) return value;
    BencParser parser(buffer.get(), buffer.get() + count);
    try {
        value.Parse(parser);
    } catch (const std::bad_alloc&) {
    }
    return value;
}
