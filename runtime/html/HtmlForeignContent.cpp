// Tokens inside SVG and MathML: the rules for foreign content, and the attribute adjustments
// that give SVG and MathML attributes their camel-case names and namespaces. Element names are
// not adjusted: an SVG element keeps the name its start tag was written with.

#include <cstring>
#include <iterator>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// The old name is freed before the copy is taken, so the caller must not hold the previous name
// pointer across this call.
void renameAttribute(HtmlParser* parser, HtmlAttribute* attribute, const char* name) {
    html_parser_deallocate(parser, attribute->name);
    attribute->name = html_copy_stringz(parser, name);
}

// Reads the start-tag member of the token's union, so it is meant only for start-tag tokens.
HtmlAttribute* findTokenAttribute(HtmlToken* token, const char* name) {
    return html_get_attribute(&token->v.startTag.attributes, name);
}

// Camel-case spellings of SVG attributes. Tokenized names arrive in any case, and a match is
// replaced by the spelling here.
constexpr const char* kSvgAttributeNames[] = {
    "attributeName", "attributeType", "baseFrequency", "baseProfile", "calcMode", "clipPathUnits",
    "diffuseConstant", "edgeMode", "filterUnits", "glyphRef", "gradientTransform", "gradientUnits",
    "kernelMatrix", "kernelUnitLength", "keyPoints", "keySplines", "keyTimes", "lengthAdjust",
    "limitingConeAngle", "markerHeight", "markerUnits", "markerWidth", "maskContentUnits", "maskUnits",
    "numOctaves", "pathLength", "patternContentUnits", "patternTransform", "patternUnits", "pointsAtX",
    "pointsAtY", "pointsAtZ", "preserveAlpha", "preserveAspectRatio", "primitiveUnits", "refX", "refY",
    "repeatCount", "repeatDur", "requiredExtensions", "requiredFeatures", "specularConstant",
    "specularExponent", "spreadMethod", "startOffset", "stdDeviation", "stitchTiles", "surfaceScale",
    "systemLanguage", "tableValues", "targetX", "targetY", "textLength", "viewBox", "viewTarget",
    "xChannelSelector", "yChannelSelector", "zoomAndPan",
};
// Pins the row count, so adding or dropping a name without updating this check fails to compile.
static_assert(std::size(kSvgAttributeNames) == 58);

// One row per prefixed attribute: the name as it appears on the token, the local name it becomes,
// and the namespace it is given.
struct ForeignAttribute {
    const char* sourceName;
    const char* localName;
    HtmlAttributeNamespace attributeNamespace;
};

constexpr ForeignAttribute kForeignAttributes[] = {
    {"xlink:actuate", "actuate", HtmlAttributeNamespaceXlink},
    {"xlink:href", "href", HtmlAttributeNamespaceXlink},
    {"xlink:role", "role", HtmlAttributeNamespaceXlink},
    {"xlink:show", "show", HtmlAttributeNamespaceXlink},
    {"xlink:title", "title", HtmlAttributeNamespaceXlink},
    {"xlink:type", "type", HtmlAttributeNamespaceXlink},
    {"xml:base", "base", HtmlAttributeNamespaceXml},
    {"xml:lang", "lang", HtmlAttributeNamespaceXml},
    {"xml:space", "space", HtmlAttributeNamespaceXml},
    {"xmlns", "xmlns", HtmlAttributeNamespaceXmlns},
    {"xmlns:xlink", "xlink", HtmlAttributeNamespaceXmlns},
};

// A font start tag breaks out of foreign content only when it carries color, face or size. A bare
// font stays a foreign element.
bool isForeignBreakout(HtmlToken* token) {
    HtmlTag tag = token->v.startTag.tag;
    if (html_tag_in_set(kHtmlForeignBreakout, tag, HtmlNamespaceHtml))
        return true;
    return tag == HtmlTagFont && (findTokenAttribute(token, "color") || findTokenAttribute(token, "face") ||
                                  findTokenAttribute(token, "size"));
}

// While parsing a fragment with only the root open, the context element decides the namespace,
// because no real current node has one yet.
HtmlNode* adjustedCurrentNode(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    if (state->openElements.length == 1 && state->fragmentContext)
        return state->fragmentContext;
    return html_get_current_node(parser);
}

// Returns false whenever a parse error was recorded: either a breakout, or an error recorded while
// inserting the element.
bool foreignStartTag(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    bool ok = true;
    if (isForeignBreakout(token)) {
        html_add_parse_error(parser, token);
        ok = false;
        // Outside a fragment, foreign elements are popped until an HTML element or an integration
        // point is on top. The token is then reprocessed by the HTML rules. A fragment instead
        // falls through and inserts the tag as foreign, still reporting failure.
        if (!state->fragmentContext) {
            for (HtmlNode* node; (node = html_get_current_node(parser));) {
                if (node->v.element.tagNamespace == HtmlNamespaceHtml ||
                    html_node_in_set(node, kHtmlMathmlTextIntegrationPoints) || html_is_html_integration_point(node))
                    break;
                html_pop_current_node(parser);
            }
            return html_reprocess(parser, false);
        }
    }
    // The namespace comes from the adjusted current node, not from the tag. The same start tag
    // becomes SVG inside svg and MathML inside math.
    HtmlNamespace ns = adjustedCurrentNode(parser)->v.element.tagNamespace;
    if (ns == HtmlNamespaceMathml)
        html_adjust_mathml_attributes(parser, token);
    else if (ns == HtmlNamespaceSvg)
        html_adjust_svg_attributes(parser, token);
    html_adjust_foreign_attributes(parser, token);
    // Insertion may record errors of its own; comparing the error count before and after folds
    // them into the status.
    uint32_t errorsBefore = parser->output->errors.length;
    html_insert_foreign_element(parser, token, ns);
    ok = ok && parser->output->errors.length == errorsBefore;
    // A self-closing foreign element is popped at once and its flag acknowledged, so the
    // self-closing syntax produces no error here.
    if (token->v.startTag.isSelfClosing) {
        html_pop_current_node(parser);
        html_acknowledge_self_closing_tag(parser);
    }
    return ok;
}

