/*
 * Converts between narrow and wide text with the platform's two-step calls: one to measure, one to
 * convert into a buffer of that size. Conversion to wide text falls back to the ANSI code page
 * when the first code page yields nothing. Failures come back as null or as an empty string.
 */
#include "util/utilexternal.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Scoped.h"

namespace {

// Converts `length` bytes into a new zero-filled block; null when the heap fails.
// `written` receives the characters converted (0 when the conversion failed).
HeapPtr<wchar_t> Convert(UINT codePage, const char* text, int length, int* written) {
    int size = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (size < 0) size = 0;
    // The extra element keeps room for the terminator and makes the block non-empty even when
    // nothing was converted.
    HeapPtr<wchar_t> result(static_cast<wchar_t*>(std::calloc(static_cast<size_t>(size) + 1, sizeof(wchar_t))));
    *written = 0;
    if (result && size > 0) *written = MultiByteToWideChar(codePage, 0, text, length, result.get(), size);
    return result;
}

}  // namespace

wchar_t* Utf8ToWide(uint32_t codePage, const char* text, size_t length, size_t* outLength) {
    if (!text) return nullptr;
    // A length of -1 means that the text is NUL-terminated.
    if (length == static_cast<size_t>(-1)) length = std::strlen(text);
    // The platform takes a signed 32-bit count.
    if (length > static_cast<size_t>(INT_MAX)) return nullptr;
    // Code page 0 selects UTF-8 here, although the platform itself reads 0 as the ANSI code page.
    const UINT page = codePage == 0 ? CP_UTF8 : codePage;
    const int count = static_cast<int>(length);

    int written = 0;
    HeapPtr<wchar_t> result = Convert(page, text, count, &written);
    if (!result) return nullptr;
    // Empty input also passes through here: both conversions give 0 and the caller receives an
    // empty string, not null.
    if (written == 0) {
        result.reset();
        result = Convert(CP_ACP, text, count, &written);
        if (!result) return nullptr;
    }
    result.get()[written] = L'\0';
    // Counts up to the first NUL, so it can be less than `written`: "a", NUL, "b" reports 1.
    if (outLength) *outLength = std::wcslen(result.get());
    // The caller now owns the calloc block and must free it.
    return result.release();
}

std::wstring Utf8ToWideString(const char* text, size_t length) {
    // Unlike Utf8ToWide, a length of -1 is not measured here; it exceeds INT_MAX and gives an
    // empty string.
    if (!text || length == 0 || length > static_cast<size_t>(INT_MAX)) return std::wstring();
    const int count = static_cast<int>(length);
    for (UINT page : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const int size = MultiByteToWideChar(page, 0, text, count, nullptr, 0);
        if (size <= 0) continue;
        std::wstring wide(static_cast<size_t>(size), L'\0');
        const int written = MultiByteToWideChar(page, 0, text, count, &wide[0], size);
        if (written <= 0) continue;
        // NULs inside the text are kept, since the length comes from the conversion.
        wide.resize(static_cast<size_t>(written));
        return wide;
    }
    return std::wstring();
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
    // With an explicit count the platform adds no terminator, so `size` is exactly the number of
    // text bytes.
    const int count = static_cast<int>(text.size());
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), count, &result[0], size, nullptr, nullptr);
    result.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return result;
}
