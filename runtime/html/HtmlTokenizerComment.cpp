// Tokenizer states of comments, markup declarations and CDATA sections. A comment's text is
// collected in the temporary buffer.

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

namespace {

// Adds the prefix and then one code point. The states use the prefix to put back the dashes or
// "--!" they held back once they see that the comment goes on.
void appendComment(HtmlParser* parser, HtmlTokenizerState* t, const char* prefix, size_t prefixLength, int c) {
    html_string_buffer_append_bytes(parser, prefix, prefixLength, &t->temporaryBuffer);
    // A negative code point adds only the prefix, as the comment end states do when the current
    // character is itself a dash held back for later.
    if (c >= 0)
        html_string_buffer_append_codepoint(parser, c, &t->temporaryBuffer);
}

// U+0000 inside a comment: error 2, read as U+FFFD after the given prefix.
HtmlStepOutcome commentNull(HtmlParser* parser, HtmlTokenizerState* t, const char* prefix, size_t prefixLength) {
    html_tokenizer_error(parser, t, HtmlErrorUtf8Null, 0);
    appendComment(parser, t, prefix, prefixLength, 0xFFFD);
    t->state = HtmlLexComment;
    return HtmlStepContinue;
}

// End of input inside a comment: what was read is emitted.
HtmlStepOutcome commentEndOfInput(HtmlParser* parser, HtmlTokenizerState* t, HtmlErrorType type,
                                  HtmlToken* token) {
    // The error carries -1 as its character because the input ended.
    html_tokenizer_error(parser, t, type, -1);
    t->state = HtmlLexData;
    // The data state then sees the end of input and emits the end-of-file token on the next
    // html_lex call.
    t->reconsume = true;
    html_emit_comment(parser, t, token);
    return HtmlStepEmitError;
}

}  // namespace

// Bogus comment state: everything up to ">" or the end of input, in one step.
VELMO_HTML_LEX_STEP(html_lex_bogus_comment) {
    // The comment's text is everything from the current character up to the stop, so the buffer
    // starts empty here.
    html_string_buffer_clear(&t->temporaryBuffer);
    HtmlInputIterator* input = &t->input;
    for (int ch = c; ch != '>' && ch != -1; ch = input->currentCodePoint) {
        html_string_buffer_append_codepoint(parser, ch == 0 ? 0xFFFD : ch, &t->temporaryBuffer);
        html_input_next(input);
    }
    // At end of input the data state must reconsume -1 so that it can emit the end-of-file token.
    if (input->currentCodePoint == -1)
        t->reconsume = true;
    t->state = HtmlLexData;
    return html_emit_comment(parser, t, token);
}

// Markup declaration open state
VELMO_HTML_LEX_STEP(html_lex_markup_declaration_open) {
    HtmlInputIterator* input = &t->input;
    // "--" opens a real comment and starts its text empty.
    if (html_input_consume_match(input, "--", 2, true)) {
        html_string_buffer_clear(&t->temporaryBuffer);
        t->state = HtmlLexCommentStart;
    } else if (html_input_consume_match(input, "DOCTYPE", 7, false)) {
        // Each DOCTYPE string starts as an owned empty string. copyField can then always free the
        // old value, and an absent field is still a valid string.
        t->doctype.name = html_copy_bytes(parser, "", 0);
        t->doctype.publicIdentifier = html_copy_bytes(parser, "", 0);
        t->doctype.systemIdentifier = html_copy_bytes(parser, "", 0);
        t->state = HtmlLexDoctype;
    } else if (t->isCurrentNodeForeign && html_input_consume_match(input, "[CDATA[", 7, true)) {
        t->isInCdata = true;
        t->state = HtmlLexCdataSection;
    } else {
        // Anything else is read as a bogus comment that starts at the current character.
        html_tokenizer_error(parser, t, HtmlErrorDashesOrDoctype, c);
        t->state = HtmlLexBogusComment;
    }
    t->reconsume = true;  // the character after the keyword belongs to the next state
    return HtmlStepContinue;
}

// Comment start state
VELMO_HTML_LEX_STEP(html_lex_comment_start) {
    switch (c) {
    case '-':
        // One dash has been held back so far. It goes into the text only if the next character
        // does not close the comment.
        t->state = HtmlLexCommentStartDash;
        return HtmlStepContinue;
    case 0:
        return commentNull(parser, t, "", 0);
    // "<!-->" emits an empty comment, with an error.
    case '>':
        html_tokenizer_error(parser, t, HtmlErrorCommentInvalid, c);
        t->state = HtmlLexData;
        html_emit_comment(parser, t, token);
        return HtmlStepEmitError;
    case -1:
        return commentEndOfInput(parser, t, HtmlErrorCommentEof, token);
    default:
        appendComment(parser, t, "", 0, c);
        t->state = HtmlLexComment;
        return HtmlStepContinue;
    }
}

