// The host's report: sections of readable lines, each check marked "ok" or
// "FAIL" with what was expected, printed as it goes (so that a crash of a
// handler still leaves the lines before it) and kept for report.txt.
#pragma once

#include <cstdio>
#include <string>

#include "core/StdAfx.h"

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], size, nullptr,
                        nullptr);
    return bytes;
}

inline std::wstring Widen(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &text[0], size);
    return text;
}

inline std::wstring Hex(uint32_t value, int digits = 8) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%0*X", digits, value);
    return text;
}

class HostReport {
public:
    void Title(const std::wstring& text) { Line(text); }
    void Section(const std::wstring& title) {
        Line(L"");
        Line(title);
    }
    // A line shown for the reader and compared with nothing: never marked ok.
    void Info(const std::wstring& text) { Line(text.empty() ? text : L"        " + text); }

    // A line the sample folder decides: ok when observed is what was expected.
    bool Compare(const std::wstring& what, const std::wstring& observed,
                 const std::wstring& expected) {
        return Check(observed == expected, what + L": " + observed, expected);
    }
    bool Check(bool ok, const std::wstring& text, const std::wstring& expected = L"") {
        ++checks_;
        if (ok) {
            Line(L"  ok    " + text);
            return true;
        }
        ++failures_;
        Line(L"  FAIL  " + text);
        if (!expected.empty()) Line(L"        expected: " + expected);
        return false;
    }
    // Something the run needs and could not find: every check that depends on
    // it counts as failed, so that a missing piece never reads as a pass.
    void Missing(const std::wstring& text, int dependentChecks = 1) {
        checks_ += dependentChecks;
        failures_ += dependentChecks;
        Line(L"  MISS  " + text);
    }

    int checks() const { return checks_; }
    int failures() const { return failures_; }
    const std::string& text() const { return text_; }

private:
    void Line(const std::wstring& line) {
        std::string bytes = Utf8(line) + "\n";
        fwrite(bytes.data(), 1, bytes.size(), stdout);
        fflush(stdout);
        text_ += bytes;
    }

    std::string text_;
    int checks_ = 0;
    int failures_ = 0;
};
