/*
 * Every block the parser owns comes from the options' allocator and goes back through its
 * deallocator, with the options' userData passed along each time. On top of those two hooks sit
 * growable byte buffers and pointer vectors, which grow by allocating a larger block, copying the
 * old contents and freeing the old block, and never shrink. Last come the locale-free ASCII
 * comparisons that the tag lookup and the tokenizer use.
 */
#include "runtime/html/HtmlRecords.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "runtime/html/HtmlParser.h"

namespace velmo {

namespace {

// The default hooks ignore userData and pass straight through to the C heap.
void* mallocHook(void*, size_t size) {
    return std::malloc(size);
}

void freeHook(void*, void* block) {
    std::free(block);
}

}  // namespace

// The fields in order are: allocator, deallocator, no userData, tab stop 8, errors do not stop the
// parse, maxErrors -1 (no limit), no fragment context (a whole document), the HTML namespace, and
// no detached-subtree hook (so removed subtrees are freed).
const HtmlParserOptions kHtmlDefaultOptions = {
    mallocHook, freeHook, nullptr, 8, false, -1, HtmlTagNone, HtmlNamespaceHtml, nullptr,
};

// The result is not checked for null; every caller writes into it directly.
void* html_parser_allocate(HtmlParser* parser, size_t size) {
    const HtmlParserOptions* options = parser->options;
    return options->allocator(options->userData, size);
}

void html_parser_deallocate(HtmlParser* parser, void* block) {
    // Null returns before the hook, so the deallocator never sees a null block.
    if (!block)
        return;
    const HtmlParserOptions* options = parser->options;
    options->deallocator(options->userData, block);
}

char* html_copy_bytes(HtmlParser* parser, const char* bytes, size_t length) {
    // One byte more than length holds the terminating NUL; with length 0 the copy is just that
    // NUL, and the memcpy is skipped, so bytes may then be null.
    char* copy = static_cast<char*>(html_parser_allocate(parser, length + 1));
    if (length)
        std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

char* html_copy_stringz(HtmlParser* parser, const char* text) {
    return html_copy_bytes(parser, text, std::strlen(text));
}

// ---- String buffers ------------------------------------------------------------------------

void html_string_buffer_init(HtmlParser* parser, HtmlStringBuffer* buffer) {
    // The starting capacity is 5, so html_begin_possible_tag can always write its one byte without
    // growing.
    buffer->capacity = 5;
    buffer->length = 0;
    buffer->data = static_cast<char*>(html_parser_allocate(parser, buffer->capacity));
}

void html_string_buffer_destroy(HtmlParser* parser, HtmlStringBuffer* buffer) {
    html_parser_deallocate(parser, buffer->data);
    buffer->data = nullptr;
    // A destroyed buffer can be reused: reserve treats capacity 0 as 5 and allocates afresh
    // because data is null.
    buffer->length = buffer->capacity = 0;
}

void html_string_buffer_reserve(HtmlParser* parser, size_t n, HtmlStringBuffer* buffer) {
    // The loop doubles until the buffer fits. Example: length 5, capacity 5, n 8 needs 13 bytes,
    // so capacity goes 5, 10, 20.
    size_t capacity = buffer->capacity ? buffer->capacity : 5;
    while (buffer->length + n > capacity)
        capacity *= 2;
    // Nothing is allocated when the current block already fits; the data check makes a zeroed
    // buffer get storage anyway.
    if (capacity == buffer->capacity && buffer->data)
        return;
    char* grown = static_cast<char*>(html_parser_allocate(parser, capacity));
    if (buffer->length)
        std::memcpy(grown, buffer->data, buffer->length);
    if (buffer->data)
        html_parser_deallocate(parser, buffer->data);
    buffer->data = grown;
    buffer->capacity = capacity;
}

void html_string_buffer_append_codepoint(HtmlParser* parser, int32_t c, HtmlStringBuffer* buffer) {
    char bytes[4];
    size_t n;
    // Each branch writes the UTF-8 form by range: 1 byte below 0x80, 2 below 0x800, 3 below
    // 0x10000, else 4. Example: U+00E9 gives 0xC0|(0xE9>>6) = C3 and 0x80|(0xE9&0x3F) = A9.
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    html_string_buffer_append_bytes(parser, bytes, n, buffer);
}

void html_string_buffer_append_bytes(HtmlParser* parser, const char* bytes, size_t length,
                                     HtmlStringBuffer* buffer) {
    // The buffer grows only when the new bytes do not fit, which keeps the common append to a
    // single memcpy.
    if (buffer->length + length > buffer->capacity)
        html_string_buffer_reserve(parser, length, buffer);
    if (length)
        std::memcpy(buffer->data + buffer->length, bytes, length);
    buffer->length += length;
}

void html_string_buffer_append_string(HtmlParser* parser, const HtmlStringPiece* piece,
                                      HtmlStringBuffer* buffer) {
    html_string_buffer_append_bytes(parser, piece->data, piece->length, buffer);
}

char* html_string_buffer_to_string(HtmlParser* parser, const HtmlStringBuffer* buffer) {
    // The buffer's own bytes carry no NUL, so the copy adds it; the buffer keeps its contents and
    // capacity.
    return html_copy_bytes(parser, buffer->data, buffer->length);
}

// ---- Vectors -------------------------------------------------------------------------------

void html_vector_init(HtmlParser* parser, uint32_t capacity, HtmlVector* vector) {
    vector->length = 0;
    vector->capacity = capacity;
    // With capacity 0 no block is allocated; the first html_vector_add then grows the vector to 2
    // slots.
    vector->data = capacity ? static_cast<void**>(html_parser_allocate(parser, sizeof(void*) * capacity))
                            : nullptr;
}

void html_vector_destroy(HtmlParser* parser, HtmlVector* vector) {
    if (vector->data)
        html_parser_deallocate(parser, vector->data);
    vector->data = nullptr;
    vector->length = vector->capacity = 0;
}

void html_vector_reserve(HtmlParser* parser, HtmlVector* vector) {
    // A vector that is not yet full is left alone, so callers may call this before every
    // insertion.
    if (vector->length < vector->capacity)
        return;
    uint32_t capacity = vector->capacity ? vector->capacity * 2 : 2;
    void** grown = static_cast<void**>(html_parser_allocate(parser, sizeof(void*) * capacity));
    if (vector->length)
        std::memcpy(grown, vector->data, sizeof(void*) * vector->length);
    if (vector->data)
        html_parser_deallocate(parser, vector->data);
    vector->data = grown;
    vector->capacity = capacity;
}

void html_vector_insert_at(HtmlParser* parser, void* element, uint32_t index, HtmlVector* vector) {
    assert(index <= vector->length);
    // Room is made before the tail shifts up by one slot; the index may equal length, which
    // appends.
    html_vector_reserve(parser, vector);
    std::memmove(vector->data + index + 1, vector->data + index, sizeof(void*) * (vector->length - index));
    vector->data[index] = element;
    ++vector->length;
}

void* html_vector_remove_at(HtmlParser*, uint32_t index, HtmlVector* vector) {
    assert(index < vector->length);
    void* element = vector->data[index];
    // The tail shifts down, so the remaining elements keep their order; removing costs time linear
    // in the length.
    std::memmove(vector->data + index, vector->data + index + 1, sizeof(void*) * (vector->length - index - 1));
    --vector->length;
    return element;
}

void html_vector_remove(HtmlParser* parser, void* element, HtmlVector* vector) {
    // Only the first equal slot goes; later duplicates stay.
    int index = html_vector_index_of(vector, element);
    if (index >= 0)
        html_vector_remove_at(parser, static_cast<uint32_t>(index), vector);
}

void* html_vector_pop(HtmlParser*, HtmlVector* vector) {
    // An empty vector gives null, which a caller cannot tell apart from a stored null.
    return vector->length ? vector->data[--vector->length] : nullptr;
}

int html_vector_index_of(const HtmlVector* vector, const void* element) {
    // A linear scan that compares pointers, not contents.
    for (uint32_t i = 0; i < vector->length; ++i) {
        if (vector->data[i] == element)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- ASCII ---------------------------------------------------------------------------------

bool html_ascii_equal_ignoring_case(const char* a, const char* b, size_t length) {
    // Exactly length bytes are compared, without stopping at a NUL, so the caller must guarantee
    // both sides have that many bytes.
    for (size_t i = 0; i < length; ++i) {
        if (html_ascii_lower(static_cast<unsigned char>(a[i])) != html_ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool html_stringz_equal_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = html_ascii_lower(static_cast<unsigned char>(*a));
        int y = html_ascii_lower(static_cast<unsigned char>(*b));
        // A string that ends first fails here, because its NUL differs from the other side's byte;
        // both ending together returns true.
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

}  // namespace velmo
