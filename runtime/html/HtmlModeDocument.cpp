// Insertion modes before the head: initial (with the DOCTYPE and its quirks tables), before
// html and before head.

#include <cstring>
#include <iterator>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// Public identifiers that start with one of these make quirks mode (the WHATWG list).
constexpr const char* kQuirksPublicIdPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};
// The static_assert pins the prefix table at 55 entries, so adding or removing one fails to
// compile until the count is updated too.
static_assert(std::size(kQuirksPublicIdPrefixes) == 55);

// These public identifiers force quirks only when they match in full. The match ignores case, as
// it does for the prefixes above.
constexpr const char* kQuirksPublicIds[] = {
    "-//W3O//DTD W3 HTML Strict 3.0//EN//",
    "-/W3C/DTD HTML 4.0 Transitional/EN",
    "HTML",
};

// This system identifier forces quirks on an exact case-insensitive match, whatever the public
// identifier is.
constexpr const char* kQuirksSystemId = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

// Quirks without a system identifier, limited quirks with one.
constexpr const char* kHtml401PublicIdPrefixes[] = {
    "-//W3C//DTD HTML 4.01 Frameset//",
    "-//W3C//DTD HTML 4.01 Transitional//",
};

// XHTML 1.0 prefixes give limited quirks whether or not a system identifier is present.
constexpr const char* kXhtml10PublicIdPrefixes[] = {
    "-//W3C//DTD XHTML 1.0 Frameset//",
    "-//W3C//DTD XHTML 1.0 Transitional//",
};

// Each entry is one obsolete public identifier and the system identifier allowed with it.
// systemIdRequired says whether leaving the system identifier out still counts as conforming.
struct PermittedDoctype {
    const char* publicId;
    const char* systemId;
    bool systemIdRequired;
};

// Obsolete DOCTYPEs that are not errors.
constexpr PermittedDoctype kObsoletePermittedDoctypes[] = {
    {"-//W3C//DTD HTML 4.0//EN", "http://www.w3.org/TR/REC-html40/strict.dtd", false},
    {"-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd", false},
    {"-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd", true},
    {"-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", true},
};

// The length check comes first, so the comparison never reads past the end of text. An empty
// prefix matches any text.
bool startsWithIgnoringCase(const char* text, const char* prefix) {
    size_t length = std::strlen(prefix);
    return std::strlen(text) >= length && html_ascii_equal_ignoring_case(text, prefix, length);
}

// N is deduced from the array, so each table is passed whole with no separate count.
template <size_t N>
bool startsWithAny(const char* text, const char* const (&prefixes)[N]) {
    for (const char* prefix : prefixes) {
        if (startsWithIgnoringCase(text, prefix))
            return true;
    }
    return false;
}

// Missing identifiers read as empty strings so the comparisons stay defined, but the has flags,
// not the strings, decide which checks run. Every quirks test runs before any limited-quirks test,
// so the first rule that matches in this order decides the mode.
HtmlQuirksMode quirksModeOf(const HtmlDoctypeFields& doctype) {
    const char* publicId = doctype.publicIdentifier ? doctype.publicIdentifier : "";
    const char* systemId = doctype.systemIdentifier ? doctype.systemIdentifier : "";
    bool hasPublic = doctype.hasPublicIdentifier;
    bool hasSystem = doctype.hasSystemIdentifier;
    // The name check is case-sensitive. A name of "HTML", or no name at all, gives quirks even
    // with no identifiers.
    if (doctype.forceQuirks || !doctype.name || std::strcmp(doctype.name, "html") != 0)
        return HtmlQuirks;
    if (hasPublic) {
        for (const char* exact : kQuirksPublicIds) {
            if (html_stringz_equal_ignoring_case(publicId, exact))
                return HtmlQuirks;
        }
        if (startsWithAny(publicId, kQuirksPublicIdPrefixes))
            return HtmlQuirks;
    }
    if (hasSystem && html_stringz_equal_ignoring_case(systemId, kQuirksSystemId))
        return HtmlQuirks;
    // For example, the public id "-//W3C//DTD HTML 4.01 Transitional//EN" gives limited quirks
    // with a system identifier and quirks without one.
    if (hasPublic && startsWithAny(publicId, kHtml401PublicIdPrefixes))
        return hasSystem ? HtmlLimitedQuirks : HtmlQuirks;
    if (hasPublic && startsWithAny(publicId, kXhtml10PublicIdPrefixes))
        return HtmlLimitedQuirks;
    // A bare <!DOCTYPE html> with neither identifier reaches this point and gives no quirks.
    return HtmlNoQuirks;
}

// Unlike quirksModeOf, every comparison here is case-sensitive. The identifier strings are read
// directly, with no empty-string fallback.
bool isConformingDoctype(const HtmlDoctypeFields& doctype) {
    if (!doctype.name || std::strcmp(doctype.name, "html") != 0)
        return false;
    if (!doctype.hasPublicIdentifier)
        return !doctype.hasSystemIdentifier || std::strcmp(doctype.systemIdentifier, "about:legacy-compat") == 0;
    // The first entry whose public identifier matches decides the result. For example, XHTML 1.0
    // Strict without a system identifier fails because its entry requires one, while HTML 4.01
    // without one passes.
    for (const PermittedDoctype& permitted : kObsoletePermittedDoctypes) {
        if (std::strcmp(doctype.publicIdentifier, permitted.publicId) != 0)
            continue;
        if (!doctype.hasSystemIdentifier)
            return !permitted.systemIdRequired;
        return std::strcmp(doctype.systemIdentifier, permitted.systemId) == 0;
    }
    // Any other public identifier is a parse error, even though quirksModeOf may still give no
    // quirks for it.
    return false;
}

}  // namespace

