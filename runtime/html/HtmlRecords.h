#pragma once
// The plain records every part of the HTML5 parser shares: source positions, string pieces and
// growable buffers, pointer vectors and the options record whose two hooks carry every byte of
// parser-owned memory. All functions take the parser context (its first field is the options);
// the DOM layer passes a context that holds only the options.

#include <cstddef>
#include <cstdint>

namespace velmo {

struct HtmlParser;

// Line and column count from 1, offset (bytes) from 0. All zero means "none".
struct HtmlSourcePosition {
    uint32_t line;
    uint32_t column;
    uint32_t offset;
};

// Bytes that are not owned and not NUL-terminated: into the parsed text or a static.
struct HtmlStringPiece {
    const char* data;
    size_t length;
};

// Owned growable bytes. A new buffer has capacity 5 and doubles as it fills.
struct HtmlStringBuffer {
    char* data;
    size_t length;
    size_t capacity;
};

// Owned growable array of pointer-size slots; grows by doubling (0 becomes 2), never shrinks.
struct HtmlVector {
    void** data;
    uint32_t length;
    uint32_t capacity;
};

using HtmlAllocatorFunction = void* (*)(void* userData, size_t size);
using HtmlDeallocatorFunction = void (*)(void* userData, void* block);
struct HtmlNode;
// Takes a subtree that tree construction removed from the document (the body a frameset
// replaces), already unlinked. Its owner (the DOM layer) may keep it: scripts can hold nodes of
// it. Without the hook the subtree is freed.
using HtmlDetachedSubtreeFunction = void (*)(void* userData, HtmlNode* subtree);

enum HtmlNamespace : int32_t {
    HtmlNamespaceHtml = 0,
    HtmlNamespaceSvg = 1,
    HtmlNamespaceMathml = 2,
};

// Tag numbers: see HtmlTag.h. Declared here because the options name the fragment context.
enum HtmlTag : uint32_t;

struct HtmlParserOptions {
    HtmlAllocatorFunction allocator;
    HtmlDeallocatorFunction deallocator;
    void* userData;
    int32_t tabStop;
    bool stopOnFirstError;
    int32_t maxErrors;  // negative: no limit
    HtmlTag fragmentContext;  // HtmlTagNone: parse a whole document
    HtmlNamespace fragmentNamespace;
    HtmlDetachedSubtreeFunction detachedSubtree;  // null: removed subtrees are freed
};

// The runtime's options: malloc/free, tab stop 8, every error recorded, a whole document.
extern const HtmlParserOptions kHtmlDefaultOptions;

// Memory. The allocator hook must return a usable block; the parser has no path for failure.
// Deallocating null does nothing.
void* html_parser_allocate(HtmlParser* parser, size_t size);
void html_parser_deallocate(HtmlParser* parser, void* block);
// Owned NUL-terminated copies.
char* html_copy_stringz(HtmlParser* parser, const char* text);
char* html_copy_bytes(HtmlParser* parser, const char* bytes, size_t length);

void html_string_buffer_init(HtmlParser* parser, HtmlStringBuffer* buffer);
void html_string_buffer_destroy(HtmlParser* parser, HtmlStringBuffer* buffer);
// Makes room for n more bytes, doubling the capacity until they fit.
void html_string_buffer_reserve(HtmlParser* parser, size_t n, HtmlStringBuffer* buffer);
void html_string_buffer_append_codepoint(HtmlParser* parser, int32_t codePoint, HtmlStringBuffer* buffer);
void html_string_buffer_append_string(HtmlParser* parser, const HtmlStringPiece* piece, HtmlStringBuffer* buffer);
void html_string_buffer_append_bytes(HtmlParser* parser, const char* bytes, size_t length, HtmlStringBuffer* buffer);
// Owned NUL-terminated copy of the bytes; the buffer is unchanged.
char* html_string_buffer_to_string(HtmlParser* parser, const HtmlStringBuffer* buffer);
inline void html_string_buffer_clear(HtmlStringBuffer* buffer) { buffer->length = 0; }

// Appends one byte; the hot path of text collection.
inline void html_string_buffer_append_byte(HtmlParser* parser, char byte, HtmlStringBuffer* buffer) {
    if (buffer->length == buffer->capacity)
        html_string_buffer_reserve(parser, 1, buffer);
    buffer->data[buffer->length++] = byte;
}

// Capacity 0 gives no storage (null data).
void html_vector_init(HtmlParser* parser, uint32_t capacity, HtmlVector* vector);
void html_vector_destroy(HtmlParser* parser, HtmlVector* vector);
void html_vector_reserve(HtmlParser* parser, HtmlVector* vector);
inline void html_vector_add(HtmlParser* parser, void* element, HtmlVector* vector) {
    if (vector->length == vector->capacity)
        html_vector_reserve(parser, vector);
    vector->data[vector->length++] = element;
}
void html_vector_insert_at(HtmlParser* parser, void* element, uint32_t index, HtmlVector* vector);
// Removes the first slot equal to element; nothing when absent.
void html_vector_remove(HtmlParser* parser, void* element, HtmlVector* vector);
void* html_vector_remove_at(HtmlParser* parser, uint32_t index, HtmlVector* vector);
void* html_vector_pop(HtmlParser* parser, HtmlVector* vector);
// Index of the first slot equal to element, or -1.
int html_vector_index_of(const HtmlVector* vector, const void* element);

// ASCII helpers shared by the tokenizer and the tree builder (no locale).
inline bool html_is_ascii_alpha(int c) { return static_cast<unsigned>((c | 0x20) - 'a') < 26u; }
inline bool html_is_ascii_digit(int c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool html_is_ascii_upper(int c) { return static_cast<unsigned>(c - 'A') < 26u; }
inline int html_ascii_lower(int c) { return html_is_ascii_upper(c) ? c | 0x20 : c; }
// Equal ignoring ASCII case, over length bytes.
bool html_ascii_equal_ignoring_case(const char* a, const char* b, size_t length);
// Whole NUL-terminated strings, ASCII case ignored (strcasecmp in the C locale).
bool html_stringz_equal_ignoring_case(const char* a, const char* b);

}  // namespace velmo
