// The system's growable output buffer: one heap block (malloc/realloc/free)
// that grows by doubling. A plain record: holders build it in place and free
// `data` themselves (or use ScopedByteBuffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct ByteBuffer {
    uint8_t* data;      // null while nothing was allocated
    size_t capacity;    // elements the block holds
    size_t length;      // elements in use
    bool octalEscapes;  // octal escapes in the value dump's quoting
    // A growth failed (no memory): the content is incomplete, and from then
    // on nothing more is added. `data` still holds what was there before.
    bool failed;

    // Makes room for `count` more elements by the growth rule; false when the
    // block cannot grow (the buffer then stays as it was, and failed).
    bool Grow(size_t count, size_t elementSize);
    // Copies `count` elements from `source` behind the last one; false when
    // they do not fit, with nothing added.
    bool Append(const void* source, size_t count, size_t elementSize);
    // Adds `count` uninitialised elements and answers the first of them; null
    // when they do not fit, with nothing added.
    void* Extend(size_t count, size_t elementSize);
    // Appends formatted narrow text, without terminator (at most 32,767 bytes).
    void AppendFormat(const char* format, ...);
};

// Owner of a ByteBuffer's block for a scope.
class ScopedByteBuffer {
public:
    ScopedByteBuffer() : buffer_{nullptr, 0, 0, false, false} {}
    // A buffer with a first block of `bytes` bytes; empty when it cannot be had
    // (the first append then tries again).
    explicit ScopedByteBuffer(size_t bytes);
    ~ScopedByteBuffer() { std::free(buffer_.data); }
    ScopedByteBuffer(const ScopedByteBuffer&) = delete;
    ScopedByteBuffer& operator=(const ScopedByteBuffer&) = delete;

    ByteBuffer& get() { return buffer_; }
    ByteBuffer* operator->() { return &buffer_; }
    // Hands the block on; the caller frees it.
    uint8_t* Release();

private:
    ByteBuffer buffer_;
};
