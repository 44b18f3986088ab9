#include "contextmenu/LanguageReport.h"

#include <cstring>

const char* const kUnknownStringsHeader = "*******\r\nList of unknown strings in the language file:\r\n*******\r\n";
const char* const kNotFoundStringsHeader =
    "*******\r\nList of strings not found in the language file:\r\n*******\r\n";

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

void AppendText(ByteBuffer& out, const char* text) { out.Append(text, std::strlen(text), 1); }

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character that starts at text[i], a surrogate pair taken whole; `used`
// gets its UTF-16 units. A lone surrogate is no character: U+FFFD stands for it.
uint32_t CharacterAt(const wchar_t* text, int32_t i, int32_t length, int32_t& used) {
    const wchar_t c = text[i];
    used = 1;
    if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
        used = 2;
        return 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return kReplacementCharacter;
    return c;
}

// The character in UTF-8, the encoding the override file is read in.
void AppendUtf8(ByteBuffer& out, uint32_t c) {
    uint8_t bytes[4];
    size_t count;
    if (c < 0x80) {
        bytes[0] = uint8_t(c);
        count = 1;
    } else if (c < 0x800) {
        bytes[0] = uint8_t(0xC0 | c >> 6);
        bytes[1] = uint8_t(0x80 | (c & 0x3F));
        count = 2;
    } else if (c < 0x10000) {
        bytes[0] = uint8_t(0xE0 | c >> 12);
        bytes[1] = uint8_t(0x80 | (c >> 6 & 0x3F));
        bytes[2] = uint8_t(0x80 | (c & 0x3F));
        count = 3;
    } else {
        bytes[0] = uint8_t(0xF0 | c >> 18);
        bytes[1] = uint8_t(0x80 | (c >> 12 & 0x3F));
        bytes[2] = uint8_t(0x80 | (c >> 6 & 0x3F));
        bytes[3] = uint8_t(0x80 | (c & 0x3F));
        count = 4;
    }
    out.Append(bytes, count, 1);
}

}  // namespace

void AppendReportLine(LanguageReport& report, const char* header, const wchar_t* text, int32_t length) {
    ByteBuffer& out = report.bytes.get();
    if (!report.lastHeader || std::strcmp(header, report.lastHeader) != 0) {
        if (report.lastHeader) AppendText(out, "\r\n\r\n");
        AppendText(out, header);
        report.lastHeader = header;
    }
    bool ordinary = false;  // a character other than NUL, CR and LF was written
    uint32_t last = 0;      // the last such character
    int32_t used = 1;
    for (int32_t i = 0; i < length; i += used) {
        const uint32_t c = CharacterAt(text, i, length, used);
        if (c == L'\0') {
            AppendText(out, "||");
        } else if (c == L'\r') {
            AppendText(out, "\\r");
        } else if (c == L'\n') {
            AppendText(out, "\\n");
        } else {
            AppendUtf8(out, c);
            last = c;
            ordinary = true;
        }
    }
    // Read back, the star keeps a trailing tab or blank and marks an empty text.
    if (!ordinary || last == L'\t' || last == L' ') AppendText(out, "*");
    AppendText(out, "\r\n");
}
