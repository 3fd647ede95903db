#!/usr/bin/env python3
"""Writes the property-list, keyed-archive and DES fixtures of the platform tests (this folder).

Run from anywhere: python3 make_fixtures.py. Needs python3 (plistlib) and the openssl program.
Every other file in this folder is made here; do not edit them by hand.

  sample.xml.plist, sample.binary.plist   one dictionary of every kind plistlib writes
  sample.expected.json                    that dictionary as the reader gives it (the data entry,
                                          raw bytes, is left out: the test names its bytes)
  archive.binary.plist, archive.xml.plist a keyed archive (NSKeyedArchiver's layout) of a
                                          dictionary of strings and numbers
  archive.expected.json                   its root dictionary
  archive.des                             archive.binary.plist enciphered with DES-ECB, PKCS7,
                                          key "vlmcfg" (zero-padded to 8 bytes)
  pkcs7-*.des                             texts of 0, 1, 7, 8 and 9 bytes enciphered the same way
  cyclic-uid.plist, uid-out-of-range.plist, cyclic-reference.plist,
  offset-out-of-range.plist, truncated.plist      malformed inputs
"""

import datetime
import json
import os
import plistlib
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
DES_KEY_HEX = b"vlmcfg".ljust(8, b"\0").hex()
UID = plistlib.UID


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def write_json(name, obj):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        json.dump(obj, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


def sample():
    when = datetime.datetime(2024, 5, 6, 7, 8, 9)
    value = {
        "ascii": "hello",
        "unicode": "中文 ✓",
        "emoji": "😀 face",
        "empty": "",
        "zero": 0,
        "minusOne": -1,
        "byte": 255,
        "short": 65535,
        "big": 2**31,
        "min64": -2**63,
        "max64": 2**63 - 1,
        "unsigned64": 2**64 - 1,
        "half": 0.5,
        "tiny": -1e-300,
        "yes": True,
        "no": False,
        "list": [1, "two", [3.5], {}],
        "emptyList": [],
        "nested": {"a": {"b": {"c": "deep"}}},
        "when": when,
        "bytes": b"\x00\xffraw",
    }
    write("sample.xml.plist", plistlib.dumps(value, fmt=plistlib.FMT_XML))
    write("sample.binary.plist", plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
    expected = dict(value)
    del expected["bytes"]
    expected["unsigned64"] = float(2**64 - 1)
    expected["when"] = when.replace(tzinfo=datetime.timezone.utc).timestamp()
    write_json("sample.expected.json", expected)


def archive_objects():
    """$objects of NSKeyedArchiver for the root dictionary below; UID 1 is the root."""
    root = {
        "channel_type": "1001",
        "appid": 977,
        "name": "中文渠道",
        "ratio": 0.25,
        "open": True,
        "nothing": None,
        "mutable": "mutable text",
        "nested": {"k": "v"},
        "list": ["a", 2],
    }
    objects = ["$null"]
    classes = {}

    def class_uid(name, chain):
        if name not in classes:
            objects.append({"$classname": name, "$classes": chain})
            classes[name] = UID(len(objects) - 1)
        return classes[name]

    def add(v, key=None):
        if v is None:
            return UID(0)
        if key == "mutable":
            objects.append(None)
            at = len(objects) - 1
            objects[at] = {"NS.string": v, "$class": class_uid("NSMutableString", ["NSMutableString", "NSString", "NSObject"])}
            return UID(at)
        if isinstance(v, dict):
            objects.append(None)
            at = len(objects) - 1
            keys = [add(k) for k in v]
            vals = [add(x, k) for k, x in v.items()]
            objects[at] = {"NS.keys": keys, "NS.objects": vals,
                           "$class": class_uid("NSDictionary", ["NSDictionary", "NSObject"])}
            return UID(at)
        if isinstance(v, list):
            objects.append(None)
            at = len(objects) - 1
            vals = [add(x) for x in v]
            objects[at] = {"NS.objects": vals, "$class": class_uid("NSArray", ["NSArray", "NSObject"])}
            return UID(at)
        objects.append(v)
        return UID(len(objects) - 1)

    add(root)
    return root, objects


def archive(objects, root_uid=1):
    return {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID(root_uid)}, "$objects": objects}


def xml_uids(v):
    """The XML form writes a UID as {"CF$UID": n}."""
    if isinstance(v, UID):
        return {"CF$UID": v.data}
    if isinstance(v, dict):
        return {k: xml_uids(x) for k, x in v.items()}
    if isinstance(v, list):
        return [xml_uids(x) for x in v]
    return v


def des(data):
    return subprocess.run(["openssl", "enc", "-des-ecb", "-K", DES_KEY_HEX, "-provider", "legacy", "-provider",
                           "default"], input=data, check=True, capture_output=True).stdout


def archives():
    root, objects = archive_objects()
    binary = plistlib.dumps(archive(objects), fmt=plistlib.FMT_BINARY)
    write("archive.binary.plist", binary)
    write("archive.xml.plist", plistlib.dumps(xml_uids(archive(objects)), fmt=plistlib.FMT_XML))
    expected = dict(root)
    write_json("archive.expected.json", expected)
    write("archive.des", des(binary))
    for n in (0, 1, 7, 8, 9):
        write("pkcs7-%d.des" % n, des(b"abcdefghi"[:n]))

    # A dictionary whose value is the dictionary itself.
    cyclic = ["$null", {"NS.keys": [UID(2)], "NS.objects": [UID(1)], "$class": UID(3)}, "self",
              {"$classname": "NSDictionary", "$classes": ["NSDictionary", "NSObject"]}]
    write("cyclic-uid.plist", plistlib.dumps(archive(cyclic), fmt=plistlib.FMT_BINARY))
    out_of_range = ["$null", {"NS.keys": [UID(2)], "NS.objects": [UID(99)], "$class": UID(3)}, "key",
                    {"$classname": "NSDictionary", "$classes": ["NSDictionary", "NSObject"]}]
    write("uid-out-of-range.plist", plistlib.dumps(archive(out_of_range), fmt=plistlib.FMT_BINARY))


def malformed():
    # A binary list whose only object, an array, holds a reference to itself.
    header = b"bplist00"
    obj = bytes([0xA1, 0x00])
    offsets = bytes([8])
    trailer = bytes(6) + struct.pack(">BBQQQ", 1, 1, 1, 0, len(header) + len(obj))
    write("cyclic-reference.plist", header + obj + offsets + trailer)
    # An offset table entry pointing past the objects.
    good = bytearray(plistlib.dumps({"a": "b"}, fmt=plistlib.FMT_BINARY))
    offset_size = good[-26]
    table = struct.unpack(">Q", good[-8:])[0]
    good[table:table + offset_size] = (len(good) + 100).to_bytes(offset_size, "big")
    write("offset-out-of-range.plist", bytes(good))
    whole = plistlib.dumps({"a": "b"}, fmt=plistlib.FMT_BINARY)
    write("truncated.plist", whole[:-5])


if __name__ == "__main__":
    sample()
    archives()
    malformed()
