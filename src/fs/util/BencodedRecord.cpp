#include "fs/util/BencodedRecord.h"

#include <memory>

BencodedDict ReadBencodedRecord(TervaneHandle& handle) {
    BencodedDict value;
    value.Reset();
    // Compared at full width: a size beyond 4 GiB must not wrap into a small one on x86.
    const uint64_t size = handle.GetSize(nullptr);
    if (size == 0 || size > kMaxRecordSize) return value;

    // Exhausted memory is no unreadable record: std::bad_alloc goes on to the
    // caller's COM boundary, rather than defaults that would answer wrongly.
    const uint32_t count = static_cast<uint32_t>(size);
    std::unique_ptr<char[]> buffer(new char[count]);
    if (handle.Read(buffer.get(), count) != count) return value;

    BencParser parser(buffer.get(), buffer.get() + count);
    value.Parse(parser);
    return value;
}
