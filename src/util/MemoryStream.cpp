/*
 * Serves minizip's file callbacks from a MemoryStream record, whose address travels through
 * minizip first as the path and then as the stream handle. Read, tell and seek share the record's
 * offset, so the record and its bytes must outlive the open archive.
 */
#include "util/MemoryStream.h"

#include <cstring>

namespace {

MemoryStream* AsStream(voidpf stream) { return static_cast<MemoryStream*>(stream); }

uLong ZCALLBACK MemoryStreamWrite(voidpf opaque, voidpf stream, const void* buffer, uLong count) {
    // Zero bytes written tells minizip that the write failed; the range is read-only.
    return 0;
}

// There is nothing to free, because open allocated nothing.
int ZCALLBACK MemoryStreamClose(voidpf opaque, voidpf stream) { return 0; }

}  // namespace

voidpf ZCALLBACK MemoryStreamOpen(voidpf opaque, const void* path, int mode) {
    // The offset is left as it stands, so the record must be positioned before it is opened.
    return const_cast<void*>(path);
}

uLong ZCALLBACK MemoryStreamRead(voidpf opaque, voidpf stream, void* buffer, uLong count) {
    MemoryStream* s = AsStream(stream);
    // This test must precede the subtraction, which would wrap for an offset past the end.
    if (s->offset >= s->size) return 0;
    const uint64_t left = s->size - s->offset;
    const uint64_t n = count < left ? count : left;
    if (n == 0) return 0;
    std::memcpy(buffer, s->base + s->offset, static_cast<size_t>(n));
    s->offset += n;
    return static_cast<uLong>(n);
}

ZPOS64_T ZCALLBACK MemoryStreamTell(voidpf opaque, voidpf stream) { return AsStream(stream)->offset; }

long ZCALLBACK MemoryStreamSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryStream* s = AsStream(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s->offset = offset; break;
    case ZLIB_FILEFUNC_SEEK_CUR: s->offset += offset; break;
    // With size 100, an offset of -22 arrives as a huge unsigned number and the sum wraps to 78.
    case ZLIB_FILEFUNC_SEEK_END: s->offset = s->size + offset; break;
    default: return -1;
    }
    return 0;
}

int ZCALLBACK MemoryStreamError(voidpf opaque, voidpf stream) {
    return static_cast<int>(AsStream(stream)->error);
}

zlib_filefunc64_def MemoryStreamFunctions() {
    zlib_filefunc64_def functions;
    functions.zopen64_file = MemoryStreamOpen;
    functions.zread_file = MemoryStreamRead;
    functions.zwrite_file = MemoryStreamWrite;
    functions.ztell64_file = MemoryStreamTell;
    functions.zseek64_file = MemoryStreamSeek;
    functions.zclose_file = MemoryStreamClose;
    functions.zerror_file = MemoryStreamError;
    functions.opaque = nullptr;
    return functions;
}
