#pragma once
// Shared by the tree builder's files: the tag sets, the insertion machinery, the stack of open
// elements, the active formatting elements and the insertion-mode functions.

#include "runtime/html/HtmlParser.h"

namespace velmo {

// ---- Tag sets (a name without a namespace is HTML) -----------------------------------------

inline constexpr HtmlTagSet kHtmlSpecialSet = html_make_tag_set({
    .html = {HtmlTagAddress, HtmlTagApplet, HtmlTagArea, HtmlTagArticle, HtmlTagAside, HtmlTagBase,
             HtmlTagBasefont, HtmlTagBgsound, HtmlTagBlockquote, HtmlTagBody, HtmlTagBr, HtmlTagButton,
             HtmlTagCaption, HtmlTagCenter, HtmlTagCol, HtmlTagColgroup, HtmlTagDd, HtmlTagDetails,
             HtmlTagDir, HtmlTagDiv, HtmlTagDl, HtmlTagDt, HtmlTagEmbed, HtmlTagFieldset,
             HtmlTagFigcaption, HtmlTagFigure, HtmlTagFooter, HtmlTagForm, HtmlTagFrame, HtmlTagFrameset,
             HtmlTagH1, HtmlTagH2, HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6, HtmlTagHead,
             HtmlTagHeader, HtmlTagHgroup, HtmlTagHr, HtmlTagHtml, HtmlTagIframe, HtmlTagImg,
             HtmlTagInput, HtmlTagIsindex, HtmlTagLi, HtmlTagLink, HtmlTagListing, HtmlTagMarquee,
             HtmlTagMenu, HtmlTagMenuitem, HtmlTagMeta, HtmlTagNav, HtmlTagNoembed, HtmlTagNoframes,
             HtmlTagNoscript, HtmlTagObject, HtmlTagOl, HtmlTagP, HtmlTagParam, HtmlTagPlaintext,
             HtmlTagPre, HtmlTagScript, HtmlTagSection, HtmlTagSelect, HtmlTagStyle, HtmlTagSummary,
             HtmlTagTable, HtmlTagTbody, HtmlTagTd, HtmlTagTemplate, HtmlTagTextarea, HtmlTagTfoot,
             HtmlTagTh, HtmlTagThead, HtmlTagTitle, HtmlTagTr, HtmlTagUl, HtmlTagWbr, HtmlTagXmp},
    .mathml = {HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext, HtmlTagAnnotationXml},
    .svg = {HtmlTagForeignobject, HtmlTagDesc},
});

inline constexpr HtmlTagSet kHtmlScopeBoundary = html_make_tag_set({
    .html = {HtmlTagHtml, HtmlTagApplet, HtmlTagCaption, HtmlTagMarquee, HtmlTagObject, HtmlTagTable,
             HtmlTagTd, HtmlTagTh, HtmlTagTemplate},
    .mathml = {HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext, HtmlTagAnnotationXml},
    .svg = {HtmlTagForeignobject, HtmlTagDesc, HtmlTagTitle},
});

inline constexpr HtmlTagSet kHtmlListItemScopeBoundary = html_make_tag_set({
    .html = {HtmlTagHtml, HtmlTagApplet, HtmlTagCaption, HtmlTagMarquee, HtmlTagObject, HtmlTagTable,
             HtmlTagTd, HtmlTagTh, HtmlTagTemplate, HtmlTagOl, HtmlTagUl},
    .mathml = {HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext, HtmlTagAnnotationXml},
    .svg = {HtmlTagForeignobject, HtmlTagDesc, HtmlTagTitle},
});

inline constexpr HtmlTagSet kHtmlButtonScopeBoundary = html_make_tag_set({
    .html = {HtmlTagHtml, HtmlTagApplet, HtmlTagCaption, HtmlTagMarquee, HtmlTagObject, HtmlTagTable,
             HtmlTagTd, HtmlTagTh, HtmlTagTemplate, HtmlTagButton},
    .mathml = {HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext, HtmlTagAnnotationXml},
    .svg = {HtmlTagForeignobject, HtmlTagDesc, HtmlTagTitle},
});

inline constexpr HtmlTagSet kHtmlTableScopeBoundary = html_make_tag_set({
    .html = {HtmlTagHtml, HtmlTagTable, HtmlTagTemplate},
});

// Select scope is the negation: everything but these bounds it.
inline constexpr HtmlTagSet kHtmlSelectScopeMembers = html_make_tag_set({
    .html = {HtmlTagOptgroup, HtmlTagOption},
});

inline constexpr HtmlTagSet kHtmlImpliedEndTags = html_make_tag_set({
    .html = {HtmlTagDd, HtmlTagDt, HtmlTagLi, HtmlTagOptgroup, HtmlTagOption, HtmlTagP, HtmlTagRb,
             HtmlTagRp, HtmlTagRt, HtmlTagRtc},
});

inline constexpr HtmlTagSet kHtmlImpliedEndTagsThoroughly = html_make_tag_set({
    .html = {HtmlTagCaption, HtmlTagColgroup, HtmlTagDd, HtmlTagDt, HtmlTagHead, HtmlTagLi,
             HtmlTagOptgroup, HtmlTagOption, HtmlTagP, HtmlTagRp, HtmlTagRt, HtmlTagRtc, HtmlTagTbody,
             HtmlTagTd, HtmlTagTfoot, HtmlTagTh, HtmlTagTr},
});

inline constexpr HtmlTagSet kHtmlFosterParentingTargets = html_make_tag_set({
    .html = {HtmlTagTable, HtmlTagTbody, HtmlTagTfoot, HtmlTagThead, HtmlTagTr},
});

inline constexpr HtmlTagSet kHtmlMathmlTextIntegrationPoints = html_make_tag_set({
    .html = {},
    .mathml = {HtmlTagMi, HtmlTagMo, HtmlTagMn, HtmlTagMs, HtmlTagMtext},
});

// Start tags that leave foreign content (font only with color, face or size; checked apart).
inline constexpr HtmlTagSet kHtmlForeignBreakout = html_make_tag_set({
    .html = {HtmlTagB, HtmlTagBig, HtmlTagBlockquote, HtmlTagBody, HtmlTagBr, HtmlTagCenter, HtmlTagCode,
             HtmlTagDd, HtmlTagDiv, HtmlTagDl, HtmlTagDt, HtmlTagEm, HtmlTagEmbed, HtmlTagH1, HtmlTagH2,
             HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6, HtmlTagHead, HtmlTagHr, HtmlTagI, HtmlTagImg,
             HtmlTagLi, HtmlTagListing, HtmlTagMenu, HtmlTagMeta, HtmlTagNobr, HtmlTagOl, HtmlTagP,
             HtmlTagPre, HtmlTagRuby, HtmlTagS, HtmlTagSmall, HtmlTagSpan, HtmlTagStrike, HtmlTagStrong,
             HtmlTagSub, HtmlTagSup, HtmlTagTable, HtmlTagTt, HtmlTagU, HtmlTagUl, HtmlTagVar},
});

// ---- Tokens ---------------------------------------------------------------------------------

inline bool html_token_is_start(const HtmlToken* token, HtmlTag tag) {
    return token->type == HtmlTokenStartTag && token->v.startTag.tag == tag;
}
inline bool html_token_is_end(const HtmlToken* token, HtmlTag tag) {
    return token->type == HtmlTokenEndTag && token->v.endTag == tag;
}
// The tag of a start or end tag; 151 for other tokens.
inline HtmlTag html_token_tag(const HtmlToken* token) {
    if (token->type == HtmlTokenStartTag)
        return token->v.startTag.tag;
    if (token->type == HtmlTokenEndTag)
        return token->v.endTag;
    return HtmlTagNone;
}
inline bool html_tag_in_list(HtmlTag tag, std::initializer_list<HtmlTag> tags) {
    for (HtmlTag t : tags) {
        if (t == tag)
            return true;
    }
    return false;
}

// Frees the payload of a token that no rule uses. Returns true (no error of its own).
bool html_ignore_token(HtmlParser* parser, HtmlToken* token);
// Records a type-40 error for the token and frees its payload. Returns false.
bool html_error_and_ignore(HtmlParser* parser, HtmlToken* token);
// Records a type-40 error for the token. Returns false, the step's error result.
bool html_parse_error(HtmlParser* parser, HtmlToken* token);
// Records a type-40 error for the token unless the condition holds; returns the condition.
bool html_error_unless(HtmlParser* parser, HtmlToken* token, bool condition);
// Marks the token for another pass in the (new) insertion mode.
bool html_reprocess(HtmlParser* parser, bool result);

// ---- Making and inserting nodes ---------------------------------------------------------------

HtmlNode* html_create_element_from_token(HtmlParser* parser, HtmlToken* token, HtmlNamespace ns);
HtmlNode* html_create_element(HtmlParser* parser, HtmlTag tag, uint32_t flags);
HtmlNode* html_clone_node(HtmlParser* parser, const HtmlNode* node, HtmlParseFlags reason);
HtmlInsertionLocation html_appropriate_insertion_location(HtmlParser* parser, HtmlNode* overrideTarget);
// Flushes pending text, inserts at the appropriate location and pushes.
void html_insert_element(HtmlParser* parser, HtmlNode* node, bool reconstructing = false);
HtmlNode* html_insert_element_from_token(HtmlParser* parser, HtmlToken* token);
HtmlNode* html_insert_element_of_tag(HtmlParser* parser, HtmlTag tag, uint32_t flags);
HtmlNode* html_insert_foreign_element(HtmlParser* parser, HtmlToken* token, HtmlNamespace ns);
// Adds a character to the pending text. kind: the token type that decides the node type.
void html_insert_text_slow(HtmlParser* parser, const HtmlToken* token, int32_t codePoint, HtmlTokenType kind);
inline void html_insert_text(HtmlParser* parser, const HtmlToken* token, int32_t codePoint, HtmlTokenType kind) {
    HtmlTextBuffer* text = &parser->parserState->textNode;
    HtmlStringBuffer* buffer = &text->buffer;
    if (codePoint < 0x80 && buffer->length && buffer->length < buffer->capacity && kind != HtmlTokenCdata) {
        buffer->data[buffer->length++] = static_cast<char>(codePoint);
        if (kind != HtmlTokenWhitespace)
            text->type = HtmlNodeText;
        return;
    }
    html_insert_text_slow(parser, token, codePoint, kind);
}
inline void html_insert_text_token(HtmlParser* parser, const HtmlToken* token) {
    html_insert_text(parser, token, token->v.character, token->type);
}
void html_flush_text_buffer(HtmlParser* parser);
void html_append_comment(HtmlParser* parser, HtmlToken* token, HtmlNode* parent);
// Inserts an element for the token, pops it and acknowledges its self-closing flag.
HtmlNode* html_insert_void_element(HtmlParser* parser, HtmlToken* token);
// Adds the token's attributes that node lacks (names compared case-insensitively).
void html_merge_attributes(HtmlParser* parser, HtmlToken* token, HtmlNode* node);
void html_acknowledge_self_closing_tag(HtmlParser* parser);

// ---- The stack of open elements -----------------------------------------------------------

void html_push_element(HtmlParser* parser, HtmlNode* node);
HtmlNode* html_pop_current_node(HtmlParser* parser);
// Pops until an HTML element of the tag has been popped.
void html_pop_until(HtmlParser* parser, HtmlTag tag);
// Pops until an HTML element of one of the tags has been popped.
void html_pop_until_one_of(HtmlParser* parser, std::initializer_list<HtmlTag> tags);
void html_pop_until_node(HtmlParser* parser, HtmlNode* node);
void html_remove_from_open_elements(HtmlParser* parser, HtmlNode* node);
void html_insert_into_open_elements(HtmlParser* parser, HtmlNode* node, uint32_t index);
void html_replace_in_open_elements(HtmlParser* parser, uint32_t index, HtmlNode* node);
bool html_is_open(HtmlParser* parser, const HtmlNode* node);
// An HTML element of the tag is open at all.
bool html_has_open_element(HtmlParser* parser, HtmlTag tag);
// The name of an element or an end tag as its source text gives it: cut at whitespace or "/"
// (end tags may carry whitespace or attributes before their ">").
HtmlStringPiece html_source_name(HtmlStringPiece text);
bool html_same_name(HtmlStringPiece a, HtmlStringPiece b);
// An element of that name may be open (false: certainly none): an HTML element of an unknown
// tag, or (`foreign`) an element of a foreign namespace.
bool html_name_may_be_open(HtmlParser* parser, HtmlStringPiece name, bool foreign);
inline HtmlNode* html_open_element_at(HtmlParser* parser, uint32_t index) {
    return static_cast<HtmlNode*>(parser->parserState->openElements.data[index]);
}
inline uint32_t html_open_element_count(HtmlParser* parser) {
    return parser->parserState->openElements.length;
}
inline bool html_current_node_is(HtmlParser* parser, HtmlTag tag) {
    HtmlNode* node = html_get_current_node(parser);
    return node && html_node_is(node, tag);
}

enum HtmlScope {
    HtmlScopeDefault,
    HtmlScopeListItem,
    HtmlScopeButton,
    HtmlScopeTable,
    HtmlScopeSelect,
};

bool html_has_element_in_scope(HtmlParser* parser, std::initializer_list<HtmlTag> tags, HtmlScope scope);
inline bool html_has_element_in_scope(HtmlParser* parser, HtmlTag tag, HtmlScope scope = HtmlScopeDefault) {
    return html_has_element_in_scope(parser, {tag}, scope);
}
void html_generate_implied_end_tags(HtmlParser* parser, HtmlTag exception = HtmlTagNone);
void html_generate_implied_end_tags_thoroughly(HtmlParser* parser);
// Implied end tags but the tag's; an error unless the tag's element is current; pops it.
bool html_close_tags(HtmlParser* parser, HtmlTag tag);
// If a p is open in button scope, closes it.
bool html_close_p_in_button_scope(HtmlParser* parser);
void html_reset_insertion_mode(HtmlParser* parser);
void html_clear_stack_back_to(HtmlParser* parser, std::initializer_list<HtmlTag> tags);
void html_note_structure_change(HtmlParser* parser);

// ---- Active formatting elements ----------------------------------------------------------

inline bool html_is_marker(const void* entry) {
    return entry == &HtmlFormattingMarker;
}
void html_add_formatting_element(HtmlParser* parser, HtmlNode* node);
void html_push_formatting_marker(HtmlParser* parser);
void html_clear_active_formatting_elements(HtmlParser* parser);
void html_reconstruct_formatting_slow(HtmlParser* parser);
// Nothing that decides it has changed since the last time there was nothing to do: return.
inline void html_reconstruct_formatting(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    if (state->reconstructCheckedVersion != state->structureVersion)
        html_reconstruct_formatting_slow(parser);
}
// The last formatting element of the tag after the last marker, or null.
HtmlNode* html_find_formatting_element(HtmlParser* parser, HtmlTag tag);
// False when it ended early (the end tag is then ignored or handled), true after 8 rounds.
bool html_adoption_agency(HtmlParser* parser, HtmlToken* token, HtmlTag subject);

// ---- Foreign content ------------------------------------------------------------------------

bool html_handle_in_foreign_content(HtmlParser* parser, HtmlToken* token);
void html_adjust_svg_attributes(HtmlParser* parser, HtmlToken* token);
void html_adjust_mathml_attributes(HtmlParser* parser, HtmlToken* token);
void html_adjust_foreign_attributes(HtmlParser* parser, HtmlToken* token);
bool html_is_html_integration_point(const HtmlNode* node);

// ---- Insertion modes ------------------------------------------------------------------------

using HtmlInsertionModeHandler = bool (*)(HtmlParser* parser, HtmlToken* token);
extern const HtmlInsertionModeHandler kHtmlInsertionModes[kHtmlInsertionModeCount];

#define VELMO_HTML_MODE(name) bool name(HtmlParser* parser, HtmlToken* token)

VELMO_HTML_MODE(html_handle_initial);
VELMO_HTML_MODE(html_handle_before_html);
VELMO_HTML_MODE(html_handle_before_head);
VELMO_HTML_MODE(html_handle_in_head);
VELMO_HTML_MODE(html_handle_in_head_noscript);
VELMO_HTML_MODE(html_handle_after_head);
VELMO_HTML_MODE(html_handle_in_body);
VELMO_HTML_MODE(html_handle_text);
VELMO_HTML_MODE(html_handle_in_table);
VELMO_HTML_MODE(html_handle_in_table_text);
VELMO_HTML_MODE(html_handle_in_caption);
VELMO_HTML_MODE(html_handle_in_column_group);
VELMO_HTML_MODE(html_handle_in_table_body);
VELMO_HTML_MODE(html_handle_in_row);
VELMO_HTML_MODE(html_handle_in_cell);
VELMO_HTML_MODE(html_handle_in_select);
VELMO_HTML_MODE(html_handle_in_select_in_table);
VELMO_HTML_MODE(html_handle_in_template);
VELMO_HTML_MODE(html_handle_after_body);
VELMO_HTML_MODE(html_handle_in_frameset);
VELMO_HTML_MODE(html_handle_after_frameset);
VELMO_HTML_MODE(html_handle_after_after_body);
VELMO_HTML_MODE(html_handle_after_after_frameset);

// Switches to text after inserting an element whose content the tokenizer reads raw.
bool html_run_generic_parsing(HtmlParser* parser, HtmlToken* token, HtmlLexState lexState);

}  // namespace velmo