bool foreignEndTag(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    // Foreign elements keep their written names, so end tags are matched on source names rather
    // than on tag ids.
    HtmlStringPiece name = html_source_name(token->sourceText);
    HtmlNode* current = html_get_current_node(parser);
    bool ok = html_error_unless(parser, token, current && html_same_name(name, html_source_name(current->v.element.startTagText)));
    // No foreign element of the name open: the walk could only end at the HTML boundary.
    const HtmlVector& open = state->openElements;
    // When no element of the name can be open, bottom equals the length and the loop never runs.
    // Otherwise the walk is bounded by kHtmlEndTagSearchLimit and never goes below index 1, so
    // index i - 1 always exists. With 5 open elements and no bound hit, bottom is 1 and i runs
    // from 4 down to 1.
    uint32_t bottom = !html_name_may_be_open(parser, name, true) ? open.length
                      : open.length > kHtmlEndTagSearchLimit ? open.length - kHtmlEndTagSearchLimit
                                                             : 1;
    for (uint32_t i = open.length; i-- > bottom;) {
        HtmlNode* node = static_cast<HtmlNode*>(open.data[i]);
        if (html_same_name(name, html_source_name(node->v.element.startTagText))) {
            // Pops the matching element and everything above it. The token is then consumed here.
            html_pop_until_node(parser, node);
            html_token_destroy(parser, token);
            return ok;
        }
        // The walk stops once the element below is an HTML element, because HTML end-tag rules
        // then apply.
        if (static_cast<HtmlNode*>(open.data[i - 1])->v.element.tagNamespace == HtmlNamespaceHtml)
            break;
    }
    // The token is handed to the handler of the current insertion mode.
    return kHtmlInsertionModes[state->insertionMode](parser, token);
}

}  // namespace

void html_adjust_svg_attributes(HtmlParser* parser, HtmlToken* token) {
    HtmlVector* attributes = &token->v.startTag.attributes;
    for (uint32_t i = 0; i < attributes->length; ++i) {
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(attributes->data[i]);
        size_t length = std::strlen(attribute->name);
        // Names shorter than the shortest table entry cannot match, so the table scan is skipped
        // for them.
        if (length < 4)  // "refX" is the shortest name
            continue;
        for (const char* name : kSvgAttributeNames) {
            // OR-ing 0x20 folds ASCII letter case. The first-letter and length checks reject most
            // rows before the full case-insensitive compare. For example, "viewbox" passes both
            // checks against "viewBox" and is renamed to it.
            if ((name[0] | 0x20) == (attribute->name[0] | 0x20) && std::strlen(name) == length &&
                html_ascii_equal_ignoring_case(attribute->name, name, length)) {
                renameAttribute(parser, attribute, name);
                break;
            }
        }
    }
}

void html_adjust_mathml_attributes(HtmlParser* parser, HtmlToken* token) {
    HtmlVector* attributes = &token->v.startTag.attributes;
    for (uint32_t i = 0; i < attributes->length; ++i) {
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(attributes->data[i]);
        // Only one MathML attribute has a mixed-case name, so no table is used.
        if (html_stringz_equal_ignoring_case(attribute->name, "definitionurl"))
            renameAttribute(parser, attribute, "definitionURL");
    }
}

void html_adjust_foreign_attributes(HtmlParser* parser, HtmlToken* token) {
    // Each row is looked up by exact name. For example, "xlink:href" becomes "href" in the xlink
    // namespace, and "xmlns" keeps its name but gains the xmlns namespace.
    for (const ForeignAttribute& row : kForeignAttributes) {
        HtmlAttribute* attribute = findTokenAttribute(token, row.sourceName);
        if (!attribute)
            continue;
        attribute->attributeNamespace = row.attributeNamespace;
        renameAttribute(parser, attribute, row.localName);
    }
}

bool html_handle_in_foreign_content(HtmlParser* parser, HtmlToken* token) {
    switch (token->type) {
    case HtmlTokenNul:
        // U+0000 is reported and inserted as U+FFFD. The status is false even though the text is
        // kept.
        html_add_parse_error(parser, token);
        html_insert_text(parser, token, 0xFFFD, HtmlTokenCharacter);
        return false;
    // Whitespace alone leaves framesetOk unchanged. Other characters and CDATA clear it below.
    case HtmlTokenWhitespace:
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenCharacter:
    case HtmlTokenCdata:
        html_insert_text_token(parser, token);
        parser->parserState->framesetOk = false;
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        // A doctype inside foreign content is reported and dropped.
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        return foreignStartTag(parser, token);
    case HtmlTokenEndTag:
        return foreignEndTag(parser, token);
    case HtmlTokenEof:
        break;
    }
    return true;  // end of file always goes to the insertion mode
}

}  // namespace velmo
