// The whole-content copy of CopyFrom: one allocation, one read, one write.
#include <cstdlib>

#include "core/Scoped.h"
#include "fs/util/Handle.h"

bool TervaneHandle::CopyContentFrom(TervaneHandle& source) {
    Open(kOpenCreate, 0);
    if (!IsOpen()) return false;
    source.Open(kOpenRead, 0);
    const uint64_t size = source.GetSize(nullptr);

    // A content of 4 GiB or more cannot be read in one call.
    HeapPtr<uint8_t> buffer;
    if (size != 0 && size <= UINT32_MAX) {
        buffer.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))));
    }
    const uint32_t count = static_cast<uint32_t>(size);
    if (!buffer || source.Read(buffer.get(), count) != size) {
        Close();
        return false;
    }
    const bool copied = Write(buffer.get(), count) != 0 && Flush(nullptr);
    Close();
    return copied;
}
