/*
 * Widens the packed text block one byte per character, then cuts the widened copy into a start
 * pointer and a length for each string id.
 */
#include "util/BuiltinStrings.h"

const wchar_t* BuiltinStrings[LocalizedStringCount];
uint16_t BuiltinStringLengths[LocalizedStringCount];

void WidenBuiltinStrings() {
    const size_t size = BuiltinEnglishTextSize;
    for (size_t i = 0; i < size; ++i) {
        BuiltinWideText[i] = static_cast<unsigned char>(BuiltinEnglishText[i]);
    }
    size_t start = 0;
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        // The block always ends in a zero byte; never walk beyond it.
        if (start >= size) start = size - 1;
        size_t end = start;
        // The end is sought in the narrow block, so a NUL restored from 0x01 does not cut the
        // text: 'a', 0x01, 'b' has length 3.
        for (; end < size && BuiltinEnglishText[end] != '\0'; ++end) {
            if (BuiltinWideText[end] == 0x0001) BuiltinWideText[end] = L'\0';
        }
        BuiltinStrings[id] = BuiltinWideText + start;
        BuiltinStringLengths[id] = static_cast<uint16_t>(end - start);
        start = end + 1;
    }
}
