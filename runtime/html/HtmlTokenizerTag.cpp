// Tokenizer states of tags and attributes. The tag name and then each attribute name and value
// are collected in one buffer; a name or value is moved into its record when its state is left.

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

namespace {

// End of input inside a tag: the tag is dropped and the data state emits end of file.
HtmlStepOutcome abandonAtEndOfInput(HtmlParser* parser, HtmlTokenizerState* t, HtmlErrorType type, int c) {
    html_tokenizer_error(parser, t, type, c);
    html_abandon_current_tag(parser, t);
    t->state = HtmlLexData;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Appends c to the name being collected, lower-cased, with U+0000 read as U+FFFD (error 2).
void appendNameCharacter(HtmlParser* parser, HtmlTokenizerState* t, int c) {
    if (c == 0) {
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        c = 0xFFFD;
    }
    html_append_to_tag_buffer(parser, t, html_ascii_lower(c));
}

// Starts a new attribute name with c (from the before- and after-attribute-name states).
void startAttributeName(HtmlParser* parser, HtmlTokenizerState* t, int c) {
    if (c == '"' || c == '\'' || c == '<' || c == '=')
        html_tokenizer_error(parser, t, HtmlErrorAttrNameInvalid, c);
    appendNameCharacter(parser, t, c);
    t->state = HtmlLexAttributeName;
}

// Appends a value character: U+0000 reads as U+FFFD (error 2). Quoted values do not move the
// value's start, which their opening quote set.
void appendValueCharacter(HtmlParser* parser, HtmlTokenizerState* t, int c, bool quoted) {
    if (c == 0) {
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        c = 0xFFFD;
    }
    if (quoted) {
        if (c < 0x80)
            html_string_buffer_append_byte(parser, static_cast<char>(c), &t->tag.buffer);
        else
            html_string_buffer_append_codepoint(parser, c, &t->tag.buffer);
    } else {
        html_append_to_tag_buffer(parser, t, c);
    }
}

HtmlStepOutcome quotedValue(HtmlParser* parser, HtmlTokenizerState* t, int c, int quote, HtmlLexState self,
                            HtmlErrorType eofError) {
    for (;; c = html_lex_advance(t)) {
        if (c == quote) {
            t->state = HtmlLexAfterAttributeValueQuoted;
            return HtmlStepContinue;
        }
        if (c == '&') {  // U+0026 AMPERSAND
            t->tag.returnState = self;
            t->state = HtmlLexCharRefInAttributeValue;
            t->reconsume = true;
            return HtmlStepContinue;
        }
        if (c == -1)
            return abandonAtEndOfInput(parser, t, eofError, c);
        appendValueCharacter(parser, t, c, true);
    }
}

}  // namespace

// Tag open state
VELMO_HTML_LEX_STEP(html_lex_tag_open) {
    if (c == '!') {  // U+0021 EXCLAMATION MARK
        t->state = HtmlLexMarkupDeclarationOpen;
        return HtmlStepContinue;
    }
    if (c == '/') {  // U+002F SOLIDUS
        html_string_buffer_append_byte(parser, '/', &t->temporaryBuffer);
        t->state = HtmlLexEndTagOpen;
        return HtmlStepContinue;
    }
    if (html_is_ascii_alpha(c)) {
        html_start_new_tag(parser, t, c, true);
        t->state = HtmlLexTagName;
        return HtmlStepContinue;
    }
    if (c == '?') {  // U+003F QUESTION MARK: a bogus comment that starts with "?"
        html_tokenizer_error(parser, t, HtmlErrorTagStartsWithQuestion, c);
        t->state = HtmlLexBogusComment;
        t->reconsume = true;
        return HtmlStepContinue;
    }
    html_tokenizer_error(parser, t, HtmlErrorTagInvalid, c);
    t->state = HtmlLexData;
    html_emit_char_reconsume(t, '<', token);
    return HtmlStepEmitError;
}

// End tag open state
VELMO_HTML_LEX_STEP(html_lex_end_tag_open) {
    if (html_is_ascii_alpha(c)) {
        html_start_new_tag(parser, t, c, false);
        t->state = HtmlLexTagName;
        return HtmlStepContinue;
    }
    if (c == '>') {  // "</>" makes no token
        html_tokenizer_error(parser, t, HtmlErrorCloseTagEmpty, c);
        t->state = HtmlLexData;
        return HtmlStepContinue;
    }
    if (c == -1) {  // "</" stays text; reported as no error although recorded
        html_tokenizer_error(parser, t, HtmlErrorCloseTagEof, c);
        t->state = HtmlLexData;
        return html_emit_temporary_buffer(t, token);
    }
    html_tokenizer_error(parser, t, HtmlErrorCloseTagInvalid, c);
    t->state = HtmlLexBogusComment;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Tag name state
VELMO_HTML_LEX_STEP(html_lex_tag_name) {
    for (;; c = html_lex_advance(t)) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        html_finish_tag_name(t);
        t->state = HtmlLexBeforeAttributeName;
        return HtmlStepContinue;
    case '/':
        html_finish_tag_name(t);
        t->state = HtmlLexSelfClosingStartTag;
        return HtmlStepContinue;
    case '>':
        html_finish_tag_name(t);
        return html_emit_current_tag(parser, t, token);
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorTagEof, c);
    default:
        appendNameCharacter(parser, t, c);
        break;
    }
    }
}

