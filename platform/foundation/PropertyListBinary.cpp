// The binary form of a property list ("bplist00"): objects addressed through an offset table,
// described by a 32-byte trailer at the end of the file.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/PropertyListForms.h"
#include "platform/foundation/Utf8.h"

namespace velmo::platform {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kReferenceDateOffset = 978307200.0;

Value uidValue(uint64_t n) {
    return Value(Value::Dictionary{{"CF$UID", Value(int64_t(n))}});
}

// Reads the trailer, then walks the objects recursively from the top index. Every check fails
// through fail, which keeps the first reason, so the innermost cause is the one the caller sees.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : b(bytes) {}

    bool read(Value& out) {
        if (b.size() < 8 + 32)
            return fail("too short for a binary property list");
        // The last 32 bytes give, at 6 and 7, the byte widths of offsets and of object references.
        // Three 8-byte big-endian fields follow: object count, top object index and offset-table
        // position.
        const size_t trailer = b.size() - 32;
        offsetSize = uint8_t(b[trailer + 6]);
        refSize = uint8_t(b[trailer + 7]);
        uint64_t count = be(trailer + 8, 8);
        uint64_t top = be(trailer + 16, 8);
        uint64_t table = be(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return fail("bad integer sizes in the trailer");
        // The table must start after the 8-byte header and hold count entries before the trailer.
        // Dividing rather than multiplying keeps count * offsetSize from overflowing.
        if (count == 0 || top >= count || table < 8 || table > trailer || count > (trailer - table) / offsetSize)
            return fail("offset table out of range");
        objectCount = count;
        tableOffset = size_t(table);
        // One flag per object, set only while that object's collection is being read.
        visiting.assign(size_t(count), false);
        return object(top, 0, out);
    }

    const std::string& error() const { return message; }

private:
    bool fail(const char* why) {
        if (message.empty())
            message = why;
        return false;
    }

    // Big-endian, n bytes starting at at; callers check the range first.
    uint64_t be(size_t at, size_t n) const {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | uint8_t(b[at + i]);
        return v;
    }

    // True when n bytes from `at` lie inside the object area (between the header and the table).
    bool inside(size_t at, uint64_t n) const { return at <= tableOffset && n <= tableOffset - at; }

    // The count that follows a marker whose low nibble is 15: an integer object of its own.
    bool length(size_t& at, uint8_t nibble, uint64_t& out) const {
        if (nibble != 15) {
            out = nibble;
            return true;
        }
        // The count is itself an integer object, marker 0x1 with its width as a power of two. For
        // example, 0x10 0x14 gives 20 and moves at past those two bytes.
        if (!inside(at, 1))
            return false;
        uint8_t marker = uint8_t(b[at]);
        size_t n = size_t(1) << (marker & 15);
        if ((marker & 0xF0) != 0x10 || n > 8 || !inside(at + 1, n))
            return false;
        out = be(at + 1, n);
        at += 1 + n;
        return true;
    }

    bool object(uint64_t index, int depth, Value& out) {
        if (index >= objectCount)
            return fail("object reference out of range");
        if (depth > PropertyList::kMaxDepth)
            return fail("nesting too deep");
        if (visiting[size_t(index)])
            return fail("cyclic object reference");
        // Counted on every visit, not once per distinct object, so an object shared by many
        // references uses up the budget each time it is reached.
        if (++built > PropertyList::kMaxObjects)
            return fail("too many objects");
        uint64_t at64 = be(tableOffset + size_t(index) * offsetSize, offsetSize);
        // An offset must fall in the object area, after the header and before the table.
        if (at64 < 8 || at64 >= tableOffset)
            return fail("object offset out of range");
        size_t at = size_t(at64);
        uint8_t marker = uint8_t(b[at++]);
        uint8_t nibble = marker & 15;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00)
                out = Value();
            else if (marker == 0x08 || marker == 0x09)
                out = Value(marker == 0x09);
            else
                return fail("unknown simple object");
            return true;
        case 0x1: {
            // Nibbles 0 to 4 give 1, 2, 4, 8 or 16 bytes. Eight bytes are cast as two's
            // complement; sixteen go to wideInteger.
            size_t n = size_t(1) << (nibble & 7);
            if (nibble > 4 || !inside(at, n))
                return fail("bad integer");
            if (n == 16)
                out = wideInteger(be(at, 8), be(at + 8, 8));
            else if (n == 8)
                out = Value(int64_t(be(at, 8)));
            else
                out = Value(int64_t(be(at, n)));  // shorter integers are unsigned
            return true;
        }
        case 0x2:
        case 0x3: {
            bool date = marker >> 4 == 0x3;
            // A date is always the 8-byte marker 0x33. For a real, nibble 2 is a 4-byte float and
            // 3 an 8-byte double. Dates count from 2001, so 0.0 reads as 978307200.
            if ((date && marker != 0x33) || (nibble != 2 && nibble != 3) || !inside(at, size_t(1) << nibble))
                return fail("bad real or date");
            double d = nibble == 2 ? double(std::bit_cast<float>(uint32_t(be(at, 4))))
                                   : std::bit_cast<double>(be(at, 8));
            out = Value(date ? d + kReferenceDateOffset : d);
            return true;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            uint64_t n = 0;
            if (!length(at, nibble, n))
                return fail("bad length");
            // Type 0x6 is UTF-16 big-endian, two bytes per unit. n is checked against tableOffset
            // first, so the doubled count cannot wrap.
            uint64_t bytes = marker >> 4 == 0x6 ? n * 2 : n;
            if (n > tableOffset || !inside(at, bytes))
                return fail("string or data out of range");
            std::string text;
            // Type 0x4 is data, kept as raw bytes in a string; 0x5 is ASCII, one byte per
            // character.
            if (marker >> 4 == 0x4) {
                text.assign(b.data() + at, size_t(n));
            } else if (marker >> 4 == 0x5) {
                for (size_t i = 0; i < n; ++i)
                    appendUtf8(text, uint8_t(b[at + i]));  // bytes above 127 read as Latin-1
            } else {
                std::u16string units(size_t(n), u'\0');
                for (size_t i = 0; i < n; ++i)
                    units[i] = char16_t(be(at + 2 * i, 2));
                appendUtf16AsUtf8(text, units.data(), units.size());  // a lone surrogate reads as U+FFFD
            }
            out = Value(std::move(text));
            return true;
        }
        case 0x8:
            // A UID takes nibble + 1 bytes, one to sixteen.
            if (!inside(at, nibble + 1u))
                return fail("bad UID");
            out = uidValue(be(at, nibble + 1u));
            return true;
        case 0xA:
        case 0xD: {
            uint64_t n = 0;
            if (!length(at, nibble, n))
                return fail("bad length");
            bool dict = marker >> 4 == 0xD;
            // A dictionary holds n key references followed by n value references.
            uint64_t refs = dict ? n * 2 : n;
            if (n > tableOffset || !inside(at, refs * refSize))
                return fail("collection out of range");
            // The flag is set only while the children are read. The same object may therefore be
            // reached again through another path, but not from inside itself.
            visiting[size_t(index)] = true;
            bool ok = dict ? dictionary(at, size_t(n), depth, out) : array(at, size_t(n), depth, out);
            visiting[size_t(index)] = false;
            return ok;
        }
        default:
            return fail("unknown object type");
        }
    }

    bool array(size_t at, size_t n, int depth, Value& out) {
        Value::Array items(n);
        for (size_t i = 0; i < n; ++i)
            if (!object(be(at + i * refSize, refSize), depth + 1, items[i]))
                return false;
        out = Value(std::move(items));
        return true;
    }

    // Duplicate keys keep the later value, through insert_or_assign.
    bool dictionary(size_t at, size_t n, int depth, Value& out) {
        Value::Dictionary entries;
        for (size_t i = 0; i < n; ++i) {
            Value key;
            Value item;
            if (!object(be(at + i * refSize, refSize), depth + 1, key) ||
                !object(be(at + (n + i) * refSize, refSize), depth + 1, item))
                return false;
            if (!key.string())
                return fail("dictionary key is not a string");
            entries.insert_or_assign(*key.string(), std::move(item));
        }
        out = Value(std::move(entries));
        return true;
    }

    std::string_view b;
    uint8_t offsetSize = 0;
    uint8_t refSize = 0;
    uint64_t objectCount = 0;
    size_t tableOffset = 0;
    std::vector<bool> visiting;  // objects on the path from the top: a repeat is a cycle
    size_t built = 0;
    std::string message;
};

}  // namespace

// why is empty when reading succeeded, since fail was never called.
bool readBinaryPropertyList(std::string_view bytes, Value& out, std::string& why) {
    BinaryReader reader(bytes);
    bool ok = reader.read(out);
    why = reader.error();
    return ok;
}

}  // namespace velmo::platform
