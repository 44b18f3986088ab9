/*
 * Holds the growth rule of the output buffer in one place: Append and Extend both go through Grow,
 * and a growth that cannot be met raises `failed`, which stops later additions. Capacity and
 * length count elements, not bytes, so a buffer must be used with one elementSize throughout.
 */
#include "util/ByteBuffer.h"

#include <cstring>

namespace {

bool GrowthFailed(ByteBuffer& buffer) {
    buffer.failed = true;
    return false;
}

}  // namespace

bool ByteBuffer::Grow(size_t count, size_t elementSize) {
    // Once a growth has failed, the content has a gap: nothing may follow it.
    if (failed) return false;
    size_t needed = length + count;
    // The unsigned sum has wrapped when it is smaller than one of its parts.
    if (needed < length) return GrowthFailed(*this);
    if (needed <= capacity) return true;
    // With 16 of 16 elements used, one more needs 17 and gets 32; an empty buffer asked for 5 gets
    // the minimum of 16.
    size_t grown = capacity > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity;
    size_t newCapacity = grown > needed ? grown : needed;
    if (newCapacity < 16) newCapacity = 16;
    if (newCapacity > SIZE_MAX / elementSize) return GrowthFailed(*this);
    // realloc leaves the old block as it was when it fails.
    void* block = std::realloc(data, newCapacity * elementSize);
    if (!block) return GrowthFailed(*this);
    data = static_cast<uint8_t*>(block);
    capacity = newCapacity;
    return true;
}

bool ByteBuffer::Append(const void* source, size_t count, size_t elementSize) {
    // An empty append reaches neither Grow nor memcpy, but still reports an earlier failure.
    if (count == 0) return !failed;
    if (!Grow(count, elementSize)) return false;
    std::memcpy(data + length * elementSize, source, count * elementSize);
    length += count;
    return true;
}

void* ByteBuffer::Extend(size_t count, size_t elementSize) {
    if (!Grow(count, elementSize)) return nullptr;
    // Computed after Grow, since realloc may move the block; a later growth can invalidate this
    // pointer too.
    void* first = data + length * elementSize;
    length += count;
    return first;
}

ScopedByteBuffer::ScopedByteBuffer(size_t bytes) : buffer_{nullptr, 0, 0, false, false} {
    buffer_.data = static_cast<uint8_t*>(std::realloc(nullptr, bytes));
    if (buffer_.data) buffer_.capacity = bytes;
}

uint8_t* ScopedByteBuffer::Release() {
    uint8_t* block = buffer_.data;
    // Without this reset the destructor would free the block just handed out.
    buffer_ = ByteBuffer{nullptr, 0, 0, false, false};
    return block;
}
