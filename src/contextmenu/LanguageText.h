// The text format of the language files and the override file: UTF-8 with an
// optional byte-order mark, lines, escapes and the closing star.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a language text as a new NUL-terminated UTF-16 text (calloc;
// the caller frees), a leading byte-order mark skipped; null when it cannot be
// converted (for fewer than INT_MAX bytes: when memory ran out). A NUL must
// follow the `size` bytes.
wchar_t* DecodeLanguageText(const uint8_t* bytes, size_t size);

// Resolves the escapes of a NUL-terminated line in place: "\n" a line feed,
// "\r" a carriage return, a backslash before any other character that
// character, a backslash at the end dropped, "||" a NUL. Answers the NUL
// written behind the result, so that NULs from "||" count in its length.
wchar_t* UnescapeLine(wchar_t* line);

// One line of a language text, cut out of the text in place.
struct LanguageLine {
    wchar_t* text;  // the unescaped line, NUL-terminated
    size_t length;  // its characters, NULs from "||" included
    bool blank;     // empty after unescaping, before the star was removed
};

// Walks a NUL-terminated text line by line, overwriting it. A line ends at the
// first CR, LF or NUL; the run of CR and LF behind it is passed over, so only
// a text that begins with a line end has an empty line (its first). Each line
// is unescaped and loses one trailing '*'.
class LanguageLineReader {
public:
    explicit LanguageLineReader(wchar_t* text) : next_(text && *text ? text : nullptr) {}

    // The next line; false when the text has no more.
    bool Next(LanguageLine& line);

private:
    wchar_t* next_;  // start of the next line; null behind the last
};

// The built-in text of `id` is exactly these `length` characters (embedded
// NULs included).
bool IsBuiltinText(size_t id, const wchar_t* text, size_t length);
