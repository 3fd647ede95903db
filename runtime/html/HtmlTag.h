#pragma once
// Tag numbers. 0 to 149 are the HTML names the parser knows, in a fixed order that other parts
// of the runtime rely on (script 7, a 39, video 76, canvas 80, input 109, textarea 115); 150 is any
// other name, 151 is no tag at all. SVG and MathML elements use the same numbers (or 150) and
// their names are never case-adjusted: an element of tag 150 keeps its name only in its start
// tag text, from which html_tag_from_original_text recovers it.

#include <initializer_list>

#include "runtime/html/HtmlRecords.h"

namespace velmo {

enum HtmlTag : uint32_t {
    HtmlTagHtml, HtmlTagHead, HtmlTagTitle, HtmlTagBase, HtmlTagLink, HtmlTagMeta, HtmlTagStyle,
    HtmlTagScript, HtmlTagNoscript, HtmlTagTemplate, HtmlTagBody, HtmlTagArticle, HtmlTagSection,
    HtmlTagNav, HtmlTagAside, HtmlTagH1, HtmlTagH2, HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6,
    HtmlTagHgroup, HtmlTagHeader, HtmlTagFooter, HtmlTagAddress, HtmlTagP, HtmlTagHr, HtmlTagPre,
    HtmlTagBlockquote, HtmlTagOl, HtmlTagUl, HtmlTagLi, HtmlTagDl, HtmlTagDt, HtmlTagDd,
    HtmlTagFigure, HtmlTagFigcaption, HtmlTagMain, HtmlTagDiv, HtmlTagA, HtmlTagEm, HtmlTagStrong,
    HtmlTagSmall, HtmlTagS, HtmlTagCite, HtmlTagQ, HtmlTagDfn, HtmlTagAbbr, HtmlTagData,
    HtmlTagTime, HtmlTagCode, HtmlTagVar, HtmlTagSamp, HtmlTagKbd, HtmlTagSub, HtmlTagSup,
    HtmlTagI, HtmlTagB, HtmlTagU, HtmlTagMark, HtmlTagRuby, HtmlTagRt, HtmlTagRp, HtmlTagBdi,
    HtmlTagBdo, HtmlTagSpan, HtmlTagBr, HtmlTagWbr, HtmlTagIns, HtmlTagDel, HtmlTagImage,
    HtmlTagImg, HtmlTagIframe, HtmlTagEmbed, HtmlTagObject, HtmlTagParam, HtmlTagVideo,
    HtmlTagAudio, HtmlTagSource, HtmlTagTrack, HtmlTagCanvas, HtmlTagMap, HtmlTagArea,
    HtmlTagMath, HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext, HtmlTagMglyph,
    HtmlTagMalignmark, HtmlTagAnnotationXml, HtmlTagSvg, HtmlTagForeignobject, HtmlTagDesc,
    HtmlTagTable, HtmlTagCaption, HtmlTagColgroup, HtmlTagCol, HtmlTagTbody, HtmlTagThead,
    HtmlTagTfoot, HtmlTagTr, HtmlTagTd, HtmlTagTh, HtmlTagForm, HtmlTagFieldset, HtmlTagLegend,
    HtmlTagLabel, HtmlTagInput, HtmlTagButton, HtmlTagSelect, HtmlTagDatalist, HtmlTagOptgroup,
    HtmlTagOption, HtmlTagTextarea, HtmlTagKeygen, HtmlTagOutput, HtmlTagProgress, HtmlTagMeter,
    HtmlTagDetails, HtmlTagSummary, HtmlTagMenu, HtmlTagMenuitem, HtmlTagApplet, HtmlTagAcronym,
    HtmlTagBgsound, HtmlTagDir, HtmlTagFrame, HtmlTagFrameset, HtmlTagNoframes, HtmlTagIsindex,
    HtmlTagListing, HtmlTagXmp, HtmlTagNextid, HtmlTagNoembed, HtmlTagPlaintext, HtmlTagRb,
    HtmlTagStrike, HtmlTagBasefont, HtmlTagBig, HtmlTagBlink, HtmlTagCenter, HtmlTagFont,
    HtmlTagMarquee, HtmlTagMulticol, HtmlTagNobr, HtmlTagSpacer, HtmlTagTt, HtmlTagRtc,
    HtmlTagUnknown,  // 150: any other name
    HtmlTagNone,     // 151: no tag
};

constexpr uint32_t kHtmlTagCount = 152;

// Lower-case names by tag number; the entries of 150 and 151 are empty.
inline constexpr const char* kHtmlTagNames[kHtmlTagCount] = {
    "html", "head", "title", "base", "link", "meta", "style", "script", "noscript", "template",
    "body", "article", "section", "nav", "aside", "h1", "h2", "h3", "h4", "h5", "h6", "hgroup",
    "header", "footer", "address", "p", "hr", "pre", "blockquote", "ol", "ul", "li", "dl", "dt",
    "dd", "figure", "figcaption", "main", "div", "a", "em", "strong", "small", "s", "cite", "q",
    "dfn", "abbr", "data", "time", "code", "var", "samp", "kbd", "sub", "sup", "i", "b", "u",
    "mark", "ruby", "rt", "rp", "bdi", "bdo", "span", "br", "wbr", "ins", "del", "image", "img",
    "iframe", "embed", "object", "param", "video", "audio", "source", "track", "canvas", "map",
    "area", "math", "mi", "mo", "mn", "ms", "mtext", "mglyph", "malignmark", "annotation-xml",
    "svg", "foreignobject", "desc", "table", "caption", "colgroup", "col", "tbody", "thead",
    "tfoot", "tr", "td", "th", "form", "fieldset", "legend", "label", "input", "button", "select",
    "datalist", "optgroup", "option", "textarea", "keygen", "output", "progress", "meter",
    "details", "summary", "menu", "menuitem", "applet", "acronym", "bgsound", "dir", "frame",
    "frameset", "noframes", "isindex", "listing", "xmp", "nextid", "noembed", "plaintext", "rb",
    "strike", "basefont", "big", "blink", "center", "font", "marquee", "multicol", "nobr", "spacer",
    "tt", "rtc", "", "",
};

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
