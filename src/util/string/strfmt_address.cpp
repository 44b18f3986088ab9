// Address directives: IPv4 ('I'), IPv6 ('V') and socket addresses ('a', 'A').
#include "core/StdAfx.h"

#include <ws2tcpip.h>

#include <cstring>

#include "util/string/SocketAddress.h"
#include "util/string/strfmt_internal.h"

namespace {

// Writes IPv4, IPv6 and socket addresses through the shared integer and text writers, which cut
// output to the sink's room. The socket writer picks the IPv4 or IPv6 form, appends the port if
// asked, and pads last, once the whole length is known.
constexpr uint8_t kFamilyIPv4 = 2;

// Room for every text inet_ntop makes of an IPv6 address, the forms with a
// dotted IPv4 tail included.
constexpr size_t kIPv6TextSize = INET6_ADDRSTRLEN;

// The inet_ntop text of a 16-byte address, "<ERROR>" when it fails, or the
// stand-in of an unreadable pointer.
const char* IPv6Text(const void* address, char (&area)[kIPv6TextSize]) {
    if (const char* standIn = UnreadablePointerText(address)) return standIn;
    if (inet_ntop(AF_INET6, const_cast<void*>(address), area, sizeof area) == nullptr) return "<ERROR>";
    return area;
}

bool IsIPv4Mapped(const uint8_t* address) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(address, prefix, sizeof prefix) == 0;
}

uint32_t BigEndian32(const uint8_t* bytes) {
    // Each cast precedes its shift because a byte of 128 or more, promoted to int, would overflow
    // when shifted by 24. Bytes 10, 0, 0, 1 give 0x0A000001.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

void WriteIPv4(FormatSink& sink, uint32_t address, uint32_t flags, int width, int precision) {
    size_t start = sink.count;
    int octetWidth = -1;
    bool padWhole = true;
    if (flags & kFlagZero) {
        if ((flags & kFlagLeft) && width != 0) {
            octetWidth = 3;
        } else {
            octetWidth = width;
            padWhole = false;
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) PutNarrow(sink, ".", 1);
        WriteInteger(sink, (address >> shift) & 255, 10, octetWidth, precision, flags);
    }
    if (padWhole) PadAfter(sink, start, width);
}

void WriteIPv6(FormatSink& sink, const void* address, const FormatSpec& spec) {
    char area[kIPv6TextSize];
    const char* text = IPv6Text(address, area);
    WriteText(sink, text, TextLength(text, spec.precision), spec.width, spec.flags);
}

void WriteSocketAddress(FormatSink& sink, const SocketAddress* address, const FormatSpec& spec) {
    size_t start = sink.count;
    bool withPort = (spec.flags & kFlagWithPort) != 0;
    if (const char* standIn = UnreadablePointerText(address)) {
        WriteText(sink, standIn, TextLength(standIn, spec.precision), -1, 0);
    } else if (address->family == kFamilyIPv4 || IsIPv4Mapped(address->address)) {
        // Width 0 turns off padding here whatever the flags; the last line pads address and port
        // together.
        WriteIPv4(sink, BigEndian32(address->address + 12), spec.flags, 0, spec.precision);
    } else {
        char area[kIPv6TextSize];
        const char* text = IPv6Text(address->address, area);
        // Brackets keep the port's colon apart from the address's own, as in [::1]:80.
        if (withPort) PutNarrow(sink, "[", 1);
        WriteText(sink, text, TextLength(text, spec.precision), -1, 0);
        if (withPort) PutNarrow(sink, "]", 1);
    }
    if (withPort && UnreadablePointerText(address) == nullptr) {
        PutNarrow(sink, ":", 1);
        WriteInteger(sink, address->port, 10, -1, spec.precision, 0);
    }
    PadAfter(sink, start, spec.width);
}
