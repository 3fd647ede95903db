#pragma once
// Tag numbers. 0 to 149 are the HTML names the parser knows, listed in tags.in in a fixed order
// that other parts of the runtime rely on (script 7, a 39, video 76, canvas 80, input 109,
// textarea 115); 150 is any other name, 151 is no tag at all. SVG and MathML elements use the
// same numbers (or 150) and their names are never case-adjusted: an element of tag 150 keeps its
// name only in its start tag text, from which html_tag_from_original_text recovers it.

#include <initializer_list>

#include "runtime/html/HtmlRecords.h"

namespace velmo {

// The enum, kHtmlTagCount, kHtmlTagLongestName and kHtmlTagNames, from tags.in.
#include "runtime/html/HtmlTagList.inc"

// The tag whose name has exactly this length and equals the bytes, ASCII case ignored; else 150.
HtmlTag html_tagn_enum(const char* name, size_t length);
// The same for a NUL-terminated name.
HtmlTag html_tag_enum(const char* name);
const char* html_normalized_tagname(HtmlTag tag);
// Narrows a tag's source text to its name in place ("<svg:rect x=1>" to "svg:rect", "</P>" to "P").
void html_tag_from_original_text(HtmlStringPiece* text);

// One byte per tag 0..150: 0, or the one namespace bit (1 << namespace) under which the tag
// belongs to the set.
struct HtmlTagSet {
    uint8_t bits[HtmlTagUnknown + 1];
};

struct HtmlTagSetEntries {
    std::initializer_list<HtmlTag> html;
    std::initializer_list<HtmlTag> mathml = {};
    std::initializer_list<HtmlTag> svg = {};
};

consteval HtmlTagSet html_make_tag_set(HtmlTagSetEntries entries) {
    HtmlTagSet set{};
    for (HtmlTag tag : entries.html)
        set.bits[tag] = 1 << HtmlNamespaceHtml;
    for (HtmlTag tag : entries.mathml)
        set.bits[tag] = 1 << HtmlNamespaceMathml;
    for (HtmlTag tag : entries.svg)
        set.bits[tag] = 1 << HtmlNamespaceSvg;
    return set;
}

inline bool html_tag_in_set(const HtmlTagSet& set, HtmlTag tag, HtmlNamespace ns) {
    return tag < HtmlTagNone && set.bits[tag] == (1u << ns);
}

}  // namespace velmo
