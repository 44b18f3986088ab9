#!/usr/bin/env python3
"""Makes the archive of unusual entries that the zip archive tests read.

usage: make_zip_fixtures.py OUTPUT

The entry names and contents here are mirrored in ZipArchive_test.cpp.
"""
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_zip import entry_info, write_zip  # noqa: E402


def long_name(length, letter):
    """A name of `length` bytes: `letter` repeated, then ".txt"."""
    return letter * (length - 4) + ".txt"


def large_content(size):
    """Bytes that deflate cannot shrink, so that inflating takes several reads."""
    out = bytearray(size)
    x = 1
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def extra_fields():
    # An extended timestamp and a block of an id no reader knows.
    timestamp = struct.pack("<HHBI", 0x5455, 5, 1, 315532800)
    unknown = struct.pack("<HH", 0xCAFE, 6) + b"\x01\x02\x03\x04\x05\x06"
    return timestamp + unknown


def entries():
    yield entry_info("stored.txt", zipfile.ZIP_STORED), b"kept as it is"
    info = entry_info("extra.txt")
    info.extra = extra_fields()
    yield info, b"entry with extra fields"
    yield entry_info("sub/inner.txt"), b"inside a folder"
    yield entry_info("Fran\u00e7ais!fr.txt"), "Synchroniser sur cet appareil".encode()
    yield entry_info("large.bin"), large_content(70000)
    yield entry_info("crc.txt"), b"checksum will not match " * 8
    yield entry_info("inflate.txt"), b"compressed data will be broken " * 8
    yield entry_info("header.txt"), b"local header will be broken " * 8
    yield entry_info(long_name(255, "k")), b"key of 255 bytes"
    yield entry_info(long_name(256, "m")), b"key of 256 bytes"
    yield entry_info(long_name(259, "a")), b"name of 259 bytes"
    yield entry_info(long_name(260, "b")), b"name of 260 bytes"
    yield entry_info(long_name(300, "c")), b"name of 300 bytes"


def central_records(data):
    """(name, offset of the record) of every central-directory record."""
    end = data.rindex(b"PK\x05\x06")
    count, _, offset = struct.unpack_from("<HII", data, end + 10)
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, offset + 28)
        yield data[offset + 46:offset + 46 + name_len].decode(), offset
        offset += 46 + name_len + extra_len + comment_len


def damage(data):
    data = bytearray(data)
    central = dict(central_records(bytes(data)))
    local = {name: struct.unpack_from("<I", data, at + 42)[0] for name, at in central.items()}
    # A CRC that both headers agree on but the contents do not match.
    for at in (local["crc.txt"] + 14, central["crc.txt"] + 16):
        struct.pack_into("<I", data, at, struct.unpack_from("<I", data, at)[0] ^ 0xFFFFFFFF)
    # A first deflate block of the reserved type 3.
    at = local["inflate.txt"]
    name_len, extra_len = struct.unpack_from("<HH", data, at + 26)
    data[at + 30 + name_len + extra_len] = 0xFF
    # A local header without its signature.
    data[local["header.txt"] + 2:local["header.txt"] + 4] = b"\0\0"
    return bytes(data)


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__.strip())
    write_zip(argv[0], list(entries()))
    with open(argv[0], "rb") as f:
        data = damage(f.read())
    with open(argv[0], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
