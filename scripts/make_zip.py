#!/usr/bin/env python3
"""Makes a zip archive whose bytes depend on the entries alone.

usage: make_zip.py OUTPUT FILE...

Each FILE becomes one deflated entry named by its file name, in the order
given. Every entry gets the same date and attributes, so that two builds from
the same files give the same archive.
"""
import os
import sys
import zipfile

# The earliest date a zip entry can carry.
FIXED_DATE = (1980, 1, 1, 0, 0, 0)
# A regular file, readable by everyone, as made on a Unix host.
FIXED_ATTRIBUTES = 0o100644 << 16


def entry_info(name, compression=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.compress_type = compression
    info.create_system = 3
    info.external_attr = FIXED_ATTRIBUTES
    return info


def write_zip(output, entries):
    """Writes (ZipInfo, bytes) pairs to `output`, replacing it only when complete."""
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w", compresslevel=9) as archive:
        for info, data in entries:
            archive.writestr(info, data)
    os.replace(partial, output)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__.strip())
    entries = []
    for path in argv[1:]:
        with open(path, "rb") as f:
            entries.append((entry_info(os.path.basename(path)), f.read()))
    write_zip(argv[0], entries)


if __name__ == "__main__":
    main(sys.argv[1:])
