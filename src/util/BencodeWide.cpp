// UTF-16 text of a bencoded string value.
#include "util/Bencode.h"

#include "core/Scoped.h"
#include "util/utilexternal.h"

std::wstring BencodedDict::ToWideString() const {
    const BencodedString* bytes = StringValue();
    if (!bytes || bytes->empty()) return std::wstring();
    size_t length = 0;
    HeapPtr<wchar_t> text(Utf8ToWide(0, bytes->data(), bytes->size(), &length));
    // The text ends at its first NUL, as the C string it is handed on as.
    return text ? std::wstring(text.get()) : std::wstring();
}
