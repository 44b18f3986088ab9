// The fuzzer's heap: every block of this program (malloc, calloc, realloc and
// operator new alike) ends right before a page that is never accessible, as a
// page heap places it, so that a reader that reads one byte past a buffer it
// allocated crashes at once. The libraries' own allocation stays as it is:
// only the fuzzer links this, with malloc, calloc, realloc and free wrapped at
// link time (fuzz.cmake) and operator new and delete replaced.
//
// A block starts at (guard page - size): byte buffers and texts end exactly at
// the guard page, and an object still gets the alignment its type needs,
// since a type's size is a multiple of its alignment (operator new owes no
// more: storage for any object of that size). Aligned new rounds the start down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Blocks asked for so far, and those of them that had to come from the
// process heap, unguarded, because too many were live at once: under Wine
// each guarded block is two of the about 65,000 mappings a Linux process may
// have, so this heap keeps at most 12,000. Objects (operator new) give way
// first: a quarter of them is kept for the C heap's blocks (malloc, calloc,
// realloc), which hold the readers' bytes and texts.
struct HeapCounts {
    uint64_t cHeap, unguardedCHeap;
    uint64_t objects, unguardedObjects;
};
HeapCounts CountHeapBlocks();

// The `size` bytes at `block` end right before a page that cannot be read.
bool EndsAtGuardPage(const void* block, size_t size);

}  // namespace fuzz
