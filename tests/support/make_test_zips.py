#!/usr/bin/env python3
"""Writes the zip packages the package tests read into the folder given as the only argument.

Ordinary packages come from the zipfile module; forged ones are written byte by byte so a field
can lie about the data that follows it.
"""
import io
import os
import struct
import sys
import warnings
import zipfile
import zlib

RC4_KEY = b"velmo-key"


def rc4(key, data):
    """Reference RC4: key schedule, then the keystream from its first byte."""
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray(data)
    i = j = 0
    for n in range(len(out)):
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out[n] ^= s[(s[i] + s[j]) % 256]
    return bytes(out)


def make_zip(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # duplicate names are wanted here
        with zipfile.ZipFile(buffer, "w", compression) as z:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=(2021, 3, 4, 5, 6, 8))
                info.compress_type = compression
                z.writestr(info, data)
    return buffer.getvalue()


def raw_zip(entries):
    """A zip written field by field. Each entry: name, data, method (0 or 8) and optional
    central-directory lies: 'size' (uncompressed), 'csize' (compressed), 'zip64size' (the
    uncompressed size in a zip64 extra field, with 0xFFFFFFFF in the header)."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        name = e["name"].encode()
        data = e["data"]
        method = e.get("method", 0)
        if method == 8:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            stored = c.compress(data) + c.flush()
        else:
            stored = data
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x2821, crc,
                           len(stored), len(data), len(name), 0) + name + stored
        size = e.get("size", len(data))
        csize = e.get("csize", len(stored))
        extra = b""
        if "zip64size" in e:
            size = 0xFFFFFFFF
            extra = struct.pack("<HHQ", 0x0001, 8, e["zip64size"])
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, method, 0, 0x2821,
                               crc, csize, size, len(name), len(extra), 0, 0, 0, 0,
                               offset) + name + extra
    cd_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                       cd_offset, 0)
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    text = b"hello, package\n" * 40
    write("dirs.zip", make_zip([("assets/", b""), ("assets/a.txt", b"inside a folder")]))
    write("dup.zip", make_zip([("same.txt", b"first"), ("same.txt", b"second")]))
    write("longname.zip", make_zip([("n" * 3000, b"long name")]))
    write("empty.zip", make_zip([("empty.bin", b"")], zipfile.ZIP_STORED))
    inner = make_zip([("inner.txt", b"from the inner package")])
    write("outer.zip", make_zip([("pkg/inner.zip", inner), ("outer.txt", b"outer")]))
    plain = make_zip([("game.js", text), ("img/bom.txt", b"\xef\xbb\xbfmarked")])
    write("plain.zip", plain)
    write("enc.zip", rc4(RC4_KEY, plain))
    write("unsafe.zip", make_zip([("../evil.txt", b"x"), ("/abs.txt", b"x"),
                                  ("a/../../b.txt", b"x"), ("ok/..hidden", b"fine"),
                                  ("ok/a..b/c", b"fine"), ("nul.txt#/../../x", b"x")])
          # zipfile cuts names at a NUL, so the NUL goes in afterwards (header and directory)
          .replace(b"nul.txt#/", b"nul.txt\x00/"))
    body = b"forged entry body " * 20
    forged = {
        "stored-size.zip": {"method": 0, "size": 0xFFFFFFF0},
        "deflate-ratio.zip": {"method": 8, "size": 100 * 1024 * 1024},
        "zip64-max.zip": {"method": 8, "zip64size": 0xFFFFFFFFFFFFFFFF},
        "zip64-wrap.zip": {"method": 0, "zip64size": 0xFFFFFFFFFFFFFFFF - 1},
        "short-by-one.zip": {"method": 8, "size": len(body) - 1},
        "long-by-ten.zip": {"method": 8, "size": len(body) + 10},
        "csize-past-end.zip": {"method": 0, "csize": 1 << 30, "size": 1 << 30},
    }
    for name, lie in forged.items():
        write("forged-" + name, raw_zip([dict(name="f.bin", data=body, **lie),
                                          dict(name="ok.bin", data=b"intact")]))
    # Four entries of 3 MiB zeros in 12 KiB: a small zip that inflates a thousandfold.
    write("bomb.zip", make_zip([("bomb/%d.bin" % i, bytes(3 << 20)) for i in range(4)]))
    write("locator.zip", make_zip([("res/all.png", b"package"), ("res/pkgasset.png", b"package")]))
    write("raw-ok.zip", raw_zip([dict(name="f.bin", data=body, method=8)]))
    write("not-a-zip.zip", b"PK\x03\x04 but nothing else of a zip")

    # Mini-game packages: a game.json each (or none), and plug-in packages.
    def game(name, json_text):
        write(name, make_zip([("game.json", json_text), ("game.js", b"// the game")]))
    game("game-landscape.zip", b'{"deviceOrientation": "landscape", "subpackagesurl": "sub/v2"}')
    game("game-capitals.zip", b'{"deviceOrientation": "LANDSCAPE"}')
    game("game-left.zip", b'{"deviceOrientation": "landscapeLeft"}')
    game("game-portrait.zip", b'{"deviceOrientation": "portrait"}')
    game("game-number.zip", b'{"deviceOrientation": 3, "subpackagesurl": 7}')
    game("game-array.zip", b'["landscape"]')
    game("game-malformed.zip", b'{"deviceOrientation": "landscape"')
    game("game-empty.zip", b"")
    # Nested far past any real game.json: refused, not recursed into.
    game("game-deep.zip", b'{"deviceOrientation": "landscape", "a": ' + b"[" * 300000 + b"]" * 300000 + b"}")
    write("game-nojson.zip", make_zip([("game.js", b"// the game")]))
    write("game-page.zip", make_zip([("game.json", b'{}'), ("index.html", b"<!DOCTYPE html><p>package page")]))
    write("plugin.zip", make_zip([("plugin.js", b"velmoPluginRan = (typeof velmoPluginRan === 'number' ? velmoPluginRan : 0) + 1;"),
                                  ("secret.txt", b"plug-in only")]))
    write("plugin-throws.zip", make_zip([("plugin.js", b"throw new Error('plug-in fails');")]))
    write("plugin-none.zip", make_zip([("other.js", b"// no plugin.js")]))


if __name__ == "__main__":
    main()
