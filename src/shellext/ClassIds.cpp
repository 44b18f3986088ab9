/*
 * Builds the class identifiers as text and as binary from one template of fixed digits, an index
 * and the extension version. The two forms are put together separately, so a changed digit or
 * field has to change in both.
 */
#include "shellext/ClassIds.h"

#include "util/string/strfmt.h"

namespace {
// Data1 carries the index in its low byte; Data3 and the first two bytes of
// Data4 carry the version.
constexpr uint32_t kClassIdData1 = 0x3D71C200;
constexpr uint16_t kClassIdData2 = 0xB71E;
constexpr uint8_t kClassIdNode[6] = {0xB0, 0x4F, 0x19, 0xD6, 0xE8, 0x53};
}  // namespace

const std::wstring ClassIdStrings[kClassIdCount] = {
    FormatClassId(0), FormatClassId(1), FormatClassId(2), FormatClassId(3),
    FormatClassId(4), FormatClassId(5), FormatClassId(6),
};

std::wstring FormatExtensionVersion() {
    return FormatToString(L"%d.%d.%d", ExtensionVersion.major, ExtensionVersion.minor,
                          ExtensionVersion.patch);
}

std::wstring FormatClassId(uint8_t index) {
    return FormatToString(L"{3D71C2%02X-B71E-%04X-%02X%02X-B04F19D6E853}", int(index),
                          ExtensionVersion.major, ExtensionVersion.minor, ExtensionVersion.patch);
}

CLSID ClassIdGuid(uint8_t index) {
    CLSID id;
    // The low byte of the base is zero, so index 4 gives 0x3D71C204, the first group of the text
    // form.
    id.Data1 = kClassIdData1 | index;
    id.Data2 = kClassIdData2;
    id.Data3 = uint16_t(ExtensionVersion.major);
    // Minor and patch must stay below 256: the cast would cut a larger number, while %02X prints
    // it whole.
    id.Data4[0] = uint8_t(ExtensionVersion.minor);
    id.Data4[1] = uint8_t(ExtensionVersion.patch);
    for (int i = 0; i < 6; ++i) id.Data4[2 + i] = kClassIdNode[i];
    return id;
}

bool IsClassId(REFCLSID clsid, uint8_t index) {
    return IsEqualCLSID(clsid, ClassIdGuid(index)) != FALSE;
}
