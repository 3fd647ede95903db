// Tokenizer states of the DOCTYPE. The name and each identifier are collected in the temporary
// buffer and copied into the DOCTYPE when complete, also when ">" or the end of input cuts one
// short. A malformed DOCTYPE is emitted once, by the bogus DOCTYPE state.

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

namespace {

// Selects which DOCTYPE string copyField replaces.
enum DoctypeField { DoctypeName, DoctypePublicId, DoctypeSystemId };

// Copies the temporary buffer into the chosen string and frees the string it replaces. Only the
// two identifiers have a presence flag, so `PUBLIC ""` counts as present even though it is empty.
void copyField(HtmlParser* parser, HtmlTokenizerState* t, DoctypeField field) {
    char* copy = html_string_buffer_to_string(parser, &t->temporaryBuffer);
    char** slot = field == DoctypeName       ? &t->doctype.name
                  : field == DoctypePublicId ? &t->doctype.publicIdentifier
                                             : &t->doctype.systemIdentifier;
    html_parser_deallocate(parser, *slot);
    *slot = copy;
    if (field == DoctypePublicId)
        t->doctype.hasPublicIdentifier = true;
    else if (field == DoctypeSystemId)
        t->doctype.hasSystemIdentifier = true;
}

// NUL in a name or identifier is an error and is stored as U+FFFD.
void appendDoctypeCharacter(HtmlParser* parser, HtmlTokenizerState* t, int c) {
    if (c == 0) {
        html_tokenizer_error(parser, t, HtmlErrorUtf8Null, c);
        c = 0xFFFD;
    }
    html_string_buffer_append_codepoint(parser, c, &t->temporaryBuffer);
}

// Records the error, sets force quirks and emits the DOCTYPE (at ">" or the end of input).
HtmlStepOutcome emitBrokenDoctype(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token,
                                  HtmlErrorType type) {
    // The step returns HtmlStepEmitError, so html_lex gives false for this DOCTYPE.
    html_tokenizer_error(parser, t, type, c);
    t->doctype.forceQuirks = true;
    t->state = HtmlLexData;
    // A ">" is consumed as the end of the DOCTYPE. Only end of input is reconsumed, so that the
    // data state can emit the end-of-file token.
    if (c == -1)
        t->reconsume = true;
    html_emit_doctype(t, token);
    return HtmlStepEmitError;
}

HtmlStepOutcome endOfInput(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token) {
    return emitBrokenDoctype(parser, t, -1, token, HtmlErrorDoctypeEof);
}

// An unexpected character: error 35; the rest up to ">" is skipped by the bogus DOCTYPE state.
HtmlStepOutcome turnBogus(HtmlParser* parser, HtmlTokenizerState* t, int c, bool forceQuirks) {
    // No token is emitted here. The bogus DOCTYPE state skips to ">" or end of input and emits
    // then.
    html_tokenizer_error(parser, t, HtmlErrorDoctypeInvalid, c);
    if (forceQuirks)
        t->doctype.forceQuirks = true;
    t->state = HtmlLexBogusDoctype;
    return HtmlStepContinue;
}

// Opens a quoted identifier; missing whitespace before it is error 35.
HtmlStepOutcome openIdentifier(HtmlParser* parser, HtmlTokenizerState* t, int c, bool isPublic, bool missingSpace) {
    if (missingSpace)
        html_tokenizer_error(parser, t, HtmlErrorDoctypeInvalid, c);
    // The identifier always starts empty, so `SYSTEM ''` stores an empty system identifier.
    html_string_buffer_clear(&t->temporaryBuffer);
    if (isPublic)
        t->state = c == '"' ? HtmlLexDoctypePublicIdDoubleQuoted : HtmlLexDoctypePublicIdSingleQuoted;
    else
        t->state = c == '"' ? HtmlLexDoctypeSystemIdDoubleQuoted : HtmlLexDoctypeSystemIdSingleQuoted;
    return HtmlStepContinue;
}

// Shared by all four quoted states. The closing quote stores the identifier and moves on to
// `after`. ">" or end of input stores what was read and emits the DOCTYPE as broken. For example,
// `<!DOCTYPE html PUBLIC "abc>` keeps "abc" and forces quirks.
HtmlStepOutcome quotedIdentifier(HtmlParser* parser, HtmlTokenizerState* t, int c, HtmlToken* token, int quote,
                                 DoctypeField field, HtmlLexState after) {
    if (c == quote) {
        copyField(parser, t, field);
        t->state = after;
        return HtmlStepContinue;
    }
    if (c == '>') {
        copyField(parser, t, field);
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeEnd);
    }
    if (c == -1) {
        copyField(parser, t, field);
        return endOfInput(parser, t, token);
    }
    // Any other character, including the other kind of quote, is part of the identifier.
    appendDoctypeCharacter(parser, t, c);
    return HtmlStepContinue;
}

}  // namespace