// Comment start dash state
VELMO_HTML_LEX_STEP(html_lex_comment_start_dash) {
    switch (c) {
    case '-':
        // A second dash, as in "<!--->" or "<!---->", goes straight to the comment end state, so
        // no text is added.
        t->state = HtmlLexCommentEnd;
        return HtmlStepContinue;
    case 0:
        return commentNull(parser, t, "-", 1);
    // "<!--->" emits an empty comment, with an error.
    case '>':
        html_tokenizer_error(parser, t, HtmlErrorCommentInvalid, c);
        t->state = HtmlLexData;
        html_emit_comment(parser, t, token);
        return HtmlStepEmitError;
    case -1:
        return commentEndOfInput(parser, t, HtmlErrorCommentEof, token);
    default:
        appendComment(parser, t, "-", 1, c);
        t->state = HtmlLexComment;
        return HtmlStepContinue;
    }
}

// Comment state
VELMO_HTML_LEX_STEP(html_lex_comment) {
    // Plain comment characters are appended in a loop inside this one step. The loop leaves only
    // at a dash, a NUL or end of input.
    for (;; c = html_lex_advance(t)) {
        switch (c) {
        // The dash is held back until the comment end dash state knows whether it starts "--".
        case '-':
            t->state = HtmlLexCommentEndDash;
            return HtmlStepContinue;
        case 0:
            return commentNull(parser, t, "", 0);
        case -1:
            return commentEndOfInput(parser, t, HtmlErrorCommentEof, token);
        default:
            appendComment(parser, t, "", 0, c);
            break;
        }
    }
}

// Comment end dash state
VELMO_HTML_LEX_STEP(html_lex_comment_end_dash) {
    switch (c) {
    case '-':
        t->state = HtmlLexCommentEnd;
        return HtmlStepContinue;
    case 0:
        return commentNull(parser, t, "-", 1);
    case -1:
        return commentEndOfInput(parser, t, HtmlErrorCommentEof, token);
    default:
        appendComment(parser, t, "-", 1, c);
        t->state = HtmlLexComment;
        return HtmlStepContinue;
    }
}

// Comment end state
VELMO_HTML_LEX_STEP(html_lex_comment_end) {
    switch (c) {
    case '>':
        t->state = HtmlLexData;
        return html_emit_comment(parser, t, token);
    case 0:
        return commentNull(parser, t, "--", 2);
    // "--!" is held back, since "--!>" still closes the comment.
    case '!':
        html_tokenizer_error(parser, t, HtmlErrorCommentBangAfterDoubleDash, c);
        t->state = HtmlLexCommentEndBang;
        return HtmlStepContinue;
    // A third dash keeps the state at comment end and moves one held-back dash into the text. For
    // example, "<!--a--->" gives the text "a-".
    case '-':
        html_tokenizer_error(parser, t, HtmlErrorCommentDashAfterDoubleDash, c);
        // -1 adds only the prefix, because the current dash stays held back.
        appendComment(parser, t, "-", 1, -1);
        return HtmlStepContinue;
    case -1:
        return commentEndOfInput(parser, t, HtmlErrorCommentEof, token);
    default:
        html_tokenizer_error(parser, t, HtmlErrorCommentInvalid, c);
        appendComment(parser, t, "--", 2, c);
        t->state = HtmlLexComment;
        return HtmlStepContinue;
    }
}

// Comment end bang state
VELMO_HTML_LEX_STEP(html_lex_comment_end_bang) {
    switch (c) {
    case '-':
        // "--!" followed by a dash puts "--!" into the text and holds back the new dash. For
        // example, "<!--a--!-->" gives "a--!".
        appendComment(parser, t, "--!", 3, -1);
        t->state = HtmlLexCommentEndDash;
        return HtmlStepContinue;
    case '>':
        t->state = HtmlLexData;
        return html_emit_comment(parser, t, token);
    case 0:
        return commentNull(parser, t, "--!", 3);
    case -1:
        return commentEndOfInput(parser, t, HtmlErrorCommentEndBangEof, token);
    default:
        appendComment(parser, t, "--!", 3, c);
        t->state = HtmlLexComment;
        return HtmlStepContinue;
    }
}

// CDATA section state: one CDATA token per character until "]]>", which belongs to no token.
VELMO_HTML_LEX_STEP(html_lex_cdata_section) {
    // A "]" that does not start "]]>" is emitted as an ordinary CDATA character. End of input also
    // ends the section, and the data state reconsumes the -1.
    if (c == -1 || (c == ']' && html_input_consume_match(&t->input, "]]>", 3, true))) {
        // The next token's source text starts after "]]>", so those three bytes belong to no
        // token.
        t->tokenStart = t->input.current;
        t->tokenStartPosition = t->input.position;
        t->isInCdata = false;
        t->state = HtmlLexData;
        t->reconsume = true;
        return HtmlStepContinue;
    }
    return html_emit_char(t, c, token);
}

}  // namespace velmo
