#pragma once
// Stands for NSKeyedUnarchiver reading what NSKeyedArchiver wrote for a dictionary of strings and
// numbers (the shape of the configuration files the system receives): the archive is a property
// list {"$archiver", "$version", "$top": {"root": UID}, "$objects": [...]} in which every object
// is an entry of "$objects" and refers to others by UID. Read here: dictionaries ("NS.keys" and
// "NS.objects"), arrays ("NS.objects"), strings (plain, or "NS.string" for mutable ones), numbers
// and booleans (kept inline), and "$null". Other archived classes (dates, data, custom objects)
// are left out; nothing the system reads holds them.
//
// Malformed archives (not a property list, no root, UIDs out of range or cyclic, keys that are
// not strings, unknown objects) never crash: the result is empty and one line goes to the system
// log. Pure; any thread.

#include <string_view>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class KeyedArchive {
public:
    // The root object of the archive in bytes (property list, XML or binary); `name` names it in
    // the log line. Null when malformed.
    static Value unarchive(std::string_view bytes, std::string_view name);
    // The root object when it is a dictionary; otherwise an empty dictionary (and, unless the
    // archive was malformed and already logged, one log line).
    static Value::Dictionary unarchiveDictionary(std::string_view bytes, std::string_view name);
};

}  // namespace velmo::platform
