#!/usr/bin/env python3
"""Makes the small language archives that LanguageFiles_test.cpp reads.

usage: make_language_fixtures.py OUTPUT_DIR

Writes languages.zip (an english.txt of a few built-in texts and two language
files), names.zip (entry names for the language list) and noenglish.zip (a
language file without english.txt). The contents are mirrored in the test.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_zip import entry_info, write_zip  # noqa: E402

BOM = b"\xef\xbb\xbf"

ENGLISH = [
    "B",                                       # id 0
    "Folders",                                 # ids 10 and 288
    "Share with %APPNAME%",                    # id 262
    "Save the log||Log files (*.log)||*.log",  # id 250, two embedded NULs
    "Status: *",                               # id 248, "Status: "
    "Sync to this device",                     # id 263
    "Not a built-in text",                     # no id
    "Cancel receiving",                        # id 259
    "Folders",                                 # both ids taken by the first line
    "Remove from this device",                 # id 261
]

# More lines than english.txt, with a byte-order mark, every kind of line end
# and runs of them.
LONGER = BOM + (
    "?\r\n"
    "Ger\u00e4teordner\n"
    "Teilen mit %APPNAME%\r"
    "x||y\r\n"
    "  *\r\n"
    "a\\nb\\\\c\\\r\n"  # a, LF, b, backslash, c; the last backslash is dropped
    "Unused\r\r\n\n"
    "**\r\n"
    "Second Folders\r\n"
    "*\r\n"
    "Extra one\r\n"
    "Extra two\r\n"
).encode("utf-8")

# Fewer lines, no byte-order mark, no line end behind the last line.
SHORTER = "Null\rMappen\nDelen met %APPSHORTNAME%".encode("utf-8")

NAMES = [
    "readme.txt",
    "Zulu!zuZA.txt",
    "alpha!al.txt",
    "NoCode!.txt",
    "Bare!",
    "Many!abcdef.txt",
    "A language name longer than thirty-one bytes!xx.txt",
    "\u00c9mile!em.txt",
    "Dup!d1.txt",
    "Dup!d2.txt",
    "Abc!ac.txt",
    "Ab!ab.txt",
    "Two!!tw.txt",
]


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__.strip())
    out = argv[0]
    english = "".join(line + "\r\n" for line in ENGLISH).encode("ascii")
    write_zip(os.path.join(out, "languages.zip"), [
        (entry_info("english.txt"), english),
        (entry_info("Longer!lo.txt"), LONGER),
        (entry_info("Shorter!sh.txt"), SHORTER),
    ])
    write_zip(os.path.join(out, "names.zip"), [(entry_info(name), b"x\r\n") for name in NAMES])
    write_zip(os.path.join(out, "noenglish.zip"), [(entry_info("German!de.txt"), b"Empfang abbrechen\r\n")])


if __name__ == "__main__":
    main(sys.argv[1:])