// The "initial" insertion mode
VELMO_HTML_MODE(html_handle_initial) {
    HtmlParserState* state = parser->parserState;
    HtmlDocument* document = &parser->output->document->v.document;
    switch (token->type) {
    case HtmlTokenWhitespace:
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, parser->output->document);
        return true;
    // The DOCTYPE is applied even when it does not conform. Only the parse error and the returned
    // value differ.
    case HtmlTokenDoctype: {
        HtmlDoctypeFields& doctype = token->v.doctype;
        bool ok = isConformingDoctype(doctype);
        if (!ok)
            html_add_parse_error(parser, token);
        document->hasDoctype = true;
        document->quirksMode = quirksModeOf(doctype);
        // Strings from any earlier DOCTYPE on the document are released before the new pointers
        // replace them.
        html_parser_deallocate(parser, document->name);
        html_parser_deallocate(parser, document->publicIdentifier);
        html_parser_deallocate(parser, document->systemIdentifier);
        document->name = doctype.name;
        document->publicIdentifier = doctype.publicIdentifier;
        document->systemIdentifier = doctype.systemIdentifier;
        // The token's fields are cleared after the move, so the document alone holds these strings
        // and the token no longer points to them.
        doctype.name = doctype.publicIdentifier = doctype.systemIdentifier = nullptr;
        state->insertionMode = HtmlModeBeforeHtml;
        return ok;
    }
    // Any other token, such as a start tag or characters, means no DOCTYPE came. That is an error:
    // the document is forced into quirks mode and the same token is handled again in before html.
    default:
        html_add_parse_error(parser, token);
        document->quirksMode = HtmlQuirks;
        state->insertionMode = HtmlModeBeforeHtml;
        return html_reprocess(parser, false);
    }
}

// The "before html" insertion mode
VELMO_HTML_MODE(html_handle_before_html) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenDoctype:
        // A DOCTYPE after the initial mode is an error and is dropped.
        return html_error_and_ignore(parser, token);
    case HtmlTokenComment:
        // Comments that come before the html element go directly under the document node.
        html_append_comment(parser, token, parser->output->document);
        return true;
    case HtmlTokenWhitespace:
        return true;
    case HtmlTokenStartTag:
        // An explicit html start tag builds the root from the token, so its attributes are kept,
        // and the token is consumed.
        if (token->v.startTag.tag == HtmlTagHtml) {
            HtmlNode* html = html_insert_element_from_token(parser, token);
            parser->output->root = html;
            state->insertionMode = HtmlModeBeforeHead;
            return true;
        }
        break;
    case HtmlTokenEndTag:
        // Only head, body, html and br end tags imply the html element. Any other end tag is an
        // error and is dropped without creating anything.
        if (!html_tag_in_list(token->v.endTag, {HtmlTagHead, HtmlTagBody, HtmlTagHtml, HtmlTagBr}))
            return html_error_and_ignore(parser, token);
        break;
    default:
        break;
    }
    // Every other token ends up here. An html element, flagged as made by the parser and implied,
    // becomes the root, and the token is reprocessed in before head.
    HtmlNode* html = html_insert_element_of_tag(parser, HtmlTagHtml, HtmlFlagByParser | HtmlFlagImplied);
    parser->output->root = html;
    state->insertionMode = HtmlModeBeforeHead;
    return html_reprocess(parser, true);
}

// The "before head" insertion mode. An html start tag has no rule of its own here: it implies
// the head like anything else, and in head hands it to in body.
VELMO_HTML_MODE(html_handle_before_head) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenWhitespace:
        return true;
    case HtmlTokenComment:
        // The current node here is the html element, so comments go inside it rather than under
        // the document as in the earlier modes.
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        if (token->v.startTag.tag == HtmlTagHead) {
            // The head element is recorded in headElement as well as being inserted into the tree.
            state->headElement = html_insert_element_from_token(parser, token);
            state->insertionMode = HtmlModeInHead;
            return true;
        }
        break;
    case HtmlTokenEndTag:
        // These are the same four end tags as in before html, and they fall through to imply a
        // head.
        if (!html_tag_in_list(token->v.endTag, {HtmlTagHead, HtmlTagBody, HtmlTagHtml, HtmlTagBr}))
            return html_error_and_ignore(parser, token);
        break;
    default:
        break;
    }
    // An implied head is recorded in headElement just like an explicit one, and the token is then
    // reprocessed in in head.
    state->headElement = html_insert_element_of_tag(parser, HtmlTagHead, HtmlFlagByParser | HtmlFlagImplied);
    state->insertionMode = HtmlModeInHead;
    return html_reprocess(parser, true);
}

}  // namespace velmo