// DOCTYPE state
VELMO_HTML_LEX_STEP(html_lex_doctype) {
    if (html_is_tokenizer_space(c)) {
        t->state = HtmlLexBeforeDoctypeName;
        return HtmlStepContinue;
    }
    if (c == -1)
        return endOfInput(parser, t, token);
    // A name that follows with no space, as in "<!DOCTYPEhtml>", is an error. The before-name
    // state then reconsumes the character.
    html_tokenizer_error(parser, t, HtmlErrorDoctypeSpace, c);
    t->state = HtmlLexBeforeDoctypeName;
    t->reconsume = true;
    return HtmlStepContinue;
}

// Before DOCTYPE name state
VELMO_HTML_LEX_STEP(html_lex_before_doctype_name) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    // "<!DOCTYPE>" is emitted with an empty name and force quirks.
    if (c == '>')
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeRightBracket);
    if (c == -1)
        return endOfInput(parser, t, token);
    // The first character starts a fresh name in the temporary buffer. Names are lowercased only
    // in ASCII, so "HTML" is stored as "html".
    html_string_buffer_clear(&t->temporaryBuffer);
    appendDoctypeCharacter(parser, t, html_ascii_lower(c));
    t->state = HtmlLexDoctypeName;
    return HtmlStepContinue;
}

// DOCTYPE name state
VELMO_HTML_LEX_STEP(html_lex_doctype_name) {
    if (html_is_tokenizer_space(c)) {
        // A name cut short by whitespace, ">" or end of input is stored as it stands before the
        // next action.
        copyField(parser, t, DoctypeName);
        t->state = HtmlLexAfterDoctypeName;
        return HtmlStepContinue;
    }
    if (c == '>') {
        copyField(parser, t, DoctypeName);
        t->state = HtmlLexData;
        return html_emit_doctype(t, token);
    }
    if (c == -1) {
        copyField(parser, t, DoctypeName);
        return endOfInput(parser, t, token);
    }
    appendDoctypeCharacter(parser, t, html_ascii_lower(c));
    return HtmlStepContinue;
}

// After DOCTYPE name state
VELMO_HTML_LEX_STEP(html_lex_after_doctype_name) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    if (c == '>') {
        t->state = HtmlLexData;
        return html_emit_doctype(t, token);
    }
    if (c == -1)
        return endOfInput(parser, t, token);
    // The keyword is matched from the current character with the flag false, so "public" and
    // "Public" are accepted too. The character after it is reconsumed by the keyword state.
    if (html_input_consume_match(&t->input, "PUBLIC", 6, false)) {
        t->state = HtmlLexAfterDoctypePublicKeyword;
        t->reconsume = true;
        return HtmlStepContinue;
    }
    if (html_input_consume_match(&t->input, "SYSTEM", 6, false)) {
        t->state = HtmlLexAfterDoctypeSystemKeyword;
        t->reconsume = true;
        return HtmlStepContinue;
    }
    // Any other word after the name forces quirks and makes the rest of the DOCTYPE bogus.
    html_tokenizer_error(parser, t, HtmlErrorDoctypeSpaceOrRightBracket, c);
    t->doctype.forceQuirks = true;
    t->state = HtmlLexBogusDoctype;
    return HtmlStepContinue;
}

// After DOCTYPE public keyword state
VELMO_HTML_LEX_STEP(html_lex_after_doctype_public_keyword) {
    if (html_is_tokenizer_space(c)) {
        t->state = HtmlLexBeforeDoctypePublicId;
        return HtmlStepContinue;
    }
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, true, true);
    if (c == '>')
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeRightBracket);
    if (c == -1)
        return endOfInput(parser, t, token);
    return turnBogus(parser, t, c, true);
}

// Before DOCTYPE public identifier state
VELMO_HTML_LEX_STEP(html_lex_before_doctype_public_id) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, true, false);
    if (c == '>')
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeEnd);
    if (c == -1)
        return endOfInput(parser, t, token);
    return turnBogus(parser, t, c, true);
}