// Before attribute name state
VELMO_HTML_LEX_STEP(html_lex_before_attribute_name) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        return HtmlStepContinue;
    case '/':
        t->state = HtmlLexSelfClosingStartTag;
        return HtmlStepContinue;
    case '>':
        return html_emit_current_tag(parser, t, token);
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrNameEof, c);
    default:
        startAttributeName(parser, t, c);
        return HtmlStepContinue;
    }
}

// Attribute name state
VELMO_HTML_LEX_STEP(html_lex_attribute_name) {
    for (;; c = html_lex_advance(t)) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        html_finish_attribute_name(parser, t);
        t->state = HtmlLexAfterAttributeName;
        return HtmlStepContinue;
    case '/':
        html_finish_attribute_name(parser, t);
        t->state = HtmlLexSelfClosingStartTag;
        return HtmlStepContinue;
    case '=':  // U+003D EQUALS SIGN
        html_finish_attribute_name(parser, t);
        t->state = HtmlLexBeforeAttributeValue;
        return HtmlStepContinue;
    case '>': {
        bool duplicate = html_finish_attribute_name(parser, t);
        html_emit_current_tag(parser, t, token);
        return duplicate ? HtmlStepEmitError : HtmlStepEmit;
    }
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrNameEof, c);
    case '"':
    case '\'':
    case '<':
        html_tokenizer_error(parser, t, HtmlErrorAttrNameInvalid, c);
        appendNameCharacter(parser, t, c);
        break;
    default:
        appendNameCharacter(parser, t, c);
        break;
    }
    }
}

// After attribute name state
VELMO_HTML_LEX_STEP(html_lex_after_attribute_name) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        return HtmlStepContinue;
    case '/':
        t->state = HtmlLexSelfClosingStartTag;
        return HtmlStepContinue;
    case '=':
        t->state = HtmlLexBeforeAttributeValue;
        return HtmlStepContinue;
    case '>':
        return html_emit_current_tag(parser, t, token);
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrNameEof, c);
    default:
        startAttributeName(parser, t, c);
        return HtmlStepContinue;
    }
}

// Before attribute value state
VELMO_HTML_LEX_STEP(html_lex_before_attribute_value) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        return HtmlStepContinue;
    case '"':  // U+0022 QUOTATION MARK: the value's source starts at the quote
    case '\'':  // U+0027 APOSTROPHE
        html_reset_tag_buffer(t);
        t->state = c == '"' ? HtmlLexAttributeValueDoubleQuoted : HtmlLexAttributeValueSingleQuoted;
        return HtmlStepContinue;
    case '&':
        t->state = HtmlLexAttributeValueUnquoted;
        t->reconsume = true;
        return HtmlStepContinue;
    case '>':
        html_tokenizer_error(parser, t, HtmlErrorAttrUnquotedRightBracket, c);
        html_emit_current_tag(parser, t, token);
        return HtmlStepEmitError;
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrUnquotedEof, c);
    case '<':
    case '=':
    case '`':  // U+0060 GRAVE ACCENT
        html_tokenizer_error(parser, t, HtmlErrorAttrUnquotedInvalid, c);
        appendValueCharacter(parser, t, c, false);
        t->state = HtmlLexAttributeValueUnquoted;
        return HtmlStepContinue;
    default:
        appendValueCharacter(parser, t, c, false);
        t->state = HtmlLexAttributeValueUnquoted;
        return HtmlStepContinue;
    }
}

