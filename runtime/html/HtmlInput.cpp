/*
 * Decodes strict UTF-8 for the tokenizer one character at a time. Each bad byte sequence or
 * disallowed code point is turned into U+FFFD, and a decoding error record holding the raw bytes
 * is added to the parser output. html_input_init decodes the first character. Afterwards
 * html_input_next (inline in the header) advances the position and calls html_utf8_read_char for
 * anything but printable ASCII. html_input_mark and html_input_reset save and restore a pointer
 * and position pair so a lookahead can be undone.
 */
#include "runtime/html/HtmlInput.h"

#include <string>

#include "runtime/html/HtmlParser.h"

namespace velmo {

namespace {

// Code points the input must not contain, besides U+0000 (which the tokenizer handles): C0 and
// C1 controls other than whitespace, and the noncharacters.
bool isDisallowedCodePoint(int32_t c) {
    // (c & 0xFFFE) == 0xFFFE catches the two noncharacters at the end of every plane. For example,
    // 0x1FFFF & 0xFFFE is 0xFFFE.
    return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

void recordDecodingError(HtmlInputIterator* it, HtmlErrorType type) {
    HtmlParseError* error = html_add_error(it->parser);
    // Once the error cap is reached, decoding still substitutes U+FFFD; only the record is
    // skipped.
    if (!error)
        return;
    uint64_t bytes = 0;
    // Packs the width bytes with the first byte most significant. For example, a truncated E2 82
    // is stored as 0xE282. At most four bytes are packed, so the value fits in 64 bits.
    for (int32_t i = 0; i < it->width; ++i)
        bytes = (bytes << 8) | static_cast<unsigned char>(it->current[i]);
    error->type = type;
    error->position = it->position;
    error->inputPointer = it->current;
    error->v.bytes = bytes;
}

}  // namespace

int32_t html_input_tab_stop(const HtmlInputIterator* iterator) {
    return iterator->parser->options->tabStop;
}

void html_input_init(HtmlParser* parser, const char* text, size_t length, HtmlInputIterator* it) {
    it->current = text;
    it->mark = text;
    it->end = text + length;
    it->currentCodePoint = -1;
    it->width = 0;
    it->position = HtmlSourcePosition{1, 1, 0};
    it->markPosition = it->position;
    it->parser = parser;
    html_utf8_read_char(it);
}

void html_utf8_read_char(HtmlInputIterator* it) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(it->current);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(it->end);
    if (p >= end) {
        it->currentCodePoint = -1;
        it->width = 0;
        return;
    }
    uint32_t lead = *p;
    if (lead < 0x80) {
        it->width = 1;
        if (lead == '\r') {
            // CR LF and a lone CR both read as LF; the offset still counts the CR.
            if (p + 1 < end && p[1] == '\n') {
                // For CR LF, current moves onto the LF and the offset counts the CR. The following
                // html_input_next then adds the LF's width, so both bytes are covered by one
                // character and one line break.
                ++it->current;
                ++it->position.offset;
            }
            it->currentCodePoint = '\n';
            return;
        }
        if (isDisallowedCodePoint(static_cast<int32_t>(lead))) {
            recordDecodingError(it, HtmlErrorUtf8Invalid);
            it->currentCodePoint = 0xFFFD;
            return;
        }
        it->currentCodePoint = static_cast<int32_t>(lead);
        return;
    }

    // Well-formed sequences as Unicode's table 3-7 gives them: the second byte's range depends
    // on the lead (no overlong forms, no surrogates, nothing past U+10FFFF).
    int32_t continuations;
    // low and high bound only the first continuation byte. They are reset to 80..BF after it, so
    // later bytes get the general range.
    uint32_t low = 0x80, high = 0xBF;
    uint32_t codePoint;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // C0, C1 and F5..FF can never start a well-formed sequence. Only that one byte is
        // consumed.
        it->width = 1;
        recordDecodingError(it, HtmlErrorUtf8Invalid);
        it->currentCodePoint = 0xFFFD;
        return;
    }
    for (int32_t i = 1; i <= continuations; ++i) {
        // At the end of the input, every remaining byte is taken as a single truncated character
        // of width end - p.
        if (p + i >= end) {
            it->width = static_cast<int32_t>(end - p);
            recordDecodingError(it, HtmlErrorUtf8Truncated);
            it->currentCodePoint = 0xFFFD;
            return;
        }
        uint32_t byte = p[i];
        if (byte < low || byte > high) {
            // The bytes before the bad one are consumed as one invalid character. The bad byte
            // starts the next character: E2 82 41 yields U+FFFD with width 2, then "A".
            it->width = i;
            recordDecodingError(it, HtmlErrorUtf8Invalid);
            it->currentCodePoint = 0xFFFD;
            return;
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    it->width = continuations + 1;
    // A well-formed sequence can still decode to a disallowed code point, such as a C1 control
    // written as C2 80. That sequence reads as U+FFFD with its full width.
    if (isDisallowedCodePoint(static_cast<int32_t>(codePoint))) {
        recordDecodingError(it, HtmlErrorUtf8Invalid);
        it->currentCodePoint = 0xFFFD;
        return;
    }
    it->currentCodePoint = static_cast<int32_t>(codePoint);
}

void html_input_mark(HtmlInputIterator* it) {
    it->mark = it->current;
    it->markPosition = it->position;
}

void html_input_reset(HtmlInputIterator* it) {
    // Restores the pointer and position, then decodes the marked character again, because
    // currentCodePoint and width are not saved by the mark.
    it->current = it->mark;
    it->position = it->markPosition;
    html_utf8_read_char(it);
}

bool html_input_consume_match(HtmlInputIterator* it, const char* text, size_t length, bool caseSensitive) {
    // Compares raw bytes, so text should be ASCII. With ASCII text, each matched byte is one
    // character, which is why html_input_next runs exactly length times.
    if (static_cast<size_t>(it->end - it->current) < length)
        return false;
    bool equal = caseSensitive ? std::char_traits<char>::compare(it->current, text, length) == 0
                               : html_ascii_equal_ignoring_case(it->current, text, length);
    if (!equal)
        return false;
    for (size_t i = 0; i < length; ++i)
        html_input_next(it);
    return true;
}

}  // namespace velmo
