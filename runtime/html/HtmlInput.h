#pragma once
// Input decoding and character references. The input is always strict UTF-8: CR LF and a lone CR
// read as LF, bytes that cannot form a character and code points the input must not contain read
// as U+FFFD with an error, and every character knows its line, column and byte offset. The
// iterator can mark a point (always a "<" or "&") and return to it.

#include "runtime/html/HtmlRecords.h"

namespace velmo {

struct HtmlInputIterator {
    const char* current;  // first byte of the current character
    const char* mark;
    const char* end;
    int32_t currentCodePoint;  // -1 at the end of the input
    int32_t width;             // bytes of the current character; 0 at the end
    HtmlSourcePosition position;
    HtmlSourcePosition markPosition;
    HtmlParser* parser;  // tab stop, and the output that receives decoding errors
};

// Starts at text (line 1, column 1, offset 0) and decodes the first character.
void html_input_init(HtmlParser* parser, const char* text, size_t length, HtmlInputIterator* iterator);
// Decodes the character at current into currentCodePoint and width; records decoding errors.
void html_utf8_read_char(HtmlInputIterator* iterator);
// Moves past the current character, advancing the position from the character being left.
inline void html_input_next(HtmlInputIterator* iterator);
void html_input_mark(HtmlInputIterator* iterator);
void html_input_reset(HtmlInputIterator* iterator);
// True, after moving past length characters, when the next length bytes equal text (exactly or
// ASCII case-insensitively); false, without moving, otherwise.
bool html_input_consume_match(HtmlInputIterator* iterator, const char* text, size_t length, bool caseSensitive);

// The result of consuming a character reference: code points or -1 (none); status false when a
// parse error was recorded.
struct HtmlCharRefResult {
    bool status;
    int32_t first;
    int32_t second;
};

// Called with current on "&". additionalAllowed stops the reference like whitespace does (the
// closing quote of an attribute value, ">" for an unquoted one, a space elsewhere).
HtmlCharRefResult html_consume_char_ref(HtmlParser* parser, HtmlInputIterator* iterator,
                                        int additionalAllowed, bool inAttribute);
HtmlCharRefResult html_consume_named_ref(HtmlParser* parser, HtmlInputIterator* iterator, bool inAttribute);

// The named reference table, longest-prefix lookup over raw bytes. Returns the length of the
// longest name that prefixes text[0, length) (0 when none) and its code points.
size_t html_match_named_reference(const char* text, size_t length, int32_t* first, int32_t* second);

// Tab stop of the iterator's parser (defined with the parser context).
int32_t html_input_tab_stop(const HtmlInputIterator* iterator);

// Inline: the tokenizer calls it once per character.
inline void html_input_next(HtmlInputIterator* iterator) {
    int32_t c = iterator->currentCodePoint;
    iterator->position.offset += static_cast<uint32_t>(iterator->width);
    if (c == '\n') {
        ++iterator->position.line;
        iterator->position.column = 1;
    } else if (c == '\t') {
        int32_t tabStop = html_input_tab_stop(iterator);
        iterator->position.column =
            tabStop ? (iterator->position.column / static_cast<uint32_t>(tabStop) + 1) * static_cast<uint32_t>(tabStop) : 0;
    } else if (c >= 0) {
        ++iterator->position.column;
    }
    iterator->current += iterator->width;
    if (iterator->current < iterator->end) {
        unsigned char byte = static_cast<unsigned char>(*iterator->current);
        if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII needs no checks
            iterator->currentCodePoint = byte;
            iterator->width = 1;
            return;
        }
    }
    html_utf8_read_char(iterator);
}

}  // namespace velmo