// DOCTYPE public identifier (double-quoted) state
VELMO_HTML_LEX_STEP(html_lex_doctype_public_id_double_quoted) {
    return quotedIdentifier(parser, t, c, token, '"', DoctypePublicId, HtmlLexAfterDoctypePublicId);
}

// DOCTYPE public identifier (single-quoted) state
VELMO_HTML_LEX_STEP(html_lex_doctype_public_id_single_quoted) {
    return quotedIdentifier(parser, t, c, token, '\'', DoctypePublicId, HtmlLexAfterDoctypePublicId);
}

// After DOCTYPE public identifier state
VELMO_HTML_LEX_STEP(html_lex_after_doctype_public_id) {
    if (html_is_tokenizer_space(c)) {
        t->state = HtmlLexBetweenDoctypePublicSystemId;
        return HtmlStepContinue;
    }
    if (c == '>') {
        t->state = HtmlLexData;
        return html_emit_doctype(t, token);
    }
    // Two identifiers with no space between them, as in `"a""b"`, are an error, but the system
    // identifier is still read.
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, false, true);
    if (c == -1)
        return endOfInput(parser, t, token);
    return turnBogus(parser, t, c, true);
}

// Between DOCTYPE public and system identifiers state
VELMO_HTML_LEX_STEP(html_lex_between_doctype_public_system_id) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    if (c == '>') {
        t->state = HtmlLexData;
        return html_emit_doctype(t, token);
    }
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, false, false);
    if (c == -1)
        return endOfInput(parser, t, token);
    // An unquoted identifier, as in `PUBLIC "a" b`, forces quirks and skips to ">".
    return turnBogus(parser, t, c, true);
}

// After DOCTYPE system keyword state
VELMO_HTML_LEX_STEP(html_lex_after_doctype_system_keyword) {
    if (html_is_tokenizer_space(c)) {
        t->state = HtmlLexBeforeDoctypeSystemId;
        return HtmlStepContinue;
    }
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, false, true);
    if (c == '>')
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeEnd);
    if (c == -1)
        return endOfInput(parser, t, token);
    return turnBogus(parser, t, c, true);
}

// Before DOCTYPE system identifier state
VELMO_HTML_LEX_STEP(html_lex_before_doctype_system_id) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    if (c == '"' || c == '\'')
        return openIdentifier(parser, t, c, false, false);
    if (c == '>')
        return emitBrokenDoctype(parser, t, c, token, HtmlErrorDoctypeEnd);
    if (c == -1)
        return endOfInput(parser, t, token);
    return turnBogus(parser, t, c, true);
}

// DOCTYPE system identifier (double-quoted) state
VELMO_HTML_LEX_STEP(html_lex_doctype_system_id_double_quoted) {
    return quotedIdentifier(parser, t, c, token, '"', DoctypeSystemId, HtmlLexAfterDoctypeSystemId);
}

// DOCTYPE system identifier (single-quoted) state
VELMO_HTML_LEX_STEP(html_lex_doctype_system_id_single_quoted) {
    return quotedIdentifier(parser, t, c, token, '\'', DoctypeSystemId, HtmlLexAfterDoctypeSystemId);
}

// After DOCTYPE system identifier state
VELMO_HTML_LEX_STEP(html_lex_after_doctype_system_id) {
    if (html_is_tokenizer_space(c))
        return HtmlStepContinue;
    if (c == '>') {
        t->state = HtmlLexData;
        return html_emit_doctype(t, token);
    }
    if (c == -1)
        return endOfInput(parser, t, token);
    // Text after a complete system identifier only makes the DOCTYPE bogus. The identifiers read
    // so far are kept.
    return turnBogus(parser, t, c, false);  // this one does not force quirks
}

// Bogus DOCTYPE state: its error was recorded when the DOCTYPE turned bogus.
VELMO_HTML_LEX_STEP(html_lex_bogus_doctype) {
    // Everything before ">" or end of input is dropped. The DOCTYPE gathered so far is emitted
    // once, here, and marked as an error.
    if (c == '>' || c == -1) {
        t->state = HtmlLexData;
        if (c == -1)
            t->reconsume = true;
        html_emit_doctype(t, token);
        return HtmlStepEmitError;
    }
    return HtmlStepContinue;
}

}  // namespace velmo
