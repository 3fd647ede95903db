#pragma once
// Stands for NSPropertyListSerialization's reading (and NSDictionary's dictionaryWithContentsOfFile:)
// for the two forms the system's files come in: XML ("<?xml ...><plist>") and binary ("bplist00").
// Writing and the old text form are left out: nothing here writes a property list, and the
// system's files are XML or binary.
//
// The result is a Value, read so:
//   string, integer, real, true/false, array, dict   as Value's own kinds (dictionary keys must be
//                                                    strings);
//   UID (binary only)                                 the dictionary {"CF$UID": n}, which is how
//                                                    the XML form writes a UID, so a keyed archive
//                                                    reads the same from either form;
//   date                                              a real: seconds since 1970;
//   data                                              a string holding the raw bytes;
//   integers beyond 64-bit signed (binary 128-bit)    a real.
//
// Malformed input never crashes and never yields part of a tree: a file that is not a property
// list, references out of range, cyclic or too deeply nested references, or trees that would grow
// past kMaxObjects give a null Value and one line in the system log. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class PropertyList {
public:
    // Nesting deeper than this is refused (the readers recurse).
    static constexpr int kMaxDepth = 256;
    // A tree with more objects than this is refused: a binary list may share an object between
    // many references, so a small file could otherwise expand without bound.
    static constexpr size_t kMaxObjects = size_t(1) << 20;

    // The property list held in bytes; `name` names it in the log line. Null when malformed.
    static Value read(std::string_view bytes, std::string_view name);
    // The file's property list when it is a dictionary; an empty dictionary when the file is
    // missing (no log line), unreadable, malformed or of another kind (one log line).
    static Value::Dictionary readDictionaryFile(const std::string& path);
};

}  // namespace velmo::platform
