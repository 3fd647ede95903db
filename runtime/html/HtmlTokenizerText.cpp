// Tokenizer states of text: data, RCDATA, RAWTEXT and PLAINTEXT, their character references and
// the less-than / end-tag states of RCDATA and RAWTEXT. Each character is its own token.

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

namespace {

// A reference in data or RCDATA: its code points become the next tokens, or "&" stays text.
HtmlStepOutcome emitCharacterReference(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token,
                                       HtmlLexState textState) {
    HtmlCharRefResult ref = html_consume_char_ref(parser, &t->input, ' ', false);
    t->state = textState;
    if (ref.first < 0) {
        html_emit_char(t, '&', token);  // the input is back on the "&"
    } else {
        html_emit_char_reconsume(t, ref.first, token);  // the input is already past the reference
        t->bufferedCharacter = ref.second;
    }
    return ref.status ? HtmlStepEmit : HtmlStepEmitError;
}

// Text states that emit U+FFFD for U+0000.
HtmlStepOutcome emitTextCharacter(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token) {
    if (c == 0) {
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        html_emit_char(t, 0xFFFD, token);
        return HtmlStepEmitError;
    }
    return html_emit_char(t, c, token);
}

}  // namespace

// Data state
VELMO_HTML_LEX_STEP(html_lex_data) {
    switch (c) {
    case '&':  // U+0026 AMPERSAND
        t->state = HtmlLexCharRefInData;
        t->reconsume = true;
        return HtmlStepContinue;
    case '<':  // U+003C LESS-THAN SIGN
        html_begin_possible_tag(t);
        t->state = HtmlLexTagOpen;
        return HtmlStepContinue;
    case 0:  // U+0000 NULL
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        html_emit_char(t, 0, token);
        return HtmlStepEmitError;
    default:
        return html_emit_char(t, c, token);
    }
}

// Character reference in data state
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_data) {
    return emitCharacterReference(parser, t, token, HtmlLexData);
}

// RCDATA state
VELMO_HTML_LEX_STEP(html_lex_rcdata) {
    switch (c) {
    case '&':
        t->state = HtmlLexCharRefInRcdata;
        t->reconsume = true;
        return HtmlStepContinue;
    case '<':
        html_begin_possible_tag(t);
        t->state = HtmlLexRcdataLessThan;
        return HtmlStepContinue;
    default:
        return emitTextCharacter(parser, t, c, token);
    }
}

// Character reference in RCDATA state
VELMO_HTML_LEX_STEP(html_lex_char_ref_in_rcdata) {
    return emitCharacterReference(parser, t, token, HtmlLexRcdata);
}

// RAWTEXT state
VELMO_HTML_LEX_STEP(html_lex_rawtext) {
    if (c == '<') {
        html_begin_possible_tag(t);
        t->state = HtmlLexRawtextLessThan;
        return HtmlStepContinue;
    }
    return emitTextCharacter(parser, t, c, token);
}

// PLAINTEXT state
VELMO_HTML_LEX_STEP(html_lex_plaintext) {
    return emitTextCharacter(parser, t, c, token);
}

// RCDATA less-than sign state
VELMO_HTML_LEX_STEP(html_lex_rcdata_less_than) {
    if (c == '/') {  // U+002F SOLIDUS
        html_string_buffer_append_byte(parser, '/', &t->temporaryBuffer);
        t->state = HtmlLexRcdataEndTagOpen;
        return HtmlStepContinue;
    }
    t->state = HtmlLexRcdata;
    return html_emit_char_reconsume(t, '<', token);
}

// RCDATA end tag open state
VELMO_HTML_LEX_STEP(html_lex_rcdata_end_tag_open) {
    return html_end_tag_open_step(parser, t, c, token, HtmlLexRcdataEndTagName, HtmlLexRcdata);
}

// RCDATA end tag name state
VELMO_HTML_LEX_STEP(html_lex_rcdata_end_tag_name) {
    return html_end_tag_name_step(parser, t, c, token, HtmlLexRcdata);
}

// RAWTEXT less-than sign state
VELMO_HTML_LEX_STEP(html_lex_rawtext_less_than) {
    if (c == '/') {
        html_string_buffer_append_byte(parser, '/', &t->temporaryBuffer);
        t->state = HtmlLexRawtextEndTagOpen;
        return HtmlStepContinue;
    }
    t->state = HtmlLexRawtext;
    return html_emit_char_reconsume(t, '<', token);
}

// RAWTEXT end tag open state
VELMO_HTML_LEX_STEP(html_lex_rawtext_end_tag_open) {
    return html_end_tag_open_step(parser, t, c, token, HtmlLexRawtextEndTagName, HtmlLexRawtext);
}

// RAWTEXT end tag name state
VELMO_HTML_LEX_STEP(html_lex_rawtext_end_tag_name) {
    return html_end_tag_name_step(parser, t, c, token, HtmlLexRawtext);
}

// ---- Shared by the end-tag states of RCDATA, RAWTEXT and script data ----------------------

HtmlStepOutcome html_end_tag_open_step(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token,
                                       HtmlLexState nameState, HtmlLexState textState) {
    if (html_is_ascii_alpha(c)) {
        html_start_new_tag(parser, t, c, false);
        html_string_buffer_append_byte(parser, static_cast<char>(c), &t->temporaryBuffer);
        t->state = nameState;
        return HtmlStepContinue;
    }
    t->state = textState;
    return html_emit_temporary_buffer(t, token);  // "</"
}

HtmlStepOutcome html_end_tag_name_step(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token,
                                       HtmlLexState textState) {
    if (html_is_ascii_alpha(c)) {
        html_string_buffer_append_byte(parser, static_cast<char>(html_ascii_lower(c)), &t->tag.buffer);
        html_string_buffer_append_byte(parser, static_cast<char>(c), &t->temporaryBuffer);
        return HtmlStepContinue;
    }
    if ((html_is_tokenizer_space(c) || c == '/' || c == '>') && html_is_appropriate_end_tag(t)) {
        html_finish_tag_name(t);
        if (c == '>')
            return html_emit_current_tag(parser, t, token);
        t->state = c == '/' ? HtmlLexSelfClosingStartTag : HtmlLexBeforeAttributeName;
        return HtmlStepContinue;
    }
    t->state = textState;
    html_abandon_current_tag(parser, t);
    return html_emit_temporary_buffer(t, token);
}

}  // namespace velmo
