#!/usr/bin/env python3
"""The SDK's encoded body, written independently of the C++ codec (python3 standard library only).

A body, outermost layer first: one gzip member; UTF-8 text "x" + numbers joined by "_" + "y";
number i = code of base64 character i + code of shift-table entry i mod 64, in decimal; base64 of
compact UTF-8 JSON. Requests break the base64 into 64-character lines joined by CR LF (those
characters are shifted and counted too); replies carry no line ends.

The loopback SDK server imports encode_body and decode_body. As a program it converts in bulk:

    sdk_codec.py --settings SETTINGS.json encode [--line-ends] < objects.jsonl > bodies.b64
    sdk_codec.py --settings SETTINGS.json decode < bodies.b64 > objects.jsonl

one item per line; a body is written as its base64 (standard alphabet), and a body that does not
decode gives the line "!" + the reason.
"""

import argparse
import base64
import functools
import gzip
import itertools
import json
import sys
import zlib

TABLE_SETTING = "sdk.shiftTable"
LINE_LENGTH = 64


class CodecError(Exception):
    pass


def load_table(settings_path):
    """The 64 shift codes from a settings file's "sdk.shiftTable" (64 one-character strings)."""
    with open(settings_path, encoding="utf-8") as f:
        entries = json.load(f).get(TABLE_SETTING)
    if not isinstance(entries, list) or len(entries) != 64:
        raise CodecError("the shift table is not 64 entries")
    table = []
    for entry in entries:
        units = entry.encode("utf-16-le") if isinstance(entry, str) else b""
        if len(units) != 2:
            raise CodecError("a shift-table entry is not one UTF-16 unit")
        table.append(int.from_bytes(units, "little"))
    return table


@functools.lru_cache(maxsize=4)
def _shifted_texts(table):
    """For each place mod 64, the decimal text of every ASCII code shifted by that place's entry."""
    return [[str(code + shift) for code in range(128)] for shift in table]


def encode_body(obj, table, line_ends=False):
    """The gzip body of a JSON object; with line_ends, the base64 is cut as requests cut it."""
    text = json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    b64 = base64.b64encode(text).decode("ascii")
    if line_ends:
        b64 = "\r\n".join(b64[i:i + LINE_LENGTH] for i in range(0, len(b64), LINE_LENGTH))
    # Each number looked up, not formatted: a reply of ten thousand rows is some 900,000 base64
    # characters, which formatting one by one took a second over (ten on a busy machine, past the
    # client's 10 s wait).
    numbers = map(list.__getitem__, itertools.cycle(_shifted_texts(tuple(table))), b64.encode("ascii"))
    inner = "x" + "_".join(numbers) + "y"
    return gzip.compress(inner.encode("utf-8"), compresslevel=6, mtime=0)


def leading_int(piece):
    """A piece's number as a 32-bit integer reads it: blanks, a sign, digits, saturating."""
    i = 0
    while i < len(piece) and piece[i] in " \t\n\r\v\f":
        i += 1
    sign = 1
    if i < len(piece) and piece[i] in "+-":
        sign = -1 if piece[i] == "-" else 1
        i += 1
    start = i
    while i < len(piece) and "0" <= piece[i] <= "9":
        i += 1
    value = sign * int(piece[start:i]) if i > start else 0
    return max(-2**31, min(2**31 - 1, value))


def decode_body(data, table):
    """The JSON object of a body. Line ends in the base64 are accepted, as requests carry them."""
    inflater = zlib.decompressobj(47)
    try:
        inner = inflater.decompress(data)
    except zlib.error as e:
        raise CodecError("does not inflate: %s" % e)
    if not inflater.eof:
        raise CodecError("the gzip member is cut short")
    try:
        text = inner.decode("utf-8")
    except UnicodeDecodeError:
        raise CodecError("the inner text is not UTF-8")
    # The wrapper characters are dropped unread, as UTF-16 units.
    units = text.encode("utf-16-le")
    if len(units) < 4:
        raise CodecError("shorter than two characters")
    body = units[2:-2].decode("utf-16-le", errors="surrogatepass")
    chars = []
    for i, piece in enumerate(body.split("_")):
        code = (leading_int(piece) - table[i % 64]) & 0xFFFF
        if code in (10, 13):
            continue
        if code > 127:
            raise CodecError("piece %d is no base64 character" % i)
        chars.append(chr(code))
    try:
        raw = base64.b64decode("".join(chars), validate=True)
    except ValueError as e:
        raise CodecError("bad base64: %s" % e)
    try:
        obj = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        raise CodecError("bad JSON: %s" % e)
    if not isinstance(obj, (dict, list)):
        raise CodecError("the JSON is not an object or an array")
    return obj


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--settings", required=True, help="settings file holding sdk.shiftTable")
    parser.add_argument("--line-ends", action="store_true", help="encode as requests do (CR LF every 64)")
    parser.add_argument("direction", choices=["encode", "decode"])
    args = parser.parse_args()
    table = load_table(args.settings)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        if args.direction == "encode":
            body = encode_body(json.loads(line), table, args.line_ends)
            print(base64.b64encode(body).decode("ascii"))
        else:
            try:
                obj = decode_body(base64.b64decode(line), table)
                print(json.dumps(obj, ensure_ascii=False, separators=(",", ":")))
            except CodecError as e:
                print("!" + str(e))


if __name__ == "__main__":
    main()
