// Inner pieces of the formatter, shared by its directive writers and by the
// value dump ('D'). Every writer takes the sink first and cuts each piece of
// its output to the room left in the sink; none ever writes past the limit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ByteBuffer;

// Broken invariants of the formatter are reported with these fixed source
// lines, so that a report names the same check in every build.
constexpr const char* kFormatterSource = "strfmt";
constexpr int kNegativePaddingLine = 254;
constexpr int kUrlEscapeTooLongLine = 561;
constexpr int kAllEscapeTooLongLine = 590;

// The output target of one formatting run. The writers copy exactly `count`
// characters and never check the room: the engine cuts first (PutNarrow,
// PutWide) and adds what was written to `count` itself.
struct FormatSink {
    void (*writeNarrow)(FormatSink& sink, const char* text, size_t count);
    void (*writeWide)(FormatSink& sink, const wchar_t* text, size_t count);
    size_t count;  // characters written so far
    size_t limit;  // the most characters this run may write (at most INT_MAX)
    union {
        char* narrowPosition;     // narrow fixed sink: next place to write
        wchar_t* widePosition;    // wide fixed sink
        ByteBuffer* buffer;       // growable sinks
    };
};

// Flag bits passed between the engine and its writers.
enum FormatFlag : uint32_t {
    kFlagLeft = 1,         // '-': pad after the text
    kFlagPlus = 2,         // '+': non-negative signed numbers get '+'
    kFlagSpace = 4,        // ' ': non-negative signed numbers get a space
    kFlagHash = 8,         // '#': integers get "0x"
    kFlagZero = 16,        // '0': integers are filled with zeros after sign and prefix
    kFlagUpper = 32,       // upper-case digits (set by directives only)
    kFlagSigned = 64,      // the value is signed (set by directives only)
    kFlagPoint = 128,      // ':': the last `precision` digits stand after a point
    kFlagWithPort = 256,   // socket address with its port ('A')
    kFlagFromKilo = 512,   // sizes start at kB ('Z'; its unit table always does)
};

// What stands between '%' and the directive letter.
struct FormatSpec {
    uint32_t flags;
    int32_t width;      // -1: none given
    int32_t precision;  // -1: none given
    char lengthModifier;  // 'L', 'l' or 0
};

// The argument list of one run; passed by reference so that every reader
// advances the same list.
struct FormatArgs {
    explicit FormatArgs(va_list source) { va_copy(list, source); }
    ~FormatArgs() { va_end(list); }
    FormatArgs(const FormatArgs&) = delete;
    FormatArgs& operator=(const FormatArgs&) = delete;
    va_list list;
};

inline size_t RoomLeft(const FormatSink& sink) { return sink.limit - sink.count; }
inline bool SinkFull(const FormatSink& sink) { return sink.count >= sink.limit; }

// Put up to `length` characters through the narrow / wide writer, cut to the
// room left; answer how many were written.
size_t PutNarrow(FormatSink& sink, const char* text, size_t length);
size_t PutWide(FormatSink& sink, const wchar_t* text, size_t length);

// `n` copies of `character` through the narrow writer, cut to the room left.
// A negative `n` is a broken invariant and stops the process.
void WritePadding(FormatSink& sink, char character, int n);

// Spaces after a text that began when the sink held `startCount` characters,
// up to `width` characters in all.
void PadAfter(FormatSink& sink, size_t startCount, int width);

// Text of `length` characters, cut to the room left; when anything remains,
// padded with spaces to `width` (before it, or after it with kFlagLeft; a
// text exactly `width` long gets none; width -1: no padding). An empty text,
// or a full sink, writes nothing at all, not even padding. The narrow form
// goes through the narrow writer (widened byte by byte in wide sinks), the
// wide form through the wide writer (low bytes kept in narrow sinks).
void WriteText(FormatSink& sink, const char* text, size_t length, int width, uint32_t flags);
void WriteText(FormatSink& sink, const wchar_t* text, size_t length, int width, uint32_t flags);

// An integer in `base` (2..36, else nothing): spaces, sign, "0x", zeros,
// digits, spaces. `value` is read as int64_t with kFlagSigned. `precision`
// is the minimum digit count (-1: none), with kFlagPoint also the digits
// after a point; it is clamped to the 100-character digit area.
void WriteInteger(FormatSink& sink, uint64_t value, int base, int width, int precision,
                  uint32_t flags);

// Handles the directive `letter` (reading its arguments); false when the
// letter is none of the table's ('c', 's' and 'S' are the loop's own).
bool DispatchDirective(FormatSink& sink, char letter, const FormatSpec& spec, FormatArgs& args);

// One formatting run over a narrow or wide format.
void FormatLoop(FormatSink& sink, const char* format, FormatArgs& args);
void FormatLoop(FormatSink& sink, const wchar_t* format, FormatArgs& args);

// Moves a malloc'd NUL-terminated text into a string object (empty for null)
// and frees the block.
std::string AdoptString(char* text);
std::wstring AdoptString(wchar_t* text);

// The length of a NUL-terminated text, reading at most `precision`
// characters when it is not negative.
size_t TextLength(const char* text, int precision);
size_t TextLength(const wchar_t* text, int precision);

// The stand-in text for a pointer that cannot be read: "<NULL>" for null,
// "<ERROR>" below 0x10000; null for a readable pointer.
inline const char* UnreadablePointerText(const void* pointer) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address == 0) return "<NULL>";
    if (address < 0x10000) return "<ERROR>";
    return nullptr;
}

// Extended directives.
struct SocketAddress;
void WriteFloat(FormatSink& sink, double value, const FormatSpec& spec);
void WriteIPv4(FormatSink& sink, uint32_t address, uint32_t flags, int width, int precision);
void WriteIPv6(FormatSink& sink, const void* address, const FormatSpec& spec);
void WriteSocketAddress(FormatSink& sink, const SocketAddress* address, const FormatSpec& spec);
void WriteSize(FormatSink& sink, int64_t count, uint32_t flags, int width);
void WriteUrlEscaped(FormatSink& sink, const char* bytes, int precision);
void WriteAllEscaped(FormatSink& sink, const char* bytes, int precision);
void WriteByteRange(FormatSink& sink, const char* bytes, const FormatSpec& spec);
void WriteByteVector(FormatSink& sink, const std::vector<uint8_t>* bytes, uint32_t flags);
void WriteDigest(FormatSink& sink, const uint8_t* digest, uint32_t flags);

// 'D': the log text of a bencoded value (`value` points to a BencodedDict).
// Written with WriteText (narrow form); width and precision do not apply.
void WriteValueDumpDirective(FormatSink& sink, const void* value);
