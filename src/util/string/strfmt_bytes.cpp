// Directives over byte strings: escapes ('U', 'e'), a byte range as text
// ('m'), a byte vector ('B') and a 20-byte digest ('H', 'h') in hexadecimal.
#include <algorithm>
#include <cstring>

#include "core/StdAfx.h"
#include "util/string/strfmt_internal.h"

namespace {

constexpr size_t kVectorByteLimit = 1024;
constexpr size_t kDigestBytes = 20;

bool KeptInUrl(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '/' || byte == '_' || byte == '~';
}

bool KeptNever(unsigned char) { return false; }

// The bytes a directive reads: `precision` bytes when given (NULs included),
// else up to the NUL. An unreadable pointer reads its stand-in text instead,
// never more than that text.
struct ByteSpan {
    const char* bytes;
    size_t count;
};

ByteSpan BytesToRead(const char* bytes, int precision) {
    if (const char* standIn = UnreadablePointerText(bytes)) return {standIn, TextLength(standIn, precision)};
    return {bytes, precision >= 0 ? static_cast<size_t>(precision) : std::strlen(bytes)};
}

// Escapes through a small block: output stops at the sink's limit, so no
// more bytes are read than can still show.
void WriteEscaped(FormatSink& sink, const char* bytes, int precision, bool (*kept)(unsigned char),
                  int tooLongLine) {
    ByteSpan span = BytesToRead(bytes, precision);
    // Three characters per byte must stay below 2^31.
    TERVANE_ASSERT(span.count <= 0x7FFFFFFFu / 3, kFormatterSource, tooLongLine);
    static const char hex[] = "0123456789abcdef";
    char block[256];
    size_t used = 0;
    for (size_t i = 0; i < span.count && !SinkFull(sink); ++i) {
        unsigned char byte = static_cast<unsigned char>(span.bytes[i]);
        if (kept(byte)) {
            block[used++] = static_cast<char>(byte);
        } else {
            block[used++] = '%';
            block[used++] = hex[byte >> 4];
            block[used++] = hex[byte & 15];
        }
        if (used > sizeof block - 3) {
            PutNarrow(sink, block, used);
            used = 0;
        }
    }
    PutNarrow(sink, block, used);
}

}  // namespace

void WriteUrlEscaped(FormatSink& sink, const char* bytes, int precision) {
    WriteEscaped(sink, bytes, precision, KeptInUrl, kUrlEscapeTooLongLine);
}

void WriteAllEscaped(FormatSink& sink, const char* bytes, int precision) {
    WriteEscaped(sink, bytes, precision, KeptNever, kAllEscapeTooLongLine);
}

void WriteByteRange(FormatSink& sink, const char* bytes, const FormatSpec& spec) {
    // Without a precision the caller gave no byte count: nothing is read.
    if (spec.precision < 0) return;
    ByteSpan span = BytesToRead(bytes, spec.precision);
    WriteText(sink, span.bytes, span.count, spec.width, spec.flags);
}

void WriteByteVector(FormatSink& sink, const std::vector<uint8_t>* bytes, uint32_t flags) {
    if (UnreadablePointerText(bytes) != nullptr) return;
    size_t count = std::min(bytes->size(), kVectorByteLimit);
    for (size_t i = 0; i < count && !SinkFull(sink); ++i)
        WriteInteger(sink, (*bytes)[i], 16, 1, 2, flags | kFlagUpper);
}

void WriteDigest(FormatSink& sink, const uint8_t* digest, uint32_t flags) {
    if (UnreadablePointerText(digest) != nullptr) return;
    for (size_t i = 0; i < kDigestBytes; i += 4) {
        uint32_t word = static_cast<uint32_t>(digest[i]) << 24 | static_cast<uint32_t>(digest[i + 1]) << 16 |
                        static_cast<uint32_t>(digest[i + 2]) << 8 | digest[i + 3];
        WriteInteger(sink, word, 16, -1, 8, flags);
    }
}
