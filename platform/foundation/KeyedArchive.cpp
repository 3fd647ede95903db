/*
 * Rebuilds a plain Value tree from a keyed archive. unarchive reads the property list, checks its
 * $objects and $top shape, and hands the root UID to an Unarchiver, whose resolve and decode call
 * each other down the tree. resolve bounds the depth and the total number of objects built. It
 * also marks each UID while that object's subtree is decoded, so a reference back to an ancestor
 * is refused. A UID shared by siblings is decoded again for each reference. The first failure's
 * reason is kept and logged once by unarchive.
 */
#include "platform/foundation/KeyedArchive.h"

#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

class Unarchiver {
public:
    explicit Unarchiver(const Value::Array& objects) : objects(objects), visiting(objects.size(), false) {}

    // The object a UID value ({"CF$UID": n}) names.
    bool resolve(const Value& reference, int depth, Value& out) {
        int64_t uid = 0;
        if (!uidOf(reference, uid))
            return fail("a reference is not a UID");
        // Checked before either `visiting` or `objects` is indexed.
        if (uid < 0 || size_t(uid) >= objects.size())
            return fail("UID out of range");
        if (depth > PropertyList::kMaxDepth)
            return fail("nesting too deep");
        // Counts every resolve, so an object referenced many times counts each time; this bounds
        // the work even on an archive with no cycle.
        if (++built > PropertyList::kMaxObjects)
            return fail("too many objects");
        if (visiting[size_t(uid)])
            return fail("cyclic UID");
        visiting[size_t(uid)] = true;
        bool ok = decode(objects[size_t(uid)], depth, out);
        // Cleared again so that the same object may be referenced from another branch without
        // being taken for a cycle.
        visiting[size_t(uid)] = false;
        return ok;
    }

    const std::string& error() const { return message; }

private:
    bool fail(const char* why) {
        // Only the first reason is kept: the outer calls that fail after it do not overwrite the
        // innermost cause.
        if (message.empty())
            message = why;
        return false;
    }

    static bool uidOf(const Value& v, int64_t& uid) {
        const Value::Dictionary* d = v.dictionary();
        // A UID is a dictionary holding exactly the one key "CF$UID" with an integer value.
        if (!d || d->size() != 1)
            return false;
        auto it = d->find("CF$UID");
        if (it == d->end() || it->second.type() != Value::Type::Integer)
            return false;
        uid = it->second.asInteger();
        return true;
    }

    // The references held under key, as an array.
    static const Value::Array* references(const Value::Dictionary& d, const char* key) {
        auto it = d.find(key);
        return it == d.end() ? nullptr : it->second.array();
    }

    bool decode(const Value& object, int depth, Value& out) {
        if (const std::string* s = object.string()) {
            // The string "$null" is the archive's marker for nil and becomes a null Value.
            out = *s == "$null" ? Value() : object;
            return true;
        }
        const Value::Dictionary* d = object.dictionary();
        if (!d) {
            if (object.array())
                return fail("an array stands where an object was expected");
            out = object;  // numbers and booleans are stored inline
            return true;
        }
        // Checked before "NS.objects", so an object with "NS.string" is always read as a string.
        if (auto it = d->find("NS.string"); it != d->end()) {
            if (!it->second.string())
                return fail("NS.string is not a string");
            out = it->second;
            return true;
        }
        const Value::Array* values = references(*d, "NS.objects");
        if (!values)
            return fail("unsupported archived object");
        const Value::Array* keys = references(*d, "NS.keys");
        // Without "NS.keys" the object is read as an array.
        if (!keys) {
            Value::Array items(values->size());
            for (size_t i = 0; i < values->size(); ++i)
                if (!resolve((*values)[i], depth + 1, items[i]))
                    return false;
            out = Value(std::move(items));
            return true;
        }
        if (keys->size() != values->size())
            return fail("NS.keys and NS.objects differ in length");
        Value::Dictionary entries;
        for (size_t i = 0; i < keys->size(); ++i) {
            Value key;
            Value item;
            // Keys are resolved like any object, so an "NS.string" object may serve as a key; the
            // result must still be a string.
            if (!resolve((*keys)[i], depth + 1, key) || !resolve((*values)[i], depth + 1, item))
                return false;
            if (!key.string())
                return fail("a dictionary key is not a string");
            // A repeated key keeps its later value: keys [a, b, a] with values [1, 2, 3] give a=3,
            // b=2.
            entries.insert_or_assign(*key.string(), std::move(item));
        }
        out = Value(std::move(entries));
        return true;
    }

    const Value::Array& objects;
    std::vector<bool> visiting;  // objects on the path from the root: a repeat is a cycle
    size_t built = 0;
    std::string message;
};

}  // namespace

Value KeyedArchive::unarchive(std::string_view bytes, std::string_view name) {
    Value list = PropertyList::read(bytes, name);
    // PropertyList::read answers null on failure.
    if (list.isNull())
        return Value();  // PropertyList logged why
    auto refuse = [&](const char* why) {
        systemLog("KeyedArchive: %.*s cannot be unarchived (%s)", int(name.size()), name.data(), why);
        return Value();
    };
    const Value::Dictionary* archive = list.dictionary();
    if (!archive)
        return refuse("not a keyed archive");
    auto objects = archive->find("$objects");
    auto top = archive->find("$top");
    if (objects == archive->end() || !objects->second.array() || top == archive->end() || !top->second.dictionary())
        return refuse("not a keyed archive");
    auto rootRef = top->second.dictionary()->find("root");
    if (rootRef == top->second.dictionary()->end())
        return refuse("no root object");
    Unarchiver unarchiver(*objects->second.array());
    Value root;
    if (!unarchiver.resolve(rootRef->second, 0, root))
        return refuse(unarchiver.error().c_str());
    return root;
}

Value::Dictionary KeyedArchive::unarchiveDictionary(std::string_view bytes, std::string_view name) {
    Value root = unarchive(bytes, name);
    // The dictionary is copied out of the root Value.
    if (const Value::Dictionary* d = root.dictionary())
        return *d;
    // A null root was already logged by unarchive.
    if (!root.isNull())
        systemLog("KeyedArchive: the root of %.*s is not a dictionary", int(name.size()), name.data());
    return {};
}

}  // namespace velmo::platform