// Attribute value (double-quoted) state
VELMO_HTML_LEX_STEP(html_lex_attribute_value_double_quoted) {
    return quotedValue(parser, t, c, '"', HtmlLexAttributeValueDoubleQuoted, HtmlErrorAttrDoubleQuoteEof);
}

// Attribute value (single-quoted) state
VELMO_HTML_LEX_STEP(html_lex_attribute_value_single_quoted) {
    return quotedValue(parser, t, c, '\'', HtmlLexAttributeValueSingleQuoted, HtmlErrorAttrSingleQuoteEof);
}

// Attribute value (unquoted) state
VELMO_HTML_LEX_STEP(html_lex_attribute_value_unquoted) {
    for (;; c = html_lex_advance(t)) {
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        html_finish_attribute_value(parser, t);
        t->state = HtmlLexBeforeAttributeName;
        return HtmlStepContinue;
    case '&':
        if (t->tag.buffer.length == 0) {  // the value starts with the reference
            t->tag.bufferStart = t->input.current;
            t->tag.bufferStartPosition = t->input.position;
        }
        t->tag.returnState = HtmlLexAttributeValueUnquoted;
        t->state = HtmlLexCharRefInAttributeValue;
        t->reconsume = true;
        return HtmlStepContinue;
    case '>':
        html_finish_attribute_value(parser, t);
        return html_emit_current_tag(parser, t, token);
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrUnquotedEof, c);
    case '"':
    case '\'':
    case '<':
    case '=':
    case '`':
        html_tokenizer_error(parser, t, HtmlErrorAttrUnquotedInvalid, c);
        appendValueCharacter(parser, t, c, false);
        break;
    default:
        appendValueCharacter(parser, t, c, false);
        break;
    }
    }
}

// Character reference in attribute value state
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_attribute_value) {
    HtmlLexState returnState = t->tag.returnState;
    int allowed = returnState == HtmlLexAttributeValueDoubleQuoted   ? '"'
                  : returnState == HtmlLexAttributeValueSingleQuoted ? '\''
                                                                     : '>';
    HtmlCharRefResult ref = html_consume_char_ref(parser, &t->input, allowed, true);
    t->state = returnState;
    if (ref.first < 0) {
        // The input is back on the "&", which stays in the value; the loop moves past it.
        html_string_buffer_append_byte(parser, '&', &t->tag.buffer);
        return HtmlStepContinue;
    }
    html_string_buffer_append_codepoint(parser, ref.first, &t->tag.buffer);
    if (ref.second >= 0)
        html_string_buffer_append_codepoint(parser, ref.second, &t->tag.buffer);
    t->reconsume = true;  // already past the reference
    return HtmlStepContinue;
}

// After attribute value (quoted) state
VELMO_HTML_LEX_STEP(html_lex_after_attribute_value_quoted) {
    // Entered just past the closing quote: the value's source ends here.
    html_finish_attribute_value(parser, t);
    switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
        t->state = HtmlLexBeforeAttributeName;
        return HtmlStepContinue;
    case '/':
        t->state = HtmlLexSelfClosingStartTag;
        return HtmlStepContinue;
    case '>':
        return html_emit_current_tag(parser, t, token);
    case -1:
        return abandonAtEndOfInput(parser, t, HtmlErrorAttrAfterEof, c);
    default:
        html_tokenizer_error(parser, t, HtmlErrorAttrAfterInvalid, c);
        t->state = HtmlLexBeforeAttributeName;
        t->reconsume = true;
        return HtmlStepContinue;
    }
}

// Self-closing start tag state
VELMO_HTML_LEX_STEP(html_lex_self_closing_start_tag) {
    if (c == '>') {
        t->tag.isSelfClosing = true;
        return html_emit_current_tag(parser, t, token);
    }
    if (c == -1)
        return abandonAtEndOfInput(parser, t, HtmlErrorSolidusEof, c);
    html_tokenizer_error(parser, t, HtmlErrorSolidusInvalid, c);
    t->state = HtmlLexBeforeAttributeName;
    t->reconsume = true;
    return HtmlStepContinue;
}

}  // namespace velmo
