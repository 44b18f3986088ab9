#!/usr/bin/env python3
"""Generates the language files of the language archive.

usage: gen_language_files.py ENGLISH_TXT TRANSLATIONS OUTPUT_DIR

Each language file holds every line of english.txt in the same order, with the
line of an id replaced by the language's text where TRANSLATIONS has one, so
that no file can fall out of line with english.txt. The files are named by
their archive entries and written with CR LF line ends, with or without a
UTF-8 byte-order mark as TRANSLATIONS says.
"""
import os
import sys

BOM = b"\xef\xbb\xbf"


def read_translations(path):
    """([(code, entry, bom)] in file order, {code: {id: line}})."""
    languages = []
    texts = {}
    with open(path, "r", encoding="utf-8", newline="") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip("\r\n")
            if raw == "" or raw.startswith("#"):
                continue
            where = f"{path}:{number}"
            fields = raw.split("\t")
            if fields[0] == "language":
                if len(fields) != 4 or fields[3] not in ("bom", "plain") or fields[1] in texts:
                    sys.exit(f"{where}: expected 'language<TAB>code<TAB>entry<TAB>bom|plain', once per code")
                code, entry = fields[1], fields[2]
                if entry != entry.strip() or "!" not in entry or entry.split("!", 1)[1] != code + ".txt":
                    sys.exit(f"{where}: the entry must be the language name, '!', the code and '.txt'")
                languages.append((code, entry, fields[3] == "bom"))
                texts[code] = {}
                continue
            ident, _, rest = raw.partition("\t")
            code, tab, line = rest.partition("\t")
            if not ident.isdigit() or not tab:
                sys.exit(f"{where}: expected '<id><TAB><code><TAB><text>'")
            if code not in texts:
                sys.exit(f"{where}: language '{code}' is not declared above")
            if int(ident) in texts[code]:
                sys.exit(f"{where}: a second text of id {ident} for '{code}'")
            # An empty line would vanish when the file is read (runs of line
            # ends count as one) and shift every line behind it.
            if line == "":
                sys.exit(f"{where}: an empty text is written as '*'")
            texts[code][int(ident)] = line
    return languages, texts


def read_english(path):
    with open(path, "rb") as f:
        content = f.read().decode("ascii")
    lines = content.split("\r\n")
    if lines[-1] != "" or any(line == "" or "\r" in line or "\n" in line for line in lines[:-1]):
        sys.exit(f"{path}: expected non-empty lines, each ended by CR LF")
    return lines[:-1]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    english_path, translations_path, output_dir = argv
    english = read_english(english_path)
    languages, texts = read_translations(translations_path)
    os.makedirs(output_dir, exist_ok=True)
    for code, entry, bom in languages:
        unknown = [i for i in texts[code] if i >= len(english)]
        if unknown:
            sys.exit(f"{translations_path}: '{code}' has a text for id {unknown[0]}, beyond english.txt")
        lines = [texts[code].get(i, line) for i, line in enumerate(english)]
        content = (BOM if bom else b"") + "".join(line + "\r\n" for line in lines).encode("utf-8")
        with open(os.path.join(output_dir, entry), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main(sys.argv[1:])
