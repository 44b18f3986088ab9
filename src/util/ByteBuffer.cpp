#include "util/ByteBuffer.h"

#include <cstring>

#include "core/StdAfx.h"

void ByteBuffer::Grow(size_t count, size_t elementSize) {
    size_t needed = length + count;
    TERVANE_ASSERT(needed >= length, "ByteBuffer", __LINE__);
    if (needed <= capacity) return;
    size_t grown = capacity > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity;
    size_t newCapacity = grown > needed ? grown : needed;
    if (newCapacity < 16) newCapacity = 16;
    TERVANE_ASSERT(newCapacity <= SIZE_MAX / elementSize, "ByteBuffer", __LINE__);
    // A failed growth stops the process: no caller has a path for it, and the
    // buffer must never be left pointing at freed or null memory.
    void* block = std::realloc(data, newCapacity * elementSize);
    TERVANE_ASSERT(block != nullptr, "ByteBuffer", __LINE__);
    data = static_cast<uint8_t*>(block);
    capacity = newCapacity;
}

void ByteBuffer::Append(const void* source, size_t count, size_t elementSize) {
    if (count == 0) return;
    Grow(count, elementSize);
    std::memcpy(data + length * elementSize, source, count * elementSize);
    length += count;
}

void* ByteBuffer::Extend(size_t count, size_t elementSize) {
    Grow(count, elementSize);
    void* first = data + length * elementSize;
    length += count;
    return first;
}

ScopedByteBuffer::ScopedByteBuffer(size_t bytes) : buffer_{nullptr, 0, 0, false} {
    buffer_.data = static_cast<uint8_t*>(std::realloc(nullptr, bytes));
    TERVANE_ASSERT(buffer_.data != nullptr, "ByteBuffer", __LINE__);
    buffer_.capacity = bytes;
}

uint8_t* ScopedByteBuffer::Release() {
    uint8_t* block = buffer_.data;
    buffer_ = ByteBuffer{nullptr, 0, 0, false};
    return block;
}
