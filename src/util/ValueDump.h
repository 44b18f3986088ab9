// Readable, JSON-like text of a bencoded value for log lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/Bencode.h"
#include "util/ByteBuffer.h"

// How a string value is shown: as a quoted string, as hexadecimal bytes, or
// masked. Dictionary entries take the mode of their key; everything else 0.
enum ValueDumpMode : uint32_t { kDumpQuoted = 0, kDumpHex = 1, kDumpMasked = 2 };

// Appends the text of `value` (element size 1). Nesting costs heap, not call depth.
void DumpValue(ByteBuffer& buffer, const BencodedDict& value, uint32_t mode);

// Appends the bytes as a quoted string with JSON-style escapes; control bytes
// as \u00XX, or as \u0 and three octal digits when the buffer's octalEscapes is set.
void AppendQuoted(ByteBuffer& buffer, const char* bytes, size_t count);
