#include "contextmenu/LanguageText.h"

#include <cwchar>

#include "util/BuiltinStrings.h"
#include "util/utilexternal.h"

wchar_t* DecodeLanguageText(const uint8_t* bytes, size_t size) {
    const char* text = reinterpret_cast<const char*>(bytes);
    // The NUL behind the bytes goes into the conversion too: an empty text then
    // still converts (to an empty one) instead of falling to the ANSI code page.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return Utf8ToWide(0, text + 3, size - 3 + 1, nullptr);
    }
    return Utf8ToWide(0, text, size + 1, nullptr);
}

wchar_t* UnescapeLine(wchar_t* line) {
    // The result is never longer than what has been read, so it can be
    // written over the line as it is read.
    const wchar_t* in = line;
    wchar_t* out = line;
    while (*in != L'\0') {
        if (*in == L'\\') {
            const wchar_t escaped = in[1];
            if (escaped == L'\0') break;
            *out++ = escaped == L'n' ? L'\n' : escaped == L'r' ? L'\r' : escaped;
            in += 2;
        } else if (in[0] == L'|' && in[1] == L'|') {
            *out++ = L'\0';
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    *out = L'\0';
    return out;
}

bool LanguageLineReader::Next(LanguageLine& line) {
    if (!next_) return false;
    wchar_t* start = next_;
    wchar_t* end = start;
    while (*end != L'\0' && *end != L'\r' && *end != L'\n') ++end;
    wchar_t* after = end;
    while (*after == L'\r' || *after == L'\n') ++after;
    next_ = *after != L'\0' ? after : nullptr;

    *end = L'\0';
    wchar_t* stop = UnescapeLine(start);
    line.blank = stop == start;
    // The star lets a text end in blanks; a line of one '*' is an empty text.
    if (stop != start && stop[-1] == L'*') *--stop = L'\0';
    line.text = start;
    line.length = static_cast<size_t>(stop - start);
    return true;
}

bool IsBuiltinText(size_t id, const wchar_t* text, size_t length) {
    return BuiltinStringLengths[id] == length && std::wmemcmp(BuiltinStrings[id], text, length) == 0;
}
