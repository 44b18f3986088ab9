// UTF-16 text of a bencoded string value.
#include "util/Bencode.h"

#include <cwchar>

#include "util/utilexternal.h"

std::wstring BencodedDict::ToWideString() const {
    const BencodedString* bytes = StringValue();
    if (!bytes || bytes->empty()) return std::wstring();
    // Exhausted memory must not read as an empty text (an empty owner means
    // something of its own): the conversion reports it as std::bad_alloc.
    std::wstring text = Utf8ToWideString(bytes->data(), bytes->size());
    // The text ends at its first NUL, as the C string it is handed on as.
    text.resize(std::wcslen(text.c_str()));
    return text;
}
