#include "contextmenu/LanguageReport.h"

#include <cstring>

const char* const kUnknownStringsHeader = "*******\r\nList of unknown strings in the language file:\r\n*******\r\n";
const char* const kNotFoundStringsHeader =
    "*******\r\nList of strings not found in the language file:\r\n*******\r\n";

namespace {

void AppendText(ByteBuffer& out, const char* text) { out.Append(text, std::strlen(text), 1); }

void AppendByte(ByteBuffer& out, uint8_t byte) { out.Append(&byte, 1, 1); }

}  // namespace

void AppendReportLine(LanguageReport& report, const char* header, const wchar_t* text, int32_t length) {
    ByteBuffer& out = report.bytes.get();
    if (!report.lastHeader || std::strcmp(header, report.lastHeader) != 0) {
        if (report.lastHeader) AppendText(out, "\r\n\r\n");
        AppendText(out, header);
        report.lastHeader = header;
    }
    bool ordinary = false;  // a character other than NUL, CR and LF was written
    uint8_t last = 0;       // the low 8 bits of the last such character
    for (int32_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'\0') {
            AppendText(out, "||");
        } else if (c == L'\r') {
            AppendText(out, "\\r");
        } else if (c == L'\n') {
            AppendText(out, "\\n");
        } else {
            last = static_cast<uint8_t>(c & 0xFF);
            ordinary = true;
            // A character whose low 8 bits are a line end is escaped as one,
            // or it would split its text over two lines of the report.
            if (last == '\r') {
                AppendText(out, "\\r");
            } else if (last == '\n') {
                AppendText(out, "\\n");
            } else {
                AppendByte(out, last);
            }
        }
    }
    // Read back, the star keeps trailing blanks and marks an empty text.
    if (!ordinary || last == 0x00 || last == 0x09 || last == 0x20) AppendByte(out, '*');
    AppendText(out, "\r\n");
}
