// Tokenizer states of script data, including the escaped ("<!--") and double-escaped
// ("<!--<script>") forms in which a script end tag may or may not end the script.

#include <cstring>

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

namespace {

HtmlStepOutcome emitScriptCharacter(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token) {
    if (c == 0) {  // U+0000 NULL
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        html_emit_char(t, 0xFFFD, token);
        return HtmlStepEmitError;
    }
    return html_emit_char(t, c, token);
}

// End of input inside escaped or double-escaped script data.
HtmlStepOutcome scriptEndOfInput(HtmlParser* parser, HtmlTokenizerState* t, int c) {
    html_tokenizer_error(parser, t, HtmlErrorScriptEof, c);
    t->state = HtmlLexData;
    t->reconsume = true;
    return HtmlStepContinue;
}

bool scriptBufferIsScript(const HtmlTokenizerState* t) {
    return t->scriptBuffer.length == 6 && std::memcmp(t->scriptBuffer.data, "script", 6) == 0;
}

}  // namespace

// Script data state
VELMO_HTML_LEX_STEP(html_lex_script_data) {
    if (c == '<') {
        html_begin_possible_tag(t);
        t->state = HtmlLexScriptDataLessThan;
        return HtmlStepContinue;
    }
    return emitScriptCharacter(parser, t, c, token);
}

// Script data less-than sign state
VELMO_HTML_LEX_STEP(html_lex_script_data_less_than) {
    if (c == '/') {  // U+002F SOLIDUS
        html_string_buffer_append_byte(parser, '/', &t->temporaryBuffer);
        t->state = HtmlLexScriptDataEndTagOpen;
        return HtmlStepContinue;
    }
    if (c == '!') {  // U+0021 EXCLAMATION MARK: emit "<!"
        html_string_buffer_append_byte(parser, '!', &t->temporaryBuffer);
        t->state = HtmlLexScriptDataEscapeStart;
        return html_emit_temporary_buffer(t, token);
    }
    t->state = HtmlLexScriptData;
    return html_emit_char_reconsume(t, '<', token);
}

// Script data end tag open state
VELMO_HTML_LEX_STEP(html_lex_script_data_end_tag_open) {
    return html_end_tag_open_step(parser, t, c, token, HtmlLexScriptDataEndTagName, HtmlLexScriptData);
}

// Script data end tag name state
VELMO_HTML_LEX_STEP(html_lex_script_data_end_tag_name) {
    return html_end_tag_name_step(parser, t, c, token, HtmlLexScriptData);
}

