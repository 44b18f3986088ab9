// The formatter's sinks and entry points.
#include "util/string/strfmt.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "core/Scoped.h"
#include "util/ByteBuffer.h"
#include "util/string/strfmt_internal.h"

namespace {

// ByteBuffer::AppendFormat formats into a stack block of this many bytes.
constexpr size_t kAppendBlockSize = 32768;

// Narrow text into wide output widens each byte to the unit of the same
// value; wide text into narrow output keeps the low byte of each unit.
void Widen(wchar_t* out, const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

void Narrow(char* out, const wchar_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
}

void NarrowFixedNarrow(FormatSink& sink, const char* text, size_t count) {
    std::copy(text, text + count, sink.narrowPosition);
    sink.narrowPosition += count;
}

void NarrowFixedWide(FormatSink& sink, const wchar_t* text, size_t count) {
    Narrow(sink.narrowPosition, text, count);
    sink.narrowPosition += count;
}

// A growable sink whose buffer cannot grow writes nothing more; the entry
// point sees the buffer's failed state and answers no text at all.
void NarrowGrowableNarrow(FormatSink& sink, const char* text, size_t count) {
    sink.buffer->Append(text, count, 1);
}

void NarrowGrowableWide(FormatSink& sink, const wchar_t* text, size_t count) {
    if (void* out = sink.buffer->Extend(count, 1)) Narrow(static_cast<char*>(out), text, count);
}

void WideFixedNarrow(FormatSink& sink, const char* text, size_t count) {
    Widen(sink.widePosition, text, count);
    sink.widePosition += count;
}

void WideFixedWide(FormatSink& sink, const wchar_t* text, size_t count) {
    std::copy(text, text + count, sink.widePosition);
    sink.widePosition += count;
}

void WideGrowableNarrow(FormatSink& sink, const char* text, size_t count) {
    if (void* out = sink.buffer->Extend(count, sizeof(wchar_t))) Widen(static_cast<wchar_t*>(out), text, count);
}

void WideGrowableWide(FormatSink& sink, const wchar_t* text, size_t count) {
    sink.buffer->Append(text, count, sizeof(wchar_t));
}

// Fixed sinks answer their count as an int, so they hold at most INT_MAX.
size_t FixedLimit(size_t size) {
    return std::min(size - 1, static_cast<size_t>(INT_MAX));
}

FormatSink FixedSink(char* buffer, size_t size) {
    FormatSink sink{NarrowFixedNarrow, NarrowFixedWide, 0, FixedLimit(size), {}};
    sink.narrowPosition = buffer;
    return sink;
}

FormatSink FixedSink(wchar_t* buffer, size_t size) {
    FormatSink sink{WideFixedNarrow, WideFixedWide, 0, FixedLimit(size), {}};
    sink.widePosition = buffer;
    return sink;
}

FormatSink GrowableSink(ByteBuffer& buffer, char) {
    FormatSink sink{NarrowGrowableNarrow, NarrowGrowableWide, 0, kGrowableSinkLimit, {}};
    sink.buffer = &buffer;
    return sink;
}

FormatSink GrowableSink(ByteBuffer& buffer, wchar_t) {
    FormatSink sink{WideGrowableNarrow, WideGrowableWide, 0, kGrowableSinkLimit, {}};
    sink.buffer = &buffer;
    return sink;
}

template <typename CharT>
CharT* AllocFormatted(const CharT* format, va_list arguments) {
    ByteBuffer buffer{nullptr, 0, 0, false, false};
    FormatSink sink = GrowableSink(buffer, CharT());
    FormatArgs args(arguments);
    FormatLoop(sink, format, args);
    const CharT terminator = 0;
    // A text that lost a piece to exhausted memory is no text at all.
    if (!buffer.Append(&terminator, 1, sizeof(CharT))) {
        std::free(buffer.data);
        return nullptr;
    }
    return reinterpret_cast<CharT*>(buffer.data);
}

template <typename CharT>
int FormatIntoBuffer(CharT* buffer, size_t size, const CharT* format, va_list arguments) {
    if (buffer == nullptr || size == 0) return 0;
    FormatSink sink = FixedSink(buffer, size);
    FormatArgs args(arguments);
    FormatLoop(sink, format, args);
    buffer[sink.count] = 0;
    return static_cast<int>(sink.count);
}

template <typename StringT, typename CharT>
StringT Adopt(CharT* text) {
    HeapPtr<CharT> owned(text);
    if (!owned) return StringT();
    try {
        return StringT(owned.get());
    } catch (const std::bad_alloc&) {
        // Like a text that could not be formatted: no text.
        return StringT();
    }
}

}  // namespace

std::string AdoptString(char* text) { return Adopt<std::string>(text); }
std::wstring AdoptString(wchar_t* text) { return Adopt<std::wstring>(text); }

wchar_t* FormatAllocV(const wchar_t* format, va_list arguments) {
    return AllocFormatted(format, arguments);
}

char* FormatAllocV(const char* format, va_list arguments) {
    return AllocFormatted(format, arguments);
}

std::wstring FormatToString(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    wchar_t* text = FormatAllocV(format, arguments);
    va_end(arguments);
    return AdoptString(text);
}

std::string FormatToString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = FormatAllocV(format, arguments);
    va_end(arguments);
    return AdoptString(text);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = FormatIntoBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

int FormatToBuffer(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = FormatIntoBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

void ByteBuffer::AppendFormat(const char* format, ...) {
    char block[kAppendBlockSize];
    va_list arguments;
    va_start(arguments, format);
    FormatSink sink = FixedSink(block, sizeof block);
    {
        FormatArgs args(arguments);
        FormatLoop(sink, format, args);
    }
    va_end(arguments);
    Append(block, sink.count, 1);
}
