#include "fuzz/GuardedHeap.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

// The process heap's functions, which the link-time wrap leaves reachable.
extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace {

constexpr size_t kPage = 4096;
// The region is cut into chunks, each holding slots of one size class: a
// class of n data pages has slots of n pages and one guard page. Guard pages
// stay reserved and are never committed, so any access to one faults.
constexpr size_t kChunkBytes = size_t(1) << 20;
constexpr size_t kMaxClassPages = 16;
// Larger blocks get a reservation of their own, tracked in a small table.
constexpr size_t kMaxLargeBlocks = 1024;
// Each slot is two mappings for Wine's host (its pages and its guard page),
// and a Linux process has about 65,000 of them: past that neither Wine nor
// this heap can map anything. So at most kMaxSlots slots are ever made; they
// are kept and reused.
#ifdef _WIN64
constexpr size_t kRegionBytes = size_t(512) << 20;
#else
constexpr size_t kRegionBytes = size_t(256) << 20;
#endif
constexpr size_t kMaxChunks = kRegionBytes / kChunkBytes;
constexpr size_t kMaxSlots = 12000;

// What a block holds. The C heap's blocks are the readers' byte buffers and
// texts (and those of minizip and zlib); operator new's are objects and their
// arrays. Deeply nested values make objects by the hundred thousand, so a
// quarter of the slots is kept for C blocks.
enum class BlockKind { CHeap, Object };
constexpr size_t kMaxObjectSlots = kMaxSlots / 4 * 3;

constexpr uint32_t kLive = 0x4C495645;   // "LIVE"
constexpr uint32_t kFreed = 0x46524545;  // "FREE"

// At the start of every slot, well before its block.
struct SlotHeader {
    uint32_t magic;
    uint32_t pages;  // data pages of the slot
    void* block;     // what the caller was given
    size_t size;     // what the caller asked for
    SlotHeader* next;
};

struct LargeBlock {
    char* base;  // the reservation
    SlotHeader* header;
};

// Plain data, zero before the first call: blocks are asked for long before
// any constructor of this program runs.
struct HeapState {
    SRWLOCK lock;
    bool initialised;
    char* region;
    size_t chunks;      // chunks the region holds
    size_t usedChunks;  // chunks handed to a class so far
    size_t slots;       // slots made so far
    uint8_t chunkPages[kMaxChunks];  // a chunk's class (data pages per slot); 0 unused
    struct ClassState {
        SlotHeader* freed;
        char* chunk;       // the chunk new slots are cut from
        size_t nextSlot;   // its next slot never used
    } classes[kMaxClassPages + 1];
    LargeBlock large[kMaxLargeBlocks];
    size_t largeCount;
    uint64_t cHeapBlocks, objects;  // every block asked for
    uint64_t unguardedCHeap, unguardedObjects;
};

HeapState state = {SRWLOCK_INIT};

class GuardedHeapLock {
public:
    GuardedHeapLock() { AcquireSRWLockExclusive(&state.lock); }
    ~GuardedHeapLock() { ReleaseSRWLockExclusive(&state.lock); }
    GuardedHeapLock(const GuardedHeapLock&) = delete;
    GuardedHeapLock& operator=(const GuardedHeapLock&) = delete;
};

// A heap fault of the program (a block freed twice, a pointer it never
// handed out): stops the process, which the fuzzer reports as an abort.
[[noreturn]] void HeapFault() { std::abort(); }

void Initialise() {
    if (state.initialised) return;
    state.initialised = true;
    // The address space may not hold the whole region in one piece: the
    // largest piece there is, down to 64 chunks.
    for (size_t bytes = kRegionBytes; bytes >= 64 * kChunkBytes && !state.region; bytes /= 2) {
        state.region = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
        if (state.region) state.chunks = bytes / kChunkBytes;
    }
}

size_t SlotBytes(size_t pages) { return (pages + 1) * kPage; }

// The block's place in a slot of `pages` data pages: its last byte right
// before the guard page, its start rounded down to `alignment`.
void* PlaceBlock(SlotHeader* header, size_t pages, size_t size, size_t alignment) {
    char* end = reinterpret_cast<char*>(header) + pages * kPage;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(end) - size) & ~(uintptr_t(alignment) - 1);
    header->magic = kLive;
    header->pages = uint32_t(pages);
    header->block = reinterpret_cast<void*>(start);
    header->size = size;
    header->next = nullptr;
    return header->block;
}

