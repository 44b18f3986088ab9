// The value dump and the formatter's 'D' directive.
#include "util/ValueDump.h"

#include <cstring>

#include "util/BencodeWalk.h"
#include "util/string/strfmt.h"
#include "util/string/strfmt_internal.h"

namespace {

// Keys whose string values are shown as hexadecimal; the match is exact and respects case.
const char* const HexDisplayKeys[] = {"share", "peer", "tree_hash", "pieces_hash", "hash",
                                      "pk",    "p",    "sig",       "owner",       "have_pieces_hash"};
const char* const MaskedKeys[] = {"secret"};

// Compares as C strings, so a key counts only up to its first NUL. The table size is passed in
// because an array parameter loses it.
bool KeyIn(const BencodedString& key, const char* const* table, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(key.c_str(), table[i]) == 0) return true;
    return false;
}

// Chooses how a dictionary entry's string is shown: "hash" gives hexadecimal, "secret" the mask,
// and a key in neither table plain quoting.
uint32_t ModeOfKey(const BencodedString& key) {
    if (KeyIn(key, HexDisplayKeys, sizeof HexDisplayKeys / sizeof *HexDisplayKeys)) return kDumpHex;
    if (KeyIn(key, MaskedKeys, sizeof MaskedKeys / sizeof *MaskedKeys)) return kDumpMasked;
    return kDumpQuoted;
}

// The result of Append is not checked, here or in the callers: the buffer remembers a failure in
// `failed`, and later appends then add nothing.
void AppendText(ByteBuffer& buffer, const char* text) { buffer.Append(text, std::strlen(text), 1); }

// Bytes from 0x7F up pass unchanged, so UTF-8 text stays readable. The parameter is unsigned
// because a signed char would make those bytes negative and thus less than 0x20.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void AppendString(ByteBuffer& buffer, const BencodedString& bytes, uint32_t mode) {
    switch (mode) {
    case kDumpHex:
        AppendText(buffer, "\"");
        for (unsigned char byte : bytes) buffer.AppendFormat("%X", static_cast<unsigned>(byte));
        AppendText(buffer, "\"");
        break;
    case kDumpMasked:
        // Secrets never reach a log: the mask alone, not one byte of the value.
        AppendText(buffer, "\"***\"");
        break;
    default:
        AppendQuoted(buffer, bytes.data(), bytes.size());
        break;
    }
}

// Visitor handed to WalkBencoded. Enter writes what stands before and in a value, Leave closes a
// container; nesting is tracked by the walk, so the writer holds only the buffer and the root's
// mode. A dictionary with a = 1 and b = [2, 3] comes out as { "a": 1, "b": [ 2, 3 ] }.
class DumpWriter {
public:
    DumpWriter(ByteBuffer& buffer, uint32_t rootMode) : buffer_(buffer), rootMode_(rootMode) {}

    void Enter(const BencodedDict& value, const BencodedString* key, size_t index, size_t depth) {
        // The comma goes before each element but the first, so no trailing one has to be removed;
        // the root has no siblings and gets none.
        if (depth > 0 && index > 0) AppendText(buffer_, ", ");
        // List elements and the root come without a key and start directly with their value.
        if (key) {
            AppendQuoted(buffer_, key->data(), key->size());
            AppendText(buffer_, ": ");
        }
        switch (value.type()) {
        case BencodedDict::Int32:
        case BencodedDict::Int64: {
            // Ample room: a signed 64-bit number takes at most 20 characters.
            char text[64];
            int written = FormatToBuffer(text, sizeof text, "%Ld", value.IntValue());
            buffer_.Append(text, static_cast<size_t>(written), 1);
            break;
        }
        case BencodedDict::Bool: AppendText(buffer_, value.BoolValue() ? "true" : "false"); break;
        case BencodedDict::String: {
            // The root has no key to judge by, so the caller's mode applies to it; below it the
            // key decides.
            uint32_t mode = depth == 0 ? rootMode_ : key ? ModeOfKey(*key) : kDumpQuoted;
            AppendString(buffer_, *value.StringValue(), mode);
            break;
        }
        case BencodedDict::List: AppendText(buffer_, "[ "); break;
        case BencodedDict::Dict: AppendText(buffer_, "{ "); break;
        default: break;
        }
    }

    void Leave(const BencodedDict& container, size_t) {
        // Expects a list or a dictionary; whatever is not a list is closed as a dictionary.
        AppendText(buffer_, container.type() == BencodedDict::List ? " ]" : " }");
    }

private:
    ByteBuffer& buffer_;
    uint32_t rootMode_;
};

}  // namespace

// Returns no status: the caller has to look at the buffer's `failed` to learn whether the text is
// complete. The mode matters only when `value` is itself a string.
void DumpValue(ByteBuffer& buffer, const BencodedDict& value, uint32_t mode) {
    DumpWriter writer(buffer, mode);
    WalkBencoded(value, writer);
}

// Copies stretches of ordinary bytes in one piece and stops only at those that need an escape. For
// a"b it appends a, then \", then b, all between quotes. Null `bytes` gives an empty pair of
// quotes.
void AppendQuoted(ByteBuffer& buffer, const char* bytes, size_t count) {
    AppendText(buffer, "\"");
    size_t next = 0;
    while (bytes && next < count) {
        size_t run = next;
        while (run < count && !NeedsEscape(static_cast<unsigned char>(bytes[run]))) ++run;
        buffer.Append(bytes + next, run - next, 1);
        // The text ended in an ordinary run, so there is no byte left to escape and bytes[run]
        // must not be read.
        if (run == count) break;
        const unsigned char byte = static_cast<unsigned char>(bytes[run]);
        next = run + 1;
        // The backslash is common to all escapes; the switch adds only what follows it.
        AppendText(buffer, "\\");
        switch (byte) {
        case 0x08: AppendText(buffer, "b"); break;
        case 0x09: AppendText(buffer, "t"); break;
        case 0x0A: AppendText(buffer, "n"); break;
        case 0x0C: AppendText(buffer, "f"); break;
        case 0x0D: AppendText(buffer, "r"); break;
        case '"': AppendText(buffer, "\""); break;
        case '\\': AppendText(buffer, "\\"); break;
        default: buffer.AppendFormat(buffer.octalEscapes ? "u0%03o" : "u00%02x", static_cast<unsigned>(byte)); break;
        }
    }
    AppendText(buffer, "\"");
}

void WriteValueDumpDirective(FormatSink& sink, const void* value) {
    if (!value) return;
    const BencodedDict& dict = *static_cast<const BencodedDict*>(value);
    // Only a dictionary is dumped; other types print the word "invalid", while a null value prints
    // nothing.
    if (dict.type() != BencodedDict::Dict) {
        WriteText(sink, "invalid", 7, -1, 0);
        return;
    }
    // The first block lets dumps of up to 4096 bytes do without a reallocation, and the scope
    // frees it on each return.
    ScopedByteBuffer dump(4096);
    DumpValue(dump.get(), dict, kDumpQuoted);
    // A dump that lost a piece to exhausted memory is left out whole.
    if (dump->failed) return;
    const char* text = reinterpret_cast<const char*>(dump->data);
    // The dump carries no terminator, so its length must go along with the pointer.
    size_t length = dump->length;
    if (const void* nul = std::memchr(text, 0, length)) length = static_cast<const char*>(nul) - text;
    // The directive's width and precision do not apply to the dump.
    WriteText(sink, text, length, -1, 0);
}
