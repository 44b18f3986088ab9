#!/usr/bin/env python3
"""Generates the built-in English block and english.txt from the string table.

usage: gen_builtin_strings.py TABLE OUTPUT_CPP OUTPUT_ENGLISH_TXT

TABLE has one line per string id, in id order: the id, a tab, the text in the
escapes of the language files. Both outputs come from the same parsed texts,
so the built-in block and english.txt always hold the same strings.
"""
import os
import sys

STRING_COUNT = 309
# Inside the block this byte stands for a NUL within a text.
NUL_MARK = "\x01"


def unescape(line):
    """The text of one language-file line: escapes resolved, one trailing '*' removed."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\":
            if i + 1 < len(line):
                nxt = line[i + 1]
                out.append({"n": "\n", "r": "\r"}.get(nxt, nxt))
            i += 2
        elif c == "|" and line[i + 1:i + 2] == "|":
            out.append("\0")
            i += 2
        else:
            out.append(c)
            i += 1
    text = "".join(out)
    return text[:-1] if text.endswith("*") else text


def escape(text):
    """The language-file line whose unescaped text is `text`."""
    special = {"\\": "\\\\", "\0": "||", "\r": "\\r", "\n": "\\n", "|": "\\|"}
    line = "".join(special.get(c, c) for c in text)
    if text == "" or text[-1] in " \t*":
        line += "*"
    return line


def read_table(path):
    texts = []
    with open(path, "r", encoding="ascii", newline="") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip("\r\n")
            if raw == "" or raw.startswith("#"):
                continue
            where = f"{path}:{number}"
            ident, tab, line = raw.partition("\t")
            if not tab or not ident.isdigit():
                sys.exit(f"{where}: expected '<id><TAB><text>'")
            if int(ident) != len(texts):
                sys.exit(f"{where}: id {ident} out of order, expected {len(texts)}")
            text = unescape(line)
            bad = [c for c in text if c not in "\0\r\n\t" and not " " <= c <= "~"]
            if bad:
                sys.exit(f"{where}: text holds a character the block cannot carry: {bad[0]!r}")
            texts.append(text)
    if len(texts) != STRING_COUNT:
        sys.exit(f"{path}: {len(texts)} texts, expected {STRING_COUNT}")
    return texts


def block_bytes(texts):
    """Each text with its NUL, NULs inside a text marked; then at least one zero
    byte, up to a multiple of four."""
    block = "".join(t.replace("\0", NUL_MARK) + "\0" for t in texts).encode("ascii")
    return block + b"\0" * (4 - len(block) % 4)


def c_literal(data):
    out = []
    for b in data:
        c = chr(b)
        if c in "\"\\?":
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return "".join(out)


def write_cpp(path, texts, table_name):
    block = block_bytes(texts)
    lines = [
        f"// Generated from {table_name} by gen_builtin_strings.py; do not edit.",
        '#include "util/BuiltinStrings.h"',
        "",
        f"const size_t BuiltinEnglishTextSize = {len(block)};",
        f"wchar_t BuiltinWideText[{len(block)}];",
        "",
        f"const char BuiltinEnglishText[{len(block)}] =",
    ]
    for ident, text in enumerate(texts):
        piece = c_literal((text.replace("\0", NUL_MARK) + "\0").encode("ascii"))
        lines.append(f'    "{piece}"  // {ident}')
    # The literal's own terminating NUL is the last zero byte of the block.
    padding = len(block) - sum(len(t) + 1 for t in texts) - 1
    lines.append(f'    "{c_literal(bytes(padding))}";')
    write_text(path, "\n".join(lines) + "\n")


def write_english(path, texts):
    content = "".join(escape(t) + "\r\n" for t in texts)
    # The file must read back as the very texts of the block.
    if [unescape(line) for line in content.split("\r\n")[:-1]] != texts:
        sys.exit("english.txt does not read back as the table's texts")
    write_text(path, content)


def write_text(path, content):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(content)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    table, cpp, english = argv
    texts = read_table(table)
    write_cpp(cpp, texts, os.path.basename(table))
    write_english(english, texts)


if __name__ == "__main__":
    main(sys.argv[1:])
