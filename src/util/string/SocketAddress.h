// The record that the formatter's socket-address directives ('a', 'A') read.
#pragma once

#include <cstdint>

struct SocketAddress {
    uint8_t family;        // 2: IPv4; any other value: IPv6
    uint8_t address[16];   // network order; IPv4 in IPv4-mapped form
    uint16_t port;         // host order
};