// Script data escape start state
VELMO_HTML_LEX_STEP(html_lex_script_data_escape_start) {
    if (c == '-') {  // U+002D HYPHEN-MINUS
        t->state = HtmlLexScriptDataEscapeStartDash;
        return html_emit_char(t, c, token);
    }
    t->state = HtmlLexScriptData;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Script data escape start dash state
VELMO_HTML_LEX_STEP(html_lex_script_data_escape_start_dash) {
    if (c == '-') {
        t->state = HtmlLexScriptDataEscapedDashDash;
        return html_emit_char(t, c, token);
    }
    t->state = HtmlLexScriptData;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Script data escaped state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped) {
    switch (c) {
    case '-':
        t->state = HtmlLexScriptDataEscapedDash;
        return html_emit_char(t, c, token);
    case '<':
        html_begin_possible_tag(t);
        t->state = HtmlLexScriptDataEscapedLessThan;
        return HtmlStepContinue;
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data escaped dash state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_dash) {
    switch (c) {
    case '-':
        t->state = HtmlLexScriptDataEscapedDashDash;
        return html_emit_char(t, c, token);
    case '<':
        html_begin_possible_tag(t);
        t->state = HtmlLexScriptDataEscapedLessThan;
        return HtmlStepContinue;
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        t->state = HtmlLexScriptDataEscaped;
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data escaped dash dash state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_dash_dash) {
    switch (c) {
    case '-':
        return html_emit_char(t, c, token);
    case '<':
        html_begin_possible_tag(t);
        t->state = HtmlLexScriptDataEscapedLessThan;
        return HtmlStepContinue;
    case '>':  // U+003E GREATER-THAN SIGN
        t->state = HtmlLexScriptData;
        return html_emit_char(t, c, token);
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        t->state = HtmlLexScriptDataEscaped;
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data escaped less-than sign state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_less_than) {
    if (c == '/') {
        html_string_buffer_append_byte(parser, '/', &t->temporaryBuffer);
        t->state = HtmlLexScriptDataEscapedEndTagOpen;
        return HtmlStepContinue;
    }
    if (html_is_ascii_alpha(c)) {
        // Emit "<"; the letter is read again by the double escape start state, which collects it.
        html_string_buffer_clear(&t->scriptBuffer);
        t->state = HtmlLexScriptDataDoubleEscapeStart;
        return html_emit_char_reconsume(t, '<', token);
    }
    t->state = HtmlLexScriptDataEscaped;
    return html_emit_char_reconsume(t, '<', token);
}

// Script data escaped end tag open state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_end_tag_open) {
    return html_end_tag_open_step(parser, t, c, token, HtmlLexScriptDataEscapedEndTagName,
                                  HtmlLexScriptDataEscaped);
}

// Script data escaped end tag name state
VELMO_HTML_LEX_STEP(html_lex_script_data_escaped_end_tag_name) {
    return html_end_tag_name_step(parser, t, c, token, HtmlLexScriptDataEscaped);
}

// Script data double escape start state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escape_start) {
    if (html_is_tokenizer_space(c) || c == '/' || c == '>') {
        t->state = scriptBufferIsScript(t) ? HtmlLexScriptDataDoubleEscaped : HtmlLexScriptDataEscaped;
        return html_emit_char(t, c, token);
    }
    if (html_is_ascii_alpha(c)) {
        html_string_buffer_append_byte(parser, static_cast<char>(html_ascii_lower(c)), &t->scriptBuffer);
        return html_emit_char(t, c, token);
    }
    t->state = HtmlLexScriptDataEscaped;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Script data double escaped state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped) {
    switch (c) {
    case '-':
        t->state = HtmlLexScriptDataDoubleEscapedDash;
        return html_emit_char(t, c, token);
    case '<':
        t->state = HtmlLexScriptDataDoubleEscapedLessThan;
        return html_emit_char(t, c, token);
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data double escaped dash state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_dash) {
    switch (c) {
    case '-':
        t->state = HtmlLexScriptDataDoubleEscapedDashDash;
        return html_emit_char(t, c, token);
    case '<':
        t->state = HtmlLexScriptDataDoubleEscapedLessThan;
        return html_emit_char(t, c, token);
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        t->state = HtmlLexScriptDataDoubleEscaped;
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data double escaped dash dash state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_dash_dash) {
    switch (c) {
    case '-':
        return html_emit_char(t, c, token);
    case '<':
        t->state = HtmlLexScriptDataDoubleEscapedLessThan;
        return html_emit_char(t, c, token);
    case '>':
        t->state = HtmlLexScriptData;
        return html_emit_char(t, c, token);
    case -1:
        return scriptEndOfInput(parser, t, c);
    default:
        t->state = HtmlLexScriptDataDoubleEscaped;
        return emitScriptCharacter(parser, t, c, token);
    }
}

// Script data double escaped less-than sign state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escaped_less_than) {
    if (c == '/') {
        html_string_buffer_clear(&t->scriptBuffer);
        t->state = HtmlLexScriptDataDoubleEscapeEnd;
        return html_emit_char(t, c, token);
    }
    t->state = HtmlLexScriptDataDoubleEscaped;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Script data double escape end state
VELMO_HTML_LEX_STEP(html_lex_script_data_double_escape_end) {
    if (html_is_tokenizer_space(c) || c == '/' || c == '>') {
        t->state = scriptBufferIsScript(t) ? HtmlLexScriptDataEscaped : HtmlLexScriptDataDoubleEscaped;
        return html_emit_char(t, c, token);
    }
    if (html_is_ascii_alpha(c)) {
        html_string_buffer_append_byte(parser, static_cast<char>(html_ascii_lower(c)), &t->scriptBuffer);
        return html_emit_char(t, c, token);
    }
    t->state = HtmlLexScriptDataDoubleEscaped;
    t->reconsume = true;
    return HtmlStepContinue;
}

}  // namespace velmo
