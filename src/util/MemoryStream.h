// In-memory file functions that let minizip read an archive lying in memory.
#pragma once

#include <cstdint>

#include <ioapi.h>

// The "file" handed to minizip: a read-only byte range and a read offset.
struct MemoryStream {
    const uint8_t* base;  // first byte of the archive
    uint64_t size;        // archive length in bytes
    // Next byte to read, counted from base. Kept as a number: a seek may put it
    // anywhere, also past the end, where reads deliver nothing.
    uint64_t offset;
    uint32_t error;  // 0 from construction and never anything else
};

// Answers `path`, which is the address of the archive's MemoryStream.
voidpf ZCALLBACK MemoryStreamOpen(voidpf opaque, const void* path, int mode);
// Copies up to `count` bytes from the offset on; 0 at or past the end.
uLong ZCALLBACK MemoryStreamRead(voidpf opaque, voidpf stream, void* buffer, uLong count);
ZPOS64_T ZCALLBACK MemoryStreamTell(voidpf opaque, voidpf stream);
// Origin start, current or end; every place succeeds, also one past the end.
// Offsets wrap as unsigned 64-bit numbers, so a relative seek by a negative
// amount (minizip passes a long) moves back.
long ZCALLBACK MemoryStreamSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
int ZCALLBACK MemoryStreamError(voidpf opaque, voidpf stream);

// The function set for unzOpen2_64, with a null opaque pointer.
zlib_filefunc64_def MemoryStreamFunctions();
