#pragma once
// Shared by the tokenizer's files: the step contract and the helpers the states use.
//
// Rules every state follows. A step sees the current code point c and returns whether it
// produced a token (with or without a parse error) or wants the next character. A step that
// must see c again in another state sets `reconsume` and switches state. Errors are recorded
// before the state changes, so their state group is the state that found them. Emitting a token
// finishes it: the input moves past c unless reconsume is set, and the token's source text runs
// from the end of the previous token to the input's new position.

#include "runtime/html/HtmlParser.h"

namespace velmo {

enum HtmlStepOutcome {
    HtmlStepContinue,
    HtmlStepEmit,
    HtmlStepEmitError,
};

using HtmlLexStep = HtmlStepOutcome (*)(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token);

// The state tables (one function per state, defined in the state-family files).
extern const HtmlLexStep kHtmlLexSteps[kHtmlLexStateCount];

inline bool html_is_tokenizer_space(int c) {
    return c == '\t' || c == '\n' || c == '\f' || c == ' ';
}

// Moves to the next character inside a step that consumes a run of characters at once (names,
// values, comments), and returns it.
inline int html_lex_advance(HtmlTokenizerState* t) {
    html_input_next(&t->input);
    return t->input.currentCodePoint;
}

// ---- Emitting -----------------------------------------------------------------------------

// Moves past the current character unless reconsuming, and gives the token its position and
// source text: from the end of the previous token to the input's new position (a trailing CR,
// the first half of a CR LF, is left out).
inline void html_finish_token(HtmlTokenizerState* t, HtmlToken* token) {
    if (!t->reconsume)
        html_input_next(&t->input);
    token->position = t->tokenStartPosition;
    token->sourceText.data = t->tokenStart;
    size_t length = static_cast<size_t>(t->input.current - t->tokenStart);
    if (length > 0 && t->tokenStart[length - 1] == '\r')
        --length;
    token->sourceText.length = length;
    t->tokenStart = t->input.current;
    t->tokenStartPosition = t->input.position;
}

// A character-kind token for c (whitespace, character, CDATA, NUL or end of file).
inline HtmlStepOutcome html_emit_char(HtmlTokenizerState* t, int c, HtmlToken* token) {
    HtmlTokenType type;
    if (c > ' ' && !t->isInCdata)
        type = HtmlTokenCharacter;  // the common case first
    else if (t->isInCdata && c > 0)
        type = HtmlTokenCdata;
    else if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
        type = HtmlTokenWhitespace;
    else if (c == -1)
        type = HtmlTokenEof;
    else if (c == 0)
        type = HtmlTokenNul;
    else
        type = HtmlTokenCharacter;
    token->type = type;
    token->v.character = c;
    html_finish_token(t, token);
    return HtmlStepEmit;
}
// Emits c without moving the input (the text after it is read again by the next state).
HtmlStepOutcome html_emit_char_reconsume(HtmlTokenizerState* t, int c, HtmlToken* token);
// Returns the input to the mark and re-emits the temporary buffer as text, one byte per call.
HtmlStepOutcome html_emit_temporary_buffer(HtmlTokenizerState* t, HtmlToken* token);
HtmlStepOutcome html_emit_comment(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token);
HtmlStepOutcome html_emit_doctype(HtmlTokenizerState* t, HtmlToken* token);
HtmlStepOutcome html_emit_current_tag(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token);

// ---- Errors -------------------------------------------------------------------------------

// Records a tokenizer error at the current character, with c and the current state's group.
void html_tokenizer_error(HtmlParser* parser, HtmlTokenizerState* t, HtmlErrorType type, int c);

// ---- Text states ------------------------------------------------------------------------

// At "<" in a text state that allows tags: mark it and start collecting a possible tag.
void html_begin_possible_tag(HtmlTokenizerState* t);

// ---- Tags -------------------------------------------------------------------------------

void html_start_new_tag(HtmlParser* parser, HtmlTokenizerState* t, int c, bool isStartTag);
// Appends to the tag buffer; the first character of a name or unquoted value sets its start.
inline void html_append_to_tag_buffer(HtmlParser* parser, HtmlTokenizerState* t, int c) {
    HtmlStringBuffer* buffer = &t->tag.buffer;
    if (buffer->length == 0) {
        t->tag.bufferStart = t->input.current;
        t->tag.bufferStartPosition = t->input.position;
    }
    if (c < 0x80)
        html_string_buffer_append_byte(parser, static_cast<char>(c), buffer);
    else
        html_string_buffer_append_codepoint(parser, c, buffer);
}
void html_finish_tag_name(HtmlTokenizerState* t);
// True when the name was a duplicate (error 24 recorded, its value to be dropped).
bool html_finish_attribute_name(HtmlParser* parser, HtmlTokenizerState* t);
void html_finish_attribute_value(HtmlParser* parser, HtmlTokenizerState* t);
void html_abandon_current_tag(HtmlParser* parser, HtmlTokenizerState* t);
bool html_is_appropriate_end_tag(const HtmlTokenizerState* t);
void html_reset_tag_buffer(HtmlTokenizerState* t);

// The end-tag-name states of RCDATA, RAWTEXT, script data and escaped script data share one
// body; textState is where mismatched text goes back to.
HtmlStepOutcome html_end_tag_open_step(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token,
                                       HtmlLexState nameState, HtmlLexState textState);
HtmlStepOutcome html_end_tag_name_step(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token,
                                       HtmlLexState textState);

// ---- Per-family step functions ----------------------------------------------------------

#define VELMO_HTML_LEX_STEP(name) \
    HtmlStepOutcome name(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token)

// Text and character references.
VELMO_HTML_LEX_STEP(html_lex_data);
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_data);
VELMO_HTML_LEX_STEP(html_lex_rcdata);
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_rcdata);
VELMO_HTML_LEX_STEP(html_lex_rawtext);
VELMO_HTML_LEX_STEP(html_lex_plaintext);
VELMO_HTML_LEX_STEP(html_lex_rcdata_less_than);
VELMO_HTML_LEX_STEP(html_lex_rcdata_end_tag_open);
VELMO_HTML_LEX_STEP(html_lex_rcdata_end_tag_name);
VELMO_HTML_LEX_STEP(html_lex_rawtext_less_than);
VELMO_HTML_LEX_STEP(html_lex_rawtext_end_tag_open);
VELMO_HTML_LEX_STEP(html_lex_rawtext_end_tag_name);
// Script data.
VELMO_HTML_LEX_STEP(html_lex_script_data);
VELMO_HTML_LEX_STEP(html_lex_script_data_less_than);
VELMO_HTML_LEX_STEP(html_lex_script_data_end_tag_open);
VELMO_HTML_LEX_STEP(html_lex_script_data_end_tag_name);
VELMO_HTML_LEX_STEP(html_lex_script_data_escape_start);
VELMO_HTML_LEX_STEP(html_lex_script_data_escape_start_dash);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_dash);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_dash_dash);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_less_than);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_end_tag_open);
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_end_tag_name);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escape_start);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_dash);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_dash_dash);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_less_than);
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escape_end);
// Tags and attributes.
VELMO_HTML_LEX_STEP(html_lex_tag_open);
VELMO_HTML_LEX_STEP(html_lex_end_tag_open);
VELMO_HTML_LEX_STEP(html_lex_tag_name);
VELMO_HTML_LEX_STEP(html_lex_before_attribute_name);
VELMO_HTML_LEX_STEP(html_lex_attribute_name);
VELMO_HTML_LEX_STEP(html_lex_after_attribute_name);
VELMO_HTML_LEX_STEP(html_lex_before_attribute_value);
VELMO_HTML_LEX_STEP(html_lex_attribute_value_double_quoted);
VELMO_HTML_LEX_STEP(html_lex_attribute_value_single_quoted);
VELMO_HTML_LEX_STEP(html_lex_attribute_value_unquoted);
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_attribute_value);
VELMO_HTML_LEX_STEP(html_lex_after_attribute_value_quoted);
VELMO_HTML_LEX_STEP(html_lex_self_closing_start_tag);
// Comments, markup declarations and CDATA.
VELMO_HTML_LEX_STEP(html_lex_bogus_comment);
VELMO_HTML_LEX_STEP(html_lex_markup_declaration_open);
VELMO_HTML_LEX_STEP(html_lex_comment_start);
VELMO_HTML_LEX_STEP(html_lex_comment_start_dash);
VELMO_HTML_LEX_STEP(html_lex_comment);
VELMO_HTML_LEX_STEP(html_lex_comment_end_dash);
VELMO_HTML_LEX_STEP(html_lex_comment_end);
VELMO_HTML_LEX_STEP(html_lex_comment_end_bang);
VELMO_HTML_LEX_STEP(html_lex_cdata_section);
// DOCTYPE.
VELMO_HTML_LEX_STEP(html_lex_doctype);
VELMO_HTML_LEX_STEP(html_lex_before_doctype_name);
VELMO_HTML_LEX_STEP(html_lex_doctype_name);
VELMO_HTML_LEX_STEP(html_lex_after_doctype_name);
VELMO_HTML_LEX_STEP(html_lex_after_doctype_public_keyword);
VELMO_HTML_LEX_STEP(html_lex_before_doctype_public_id);
VELMO_HTML_LEX_STEP(html_lex_doctype_public_id_double_quoted);
VELMO_HTML_LEX_STEP(html_lex_doctype_public_id_single_quoted);
VELMO_HTML_LEX_STEP(html_lex_after_doctype_public_id);
VELMO_HTML_LEX_STEP(html_lex_between_doctype_public_system_id);
VELMO_HTML_LEX_STEP(html_lex_after_doctype_system_keyword);
VELMO_HTML_LEX_STEP(html_lex_before_doctype_system_id);
VELMO_HTML_LEX_STEP(html_lex_doctype_system_id_double_quoted);
VELMO_HTML_LEX_STEP(html_lex_doctype_system_id_single_quoted);
VELMO_HTML_LEX_STEP(html_lex_after_doctype_system_id);
VELMO_HTML_LEX_STEP(html_lex_bogus_doctype);

}  // namespace velmo
