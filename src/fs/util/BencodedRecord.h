// Small bencoded records that the agent keeps in files and named streams
// (folder records, placeholder status).
#pragma once

#include <cstdint>

#include "fs/util/Handle.h"
#include "util/Bencode.h"

// A record is a few dozen bytes; anything larger is not one the agent wrote,
// and reading it would only let outside input size our allocation and the
// parser's work (the shell reads records on every paint).
constexpr uint64_t kMaxRecordSize = 64u << 10;

// The value that the whole content of an open handle holds, read with one read
// at the size the handle itself reports. Of type none when the content is
// empty, larger than kMaxRecordSize, cannot be sized, reads short or holds no
// well-formed list or dictionary. Throws std::bad_alloc (from the standard
// library) when memory runs out.
BencodedDict ReadBencodedRecord(TervaneHandle& handle);