SlotHeader* NewSlot(size_t pages, BlockKind kind) {
    if (state.slots >= (kind == BlockKind::Object ? kMaxObjectSlots : kMaxSlots)) return nullptr;
    HeapState::ClassState& cls = state.classes[pages];
    const size_t perChunk = kChunkBytes / SlotBytes(pages);
    if (!cls.chunk || cls.nextSlot == perChunk) {
        if (!state.region || state.usedChunks == state.chunks) return nullptr;
        state.chunkPages[state.usedChunks] = uint8_t(pages);
        cls.chunk = state.region + state.usedChunks * kChunkBytes;
        cls.nextSlot = 0;
        ++state.usedChunks;
    }
    char* slot = cls.chunk + cls.nextSlot * SlotBytes(pages);
    if (!VirtualAlloc(slot, pages * kPage, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
    ++cls.nextSlot;
    ++state.slots;
    return reinterpret_cast<SlotHeader*>(slot);
}

void* AllocateInClass(size_t pages, size_t size, size_t alignment, BlockKind kind) {
    HeapState::ClassState& cls = state.classes[pages];
    SlotHeader* header = cls.freed;
    if (header) {
        cls.freed = header->next;
    } else {
        header = NewSlot(pages, kind);
        if (!header) return nullptr;
    }
    return PlaceBlock(header, pages, size, alignment);
}

void* AllocateLarge(size_t pages, size_t size, size_t alignment) {
    if (state.largeCount == kMaxLargeBlocks) return nullptr;
    char* base = static_cast<char*>(VirtualAlloc(nullptr, SlotBytes(pages), MEM_RESERVE, PAGE_NOACCESS));
    if (!base) return nullptr;
    if (!VirtualAlloc(base, pages * kPage, MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    SlotHeader* header = reinterpret_cast<SlotHeader*>(base);
    state.large[state.largeCount++] = LargeBlock{base, header};
    return PlaceBlock(header, pages, size, alignment);
}

void CountBlock(BlockKind kind, bool guarded) {
    ++(kind == BlockKind::CHeap ? state.cHeapBlocks : state.objects);
    if (!guarded) ++(kind == BlockKind::CHeap ? state.unguardedCHeap : state.unguardedObjects);
}

// Null when the guarded region cannot take the block.
void* AllocateGuarded(size_t size, size_t alignment, BlockKind kind) {
    if (size > (size_t(1) << 30)) return nullptr;
    const size_t pages = (size + alignment + sizeof(SlotHeader) + kPage - 1) / kPage;
    GuardedHeapLock lock;
    Initialise();
    void* block = pages <= kMaxClassPages ? AllocateInClass(pages, size, alignment, kind)
                                          : AllocateLarge(pages, size, alignment);
    if (block) CountBlock(kind, true);
    return block;
}

// The header of a block of this heap; null for a block of the process heap.
SlotHeader* HeaderOf(const void* block, size_t* largeIndex) {
    const char* at = static_cast<const char*>(block);
    *largeIndex = kMaxLargeBlocks;
    if (state.region && at >= state.region && at < state.region + state.chunks * kChunkBytes) {
        const size_t chunk = size_t(at - state.region) / kChunkBytes;
        const size_t pages = state.chunkPages[chunk];
        if (pages == 0) HeapFault();
        char* chunkBase = state.region + chunk * kChunkBytes;
        // A block of size 0 sits right at its guard page, still inside its slot.
        return reinterpret_cast<SlotHeader*>(chunkBase + size_t(at - chunkBase) / SlotBytes(pages) * SlotBytes(pages));
    }
    for (size_t i = 0; i < state.largeCount; ++i) {
        if (at >= state.large[i].base && at <= state.large[i].base + state.large[i].header->pages * kPage) {
            *largeIndex = i;
            return state.large[i].header;
        }
    }
    return nullptr;
}

// False for a block of the process heap, which the caller frees there.
bool FreeGuarded(void* block) {
    GuardedHeapLock lock;
    size_t largeIndex;
    SlotHeader* header = HeaderOf(block, &largeIndex);
    if (!header) return false;
    if (header->magic != kLive || header->block != block) HeapFault();
    header->magic = kFreed;
    if (largeIndex != kMaxLargeBlocks) {
        VirtualFree(state.large[largeIndex].base, 0, MEM_RELEASE);
        state.large[largeIndex] = state.large[--state.largeCount];
        return true;
    }
    HeapState::ClassState& cls = state.classes[header->pages];
    header->next = cls.freed;
    cls.freed = header;
    return true;
}

// The size of a block of this heap; false for one of the process heap.
bool GuardedSize(void* block, size_t* size) {
    GuardedHeapLock lock;
    size_t largeIndex;
    SlotHeader* header = HeaderOf(block, &largeIndex);
    if (!header) return false;
    if (header->magic != kLive || header->block != block) HeapFault();
    *size = header->size;
    return true;
}

void* Allocate(size_t size, size_t alignment, BlockKind kind) {
    if (void* block = AllocateGuarded(size, alignment, kind)) return block;
    // The process heap aligns to 8 bytes at least, and no more is promised.
    if (alignment > 8) return nullptr;
    void* block = __real_malloc(size ? size : 1);
    if (block) {
        GuardedHeapLock lock;
        CountBlock(kind, false);
    }
    return block;
}

void* AllocateCHeap(size_t size) { return Allocate(size, 1, BlockKind::CHeap); }

void Free(void* block) {
    if (block && !FreeGuarded(block)) __real_free(block);
}

void* NewBlock(size_t size, size_t alignment) {
    void* block = Allocate(size, alignment, BlockKind::Object);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

extern "C" {

void* __wrap_malloc(size_t size) { return AllocateCHeap(size); }

void* __wrap_calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    void* block = AllocateCHeap(count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}

void* __wrap_realloc(void* block, size_t size) {
    if (!block) return AllocateCHeap(size);
    if (size == 0) {
        Free(block);
        return nullptr;
    }
    size_t old = 0;
    if (!GuardedSize(block, &old)) return __real_realloc(block, size);
    void* moved = AllocateCHeap(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    Free(block);
    return moved;
}

void __wrap_free(void* block) { Free(block); }

}  // extern "C"

void* operator new(size_t size) { return NewBlock(size, 1); }
void* operator new[](size_t size) { return NewBlock(size, 1); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 1, BlockKind::Object); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 1, BlockKind::Object); }
void* operator new(size_t size, std::align_val_t alignment) { return NewBlock(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewBlock(size, size_t(alignment)); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Free(block); }

namespace fuzz {

HeapCounts CountHeapBlocks() {
    GuardedHeapLock lock;
    return HeapCounts{state.cHeapBlocks, state.unguardedCHeap, state.objects, state.unguardedObjects};
}

bool EndsAtGuardPage(const void* block, size_t size) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(block) + size;
    if (end % kPage != 0) return false;
    MEMORY_BASIC_INFORMATION page;
    if (!VirtualQuery(reinterpret_cast<const void*>(end), &page, sizeof page)) return false;
    return page.State != MEM_COMMIT || (page.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0;
}

}  // namespace fuzz
