/*
 * Tag names map to tag numbers through a 512-slot open-addressing table, built at compile time
 * from kHtmlTagNames. A hash of the length and the first, second and last lowercased bytes picks
 * the home slot, and probing moves on linearly. A lookup checks the length and compares
 * case-insensitively at each slot until it finds a match or an empty slot; a static assertion
 * fails the build if any name needs more than 4 probes. The file also narrows a tag's source text
 * to its name and pins the tag numbers the rest of the runtime depends on.
 */
#include "runtime/html/HtmlTag.h"

#include <array>
#include <cstring>
#include <string_view>

namespace velmo {

namespace {

// Open addressing over a hash of the length and the first, second and last bytes (lower-cased);
// one comparison verifies the hit. Built at compile time, so lookups cost a few loads.
constexpr uint32_t kSlotCount = 512;
// 0xFF marks a free slot; all real tag numbers (0..149) are below it, so one byte per slot
// suffices.
constexpr uint8_t kEmptySlot = 0xFF;

constexpr uint32_t hashName(uint32_t length, uint32_t first, uint32_t second, uint32_t last) {
    // The mask works because kSlotCount is a power of two.
    return (length * 193u + first * 29u + second * 7u + last * 131u) & (kSlotCount - 1);
}

constexpr uint32_t lowerByte(char c) {
    // Only A to Z are folded; every other byte, including those at 0x80 and above, passes through
    // unchanged, so build and lookup hash the same way.
    return (c >= 'A' && c <= 'Z') ? static_cast<uint32_t>(c | 0x20) : static_cast<uint8_t>(c);
}

constexpr size_t constLength(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

constexpr uint32_t hashOf(const char* name, size_t length) {
    // A one-byte name hashes with second = 0. Example "a": 193 + 97*29 + 0 + 97*131 = 15713, and
    // 15713 & 511 = 353.
    uint32_t second = length > 1 ? lowerByte(name[1]) : 0;
    return hashName(static_cast<uint32_t>(length), lowerByte(name[0]), second, lowerByte(name[length - 1]));
}

constexpr std::array<uint8_t, kSlotCount> buildSlots() {
    std::array<uint8_t, kSlotCount> slots{};
    for (auto& slot : slots)
        slot = kEmptySlot;
    // Tags go in by number; a collision takes the next free slot, wrapping at the end of the
    // table.
    for (uint32_t tag = 0; tag < HtmlTagUnknown; ++tag) {
        uint32_t slot = hashOf(kHtmlTagNames[tag], constLength(kHtmlTagNames[tag]));
        while (slots[slot] != kEmptySlot)
            slot = (slot + 1) & (kSlotCount - 1);
        slots[slot] = static_cast<uint8_t>(tag);
    }
    return slots;
}

constexpr std::array<uint8_t, kSlotCount> kSlots = buildSlots();

// The lengths are kept so a lookup can reject a slot by length before comparing bytes.
constexpr std::array<uint8_t, HtmlTagUnknown> buildLengths() {
    std::array<uint8_t, HtmlTagUnknown> lengths{};
    for (uint32_t tag = 0; tag < HtmlTagUnknown; ++tag)
        lengths[tag] = static_cast<uint8_t>(constLength(kHtmlTagNames[tag]));
    return lengths;
}

constexpr std::array<uint8_t, HtmlTagUnknown> kLengths = buildLengths();

constexpr uint32_t longestProbe() {
    uint32_t longest = 0;
    for (uint32_t tag = 0; tag < HtmlTagUnknown; ++tag) {
        uint32_t slot = hashOf(kHtmlTagNames[tag], constLength(kHtmlTagNames[tag]));
        // This counts the slots visited, the home slot included, until the tag's own slot is
        // reached.
        uint32_t probes = 1;
        while (kSlots[slot] != tag) {
            slot = (slot + 1) & (kSlotCount - 1);
            ++probes;
        }
        longest = probes > longest ? probes : longest;
    }
    return longest;
}

static_assert(longestProbe() <= 4, "tag hash clusters; change its multipliers");

}  // namespace

HtmlTag html_tagn_enum(const char* name, size_t length) {
    // Rejecting length 0 here keeps hashOf from reading name[-1]; names longer than every known
    // tag cannot match.
    if (length == 0 || length > kHtmlTagLongestName)
        return HtmlTagUnknown;
    // The loop ends because 150 tags in 512 slots leave empty slots for an unknown name to reach.
    for (uint32_t slot = hashOf(name, length);; slot = (slot + 1) & (kSlotCount - 1)) {
        uint8_t tag = kSlots[slot];
        if (tag == kEmptySlot)
            return HtmlTagUnknown;
        if (kLengths[tag] == length && html_ascii_equal_ignoring_case(kHtmlTagNames[tag], name, length))
            return static_cast<HtmlTag>(tag);
    }
}

HtmlTag html_tag_enum(const char* name) {
    return html_tagn_enum(name, std::strlen(name));
}

const char* html_normalized_tagname(HtmlTag tag) {
    return tag < kHtmlTagCount ? kHtmlTagNames[tag] : "";
}

// Example: "<svg:rect x=1>" (14 bytes) drops "<" and the last byte, leaving 12, then cuts at the
// space, leaving "svg:rect". "</P>" drops "</" and the last byte, leaving "P". Text shorter than
// 2, or a bare "</", is left as it is.
void html_tag_from_original_text(HtmlStringPiece* text) {
    if (!text->data || text->length < 2)
        return;
    if (text->data[1] == '/') {
        if (text->length < 3)
            return;
        text->data += 2;
        text->length -= 3;
        return;
    }
    text->data += 1;
    text->length -= 2;
    for (size_t i = 0; i < text->length; ++i) {
        char c = text->data[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '/') {
            text->length = i;
            break;
        }
    }
}

}  // namespace velmo

namespace velmo {
// The numbers other parts of the runtime rely on.
static_assert(std::string_view(kHtmlTagNames[HtmlTagScript]) == "script" && HtmlTagScript == 7);
static_assert(std::string_view(kHtmlTagNames[HtmlTagA]) == "a" && HtmlTagA == 39);
static_assert(std::string_view(kHtmlTagNames[HtmlTagVideo]) == "video" && HtmlTagVideo == 76);
static_assert(std::string_view(kHtmlTagNames[HtmlTagCanvas]) == "canvas" && HtmlTagCanvas == 80);
static_assert(std::string_view(kHtmlTagNames[HtmlTagInput]) == "input" && HtmlTagInput == 109);
static_assert(std::string_view(kHtmlTagNames[HtmlTagTextarea]) == "textarea" && HtmlTagTextarea == 115);
static_assert(std::string_view(kHtmlTagNames[HtmlTagRtc]) == "rtc" && HtmlTagUnknown == 150);
}  // namespace velmo
