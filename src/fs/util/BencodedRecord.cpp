#include "fs/util/BencodedRecord.h"

#include <memory>

BencodedDict ReadBencodedRecord(TervaneHandle& handle) {
    BencodedDict value;
    value.Reset();
    // The size of what this handle reads: a path's directory entry can lag
    // behind a file being written, and asking it (or opening a stream a second
    // time) costs more than the read. Compared at full width: a size beyond
    // 4 GiB must not wrap into a small one on x86.
    uint64_t size = 0;
    if (!handle.GetOpenSize(&size) || size == 0 || size > kMaxRecordSize) return value;

    // Exhausted memory is no unreadable record: std::bad_alloc goes on to the
    // caller's COM boundary, rather than defaults that would answer wrongly.
    const uint32_t count = static_cast<uint32_t>(size);
    std::unique_ptr<char[]> buffer(new char[count]);
    if (handle.Read(buffer.get(), count) != count) return value;

    BencParser parser(buffer.get(), buffer.get() + count);
    value.Parse(parser);
    return value;
}
