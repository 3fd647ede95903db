// The tokenizer's driver: state set-up, the one-token-per-call loop, emitting and the tag being
// built. The states themselves live in HtmlTokenizer<Family>.cpp.

#include "runtime/html/HtmlTokenizer.h"

#include <cassert>
#include <cstring>

#include "runtime/html/HtmlTokenizerInternal.h"

namespace velmo {

// html_lex indexes this table with t->state, so its order must match the lexer state numbering
// exactly.
const HtmlLexStep kHtmlLexSteps[kHtmlLexStateCount] = {
    html_lex_data,
    html_lex_char_ref_in_data,
    html_lex_rcdata,
    html_lex_char_ref_in_rcdata,
    html_lex_rawtext,
    html_lex_script_data,
    html_lex_plaintext,
    html_lex_tag_open,
    html_lex_end_tag_open,
    html_lex_tag_name,
    html_lex_rcdata_less_than,
    html_lex_rcdata_end_tag_open,
    html_lex_rcdata_end_tag_name,
    html_lex_rawtext_less_than,
    html_lex_rawtext_end_tag_open,
    html_lex_rawtext_end_tag_name,
    html_lex_script_data_less_than,
    html_lex_script_data_end_tag_open,
    html_lex_script_data_end_tag_name,
    html_lex_script_data_escape_start,
    html_lex_script_data_escape_start_dash,
    html_lex_script_data_escaped,
    html_lex_script_data_escaped_dash,
    html_lex_script_data_escaped_dash_dash,
    html_lex_script_data_escaped_less_than,
    html_lex_script_data_escaped_end_tag_open,
    html_lex_script_data_escaped_end_tag_name,
    html_lex_script_data_double_escape_start,
    html_lex_script_data_double_escaped,
    html_lex_script_data_double_escaped_dash,
    html_lex_script_data_double_escaped_dash_dash,
    html_lex_script_data_double_escaped_less_than,
    html_lex_script_data_double_escape_end,
    html_lex_before_attribute_name,
    html_lex_attribute_name,
    html_lex_after_attribute_name,
    html_lex_before_attribute_value,
    html_lex_attribute_value_double_quoted,
    html_lex_attribute_value_single_quoted,
    html_lex_attribute_value_unquoted,
    html_lex_char_ref_in_attribute_value,
    html_lex_after_attribute_value_quoted,
    html_lex_self_closing_start_tag,
    html_lex_bogus_comment,
    html_lex_markup_declaration_open,
    html_lex_comment_start,
    html_lex_comment_start_dash,
    html_lex_comment,
    html_lex_comment_end_dash,
    html_lex_comment_end,
    html_lex_comment_end_bang,
    html_lex_doctype,
    html_lex_before_doctype_name,
    html_lex_doctype_name,
    html_lex_after_doctype_name,
    html_lex_after_doctype_public_keyword,
    html_lex_before_doctype_public_id,
    html_lex_doctype_public_id_double_quoted,
    html_lex_doctype_public_id_single_quoted,
    html_lex_after_doctype_public_id,
    html_lex_between_doctype_public_system_id,
    html_lex_after_doctype_system_keyword,
    html_lex_before_doctype_system_id,
    html_lex_doctype_system_id_double_quoted,
    html_lex_doctype_system_id_single_quoted,
    html_lex_after_doctype_system_id,
    html_lex_bogus_doctype,
    html_lex_cdata_section,
};

namespace {

// This is parallel to kHtmlLexSteps and indexed the same way. It maps each lexer state to the
// coarser state group that html_tokenizer_error stores with each error.
constexpr HtmlTokenizerErrorState kErrorStateGroups[kHtmlLexStateCount] = {
    HtmlErrorStateData,                                                        // data
    HtmlErrorStateCharRef,                                                     // char ref in data
    HtmlErrorStateRcdata, HtmlErrorStateCharRef,                               // RCDATA, its char ref
    HtmlErrorStateRawtext, HtmlErrorStateScript, HtmlErrorStatePlaintext,      // 4..6
    HtmlErrorStateTag, HtmlErrorStateTag, HtmlErrorStateTag,                   // tag open .. tag name
    HtmlErrorStateRcdata, HtmlErrorStateRcdata, HtmlErrorStateRcdata,          // 10..12
    HtmlErrorStateRawtext, HtmlErrorStateRawtext, HtmlErrorStateRawtext,       // 13..15
    HtmlErrorStateScript, HtmlErrorStateScript, HtmlErrorStateScript,          // 16..18
    HtmlErrorStateScript, HtmlErrorStateScript, HtmlErrorStateScript,          // 19..21
    HtmlErrorStateScript, HtmlErrorStateScript, HtmlErrorStateScript,          // 22..24
    HtmlErrorStateScript, HtmlErrorStateScript, HtmlErrorStateScript,          // 25..27
    HtmlErrorStateScript, HtmlErrorStateScript, HtmlErrorStateScript,          // 28..30
    HtmlErrorStateScript, HtmlErrorStateScript,                                // 31, 32
    HtmlErrorStateTag,                                                         // before attribute name
    HtmlErrorStateAttrName, HtmlErrorStateAttrName, HtmlErrorStateAttrName,    // 34..36
    HtmlErrorStateAttrValue, HtmlErrorStateAttrValue, HtmlErrorStateAttrValue, // 37..39
    HtmlErrorStateCharRef,                                                     // char ref in attribute
    HtmlErrorStateAttrValue,                                                   // after value (quoted)
    HtmlErrorStateSelfClosingTag,                                              // 42
    HtmlErrorStateComment,                                                     // bogus comment
    HtmlErrorStateDoctype,                                                     // markup declaration open
    HtmlErrorStateComment, HtmlErrorStateComment, HtmlErrorStateComment,       // 45..47
    HtmlErrorStateComment, HtmlErrorStateComment, HtmlErrorStateComment,       // 48..50
    HtmlErrorStateDoctype, HtmlErrorStateDoctype, HtmlErrorStateDoctype,       // 51..53
    HtmlErrorStateDoctype, HtmlErrorStateDoctype, HtmlErrorStateDoctype,       // 54..56
    HtmlErrorStateDoctype, HtmlErrorStateDoctype, HtmlErrorStateDoctype,       // 57..59
    HtmlErrorStateDoctype, HtmlErrorStateDoctype, HtmlErrorStateDoctype,       // 60..62
    HtmlErrorStateDoctype, HtmlErrorStateDoctype, HtmlErrorStateDoctype,       // 63..65
    HtmlErrorStateDoctype,                                                     // bogus DOCTYPE
    HtmlErrorStateCdata,                                                       // CDATA section
};

// Value-initialising nulls the name and identifier pointers. html_emit_doctype needs this after
// moving them into the token, so the tokenizer no longer holds them.
void clearDoctype(HtmlDoctypeFields* doctype) {
    *doctype = HtmlDoctypeFields{};
}

// Attribute names of tags with more attributes than this are found through a hash index
// instead of a scan, so a tag with a hundred thousand attributes stays linear.
constexpr uint32_t kAttributeScanLimit = 16;

uint32_t hashAttributeName(const char* name, size_t length) {
    // 32-bit FNV-1a over the raw name bytes (offset basis 2166136261, prime 16777619).
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return hash;
}

bool attributeNameEquals(const HtmlAttribute* attribute, const char* name, size_t length) {
    // An exact match: the first length bytes must agree, and the stored name must end right there.
    return std::strncmp(attribute->name, name, length) == 0 && attribute->name[length] == '\0';
}

// Slots hold attribute index + 1 (0 is empty); capacity is a power of two at least twice the
// number of attributes.
void insertIntoAttributeIndex(HtmlTokenizerState* t, uint32_t attributeIndex) {
    const HtmlAttribute* attribute = static_cast<HtmlAttribute*>(t->tag.attributes.data[attributeIndex]);
    // This relies on the capacity being a power of two. The probe loop ends because callers keep
    // the index at most half full.
    uint32_t mask = t->attributeIndexCapacity - 1;
    uint32_t slot = hashAttributeName(attribute->name, std::strlen(attribute->name)) & mask;
    while (t->attributeIndex[slot])
        slot = (slot + 1) & mask;
    t->attributeIndex[slot] = attributeIndex + 1;
}

void rebuildAttributeIndex(HtmlParser* parser, HtmlTokenizerState* t, uint32_t capacity) {
    // The old index is thrown away and every current attribute is re-inserted, so the index covers
    // the whole vector again.
    html_parser_deallocate(parser, t->attributeIndex);
    t->attributeIndex = static_cast<uint32_t*>(html_parser_allocate(parser, sizeof(uint32_t) * capacity));
    std::memset(t->attributeIndex, 0, sizeof(uint32_t) * capacity);
    t->attributeIndexCapacity = capacity;
    for (uint32_t i = 0; i < t->tag.attributes.length; ++i)
        insertIntoAttributeIndex(t, i);
}

// Index of the tag's attribute with exactly these name bytes, or -1.
int findAttribute(HtmlParser* parser, HtmlTokenizerState* t, const char* name, size_t length) {
    HtmlVector* attributes = &t->tag.attributes;
    // Up to kAttributeScanLimit attributes a plain scan is used and no index is built.
    if (attributes->length <= kAttributeScanLimit) {
        for (uint32_t i = 0; i < attributes->length; ++i) {
            if (attributeNameEquals(static_cast<HtmlAttribute*>(attributes->data[i]), name, length))
                return static_cast<int>(i);
        }
        return -1;
    }
    // The index covers the attributes added since it was last built; rebuild when it lags or is
    // more than half full.
    if (!t->attributeIndex || attributes->length * 2 > t->attributeIndexCapacity) {
        // The new capacity is at least four times the attribute count, so the index starts at most
        // a quarter full. Example: 17 attributes need 68 slots, so 64 doubles to 128; at 65
        // attributes 65*2 > 128 triggers a rebuild to 512, since 256 < 260.
        uint32_t capacity = 64;
        while (capacity < attributes->length * 4)
            capacity *= 2;
        rebuildAttributeIndex(parser, t, capacity);
    }
    uint32_t mask = t->attributeIndexCapacity - 1;
    // The probe stops at the first empty slot. Every attribute is present, because
    // html_finish_attribute_name inserts each new one or drops the index.
    for (uint32_t slot = hashAttributeName(name, length) & mask; t->attributeIndex[slot]; slot = (slot + 1) & mask) {
        uint32_t index = t->attributeIndex[slot] - 1;
        if (attributeNameEquals(static_cast<HtmlAttribute*>(attributes->data[index]), name, length))
            return static_cast<int>(index);
    }
    return -1;
}

void freeAttributes(HtmlParser* parser, HtmlVector* attributes) {
    for (uint32_t i = 0; i < attributes->length; ++i) {
        // Null slots are skipped; each non-null attribute is destroyed before the vector's own
        // storage is released.
        if (attributes->data[i])
            html_destroy_attribute(parser, static_cast<HtmlAttribute*>(attributes->data[i]));
    }
    html_vector_destroy(parser, attributes);
}

void dropAttributeIndex(HtmlParser* parser, HtmlTokenizerState* t) {
    // A null attributeIndex tells findAttribute and html_finish_attribute_name that no index
    // exists.
    html_parser_deallocate(parser, t->attributeIndex);
    t->attributeIndex = nullptr;
    t->attributeIndexCapacity = 0;
}

}  // namespace

// ---- Set-up -------------------------------------------------------------------------------

void html_tokenizer_state_init(HtmlParser* parser, const char* text, size_t length) {
    // The state is zeroed first, so every field not set below starts as null, zero or false.
    HtmlTokenizerState* t = static_cast<HtmlTokenizerState*>(html_parser_allocate(parser, sizeof(HtmlTokenizerState)));
    std::memset(t, 0, sizeof(HtmlTokenizerState));
    parser->tokenizerState = t;
    t->state = HtmlLexData;
    // -1 means no buffered character; html_lex only replays values of 0 and above.
    t->bufferedCharacter = -1;
    html_string_buffer_init(parser, &t->temporaryBuffer);
    html_string_buffer_init(parser, &t->scriptBuffer);
    html_string_buffer_init(parser, &t->tag.buffer);
    t->tag.tag = HtmlTagUnknown;
    t->tag.lastStartTag = HtmlTagNone;
    t->tag.returnState = HtmlLexData;
    html_input_init(parser, text, length, &t->input);
    // The first token starts at the beginning of the text and at the input's initial position.
    t->tokenStart = text;
    t->tokenStartPosition = t->input.position;
}

// Tolerates being called before init or twice, because it returns when no state is attached and
// clears the pointer when done.
void html_tokenizer_state_destroy(HtmlParser* parser) {
    HtmlTokenizerState* t = parser->tokenizerState;
    if (!t)
        return;
    html_string_buffer_destroy(parser, &t->temporaryBuffer);
    html_string_buffer_destroy(parser, &t->scriptBuffer);
    html_string_buffer_destroy(parser, &t->tag.buffer);
    // A tag still being built, or DOCTYPE fields not yet emitted, belong to the tokenizer and are
    // freed here.
    freeAttributes(parser, &t->tag.attributes);
    dropAttributeIndex(parser, t);
    html_parser_deallocate(parser, t->doctype.name);
    html_parser_deallocate(parser, t->doctype.publicIdentifier);
    html_parser_deallocate(parser, t->doctype.systemIdentifier);
    html_parser_deallocate(parser, t);
    parser->tokenizerState = nullptr;
}

void html_tokenizer_set_is_current_node_foreign(HtmlParser* parser, bool foreign) {
    parser->tokenizerState->isCurrentNodeForeign = foreign;
}

// Only DOCTYPE, start-tag and comment tokens own memory; every other type is left as it is.
// Pointers are nulled so a repeated destroy frees nothing twice.
void html_token_destroy(HtmlParser* parser, HtmlToken* token) {
    switch (token->type) {
    case HtmlTokenDoctype:
        html_parser_deallocate(parser, token->v.doctype.name);
        html_parser_deallocate(parser, token->v.doctype.publicIdentifier);
        html_parser_deallocate(parser, token->v.doctype.systemIdentifier);
        token->v.doctype.name = token->v.doctype.publicIdentifier = token->v.doctype.systemIdentifier = nullptr;
        break;
    case HtmlTokenStartTag:
        freeAttributes(parser, &token->v.startTag.attributes);
        break;
    case HtmlTokenComment:
        html_parser_deallocate(parser, token->v.text);
        token->v.text = nullptr;
        break;
    default:
        break;
    }
}

// ---- The loop -----------------------------------------------------------------------------

bool html_lex(HtmlParser* parser, HtmlToken* token) {
    // Pending output comes before new input, in this order: a buffered character, then the rest of
    // a temporary buffer being replayed, then the state machine.
    HtmlTokenizerState* t = parser->tokenizerState;
    if (t->bufferedCharacter >= 0) {
        int c = t->bufferedCharacter;
        t->bufferedCharacter = -1;
        html_emit_char_reconsume(t, c, token);
        return true;
    }
    // After html_emit_temporary_buffer, each call emits one more byte of the buffer until it is
    // used up, and only then does lexing continue.
    if (t->temporaryBufferEmit) {
        if (t->temporaryBufferEmit < t->temporaryBuffer.data + t->temporaryBuffer.length) {
            int c = static_cast<unsigned char>(*t->temporaryBufferEmit++);
            // The pending reconsume flag is saved and cleared around the emit, then restored, so
            // it survives the whole replay.
            bool reconsume = t->reconsume;
            t->reconsume = false;
            html_emit_char(t, c, token);
            t->reconsume = reconsume;
            return true;
        }
        t->temporaryBufferEmit = nullptr;
    }
    // Most tokens are plain characters of the data state: emit them without the state table.
    int c = t->input.currentCodePoint;
    // c > 0 excludes U+0000 and any negative value, and reconsume excludes a character that a
    // state has already handed back.
    if (t->state == HtmlLexData && c > 0 && c != '<' && c != '&' && !t->reconsume) {
        html_emit_char(t, c, token);
        return true;
    }
    for (;;) {
        // Each step function gets the current code point and returns Continue, Emit or another
        // outcome. Only Emit yields true; any other outcome that stops the loop yields false.
        HtmlStepOutcome outcome = kHtmlLexSteps[t->state](parser, t, t->input.currentCodePoint, token);
        bool reconsume = t->reconsume;
        t->reconsume = false;
        if (outcome != HtmlStepContinue)
            return outcome == HtmlStepEmit;
        // A step that sets reconsume keeps the same character for the next state instead of
        // advancing.
        if (!reconsume)
            html_input_next(&t->input);
    }
}

// ---- Emitting -----------------------------------------------------------------------------

HtmlStepOutcome html_emit_char_reconsume(HtmlTokenizerState* t, int c, HtmlToken* token) {
    // The flag is raised only for the duration of the emit and lowered again.
    t->reconsume = true;
    html_emit_char(t, c, token);
    t->reconsume = false;
    return HtmlStepEmit;
}

HtmlStepOutcome html_emit_temporary_buffer(HtmlTokenizerState* t, HtmlToken* token) {
    // The buffer's first byte goes out now and the rest on the following html_lex calls. Example:
    // "</x" emits "<" here, then "/" and "x" on the next two calls.
    assert(t->temporaryBuffer.length > 0);
    // html_input_reset runs before the emit, and the replay pointer starts at the second byte.
    html_input_reset(&t->input);
    t->temporaryBufferEmit = t->temporaryBuffer.data + 1;
    t->reconsume = false;
    return html_emit_char(t, static_cast<unsigned char>(t->temporaryBuffer.data[0]), token);
}

HtmlStepOutcome html_emit_comment(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token) {
    token->type = HtmlTokenComment;
    // The comment text is an owned copy, which html_token_destroy frees; both collection buffers
    // are cleared and the input is marked for the next token.
    token->v.text = html_string_buffer_to_string(parser, &t->temporaryBuffer);
    html_string_buffer_clear(&t->temporaryBuffer);
    html_string_buffer_clear(&t->scriptBuffer);
    html_finish_token(t, token);
    html_input_mark(&t->input);
    return HtmlStepEmit;
}

HtmlStepOutcome html_emit_doctype(HtmlTokenizerState* t, HtmlToken* token) {
    token->type = HtmlTokenDoctype;
    // The identifier strings move into the token; clearing the tokenizer's copy keeps
    // html_tokenizer_state_destroy from freeing them a second time.
    token->v.doctype = t->doctype;
    clearDoctype(&t->doctype);
    html_finish_token(t, token);
    return HtmlStepEmit;
}

HtmlStepOutcome html_emit_current_tag(HtmlParser* parser, HtmlTokenizerState* t, HtmlToken* token) {
    // Every emitted tag sends the tokenizer back to the data state.
    t->state = HtmlLexData;
    if (t->tag.isStartTag) {
        HtmlVector* attributes = &t->tag.attributes;
        for (uint32_t i = 0; i < attributes->length; ++i) {
            HtmlAttribute* attribute = static_cast<HtmlAttribute*>(attributes->data[i]);
            // An attribute with no value gets an owned empty string, so every attribute of a start
            // tag has a non-null value.
            if (!attribute->value)
                attribute->value = html_copy_bytes(parser, "", 0);
        }
        token->type = HtmlTokenStartTag;
        token->v.startTag.tag = t->tag.tag;
        // The attribute vector moves into the token, and html_token_destroy frees it from there.
        token->v.startTag.attributes = t->tag.attributes;
        token->v.startTag.isSelfClosing = t->tag.isSelfClosing;
        // This is the tag html_is_appropriate_end_tag compares against.
        t->tag.lastStartTag = t->tag.tag;
    } else {
        token->type = HtmlTokenEndTag;
        token->v.endTag = t->tag.tag;
        // An end tag's attributes are freed here, so an end-tag token carries only its tag number.
        freeAttributes(parser, &t->tag.attributes);
    }
    // The tokenizer's vector is zeroed in both branches, because its contents now belong to the
    // token or have been freed.
    t->tag.attributes = HtmlVector{};
    if (t->attributeIndex)
        dropAttributeIndex(parser, t);
    html_string_buffer_clear(&t->tag.buffer);
    html_finish_token(t, token);
    return HtmlStepEmit;
}

void html_tokenizer_error(HtmlParser* parser, HtmlTokenizerState* t, HtmlErrorType type, int c) {
    // html_add_error can return null, and then nothing is recorded for this error.
    HtmlParseError* error = html_add_error(parser);
    if (!error)
        return;
    error->type = type;
    // The error records the current input position and pointer, the offending code point, and the
    // state group from kErrorStateGroups.
    error->position = t->input.position;
    error->inputPointer = t->input.current;
    error->v.tokenizer.codePoint = c;
    error->v.tokenizer.state = kErrorStateGroups[t->state];
}

void html_begin_possible_tag(HtmlTokenizerState* t) {
    // Marking the input and seeding the temporary buffer with "<" lets a failed tag be replayed as
    // text by html_emit_temporary_buffer.
    html_input_mark(&t->input);
    html_string_buffer_clear(&t->scriptBuffer);
    t->temporaryBuffer.length = 0;
    // The buffer always has room for one byte (capacity 5 at least).
    t->temporaryBuffer.data[t->temporaryBuffer.length++] = '<';
}

// ---- The tag being built --------------------------------------------------------------------

void html_reset_tag_buffer(HtmlTokenizerState* t) {
    html_string_buffer_clear(&t->tag.buffer);
    // The next name or value starts at the current character, which sourceSinceBufferStart and the
    // attribute positions use.
    t->tag.bufferStart = t->input.current;
    t->tag.bufferStartPosition = t->input.position;
}

void html_start_new_tag(HtmlParser* parser, HtmlTokenizerState* t, int c, bool isStartTag) {
    // A tag may only begin once the previous one has been emitted or abandoned, so its attributes
    // are already gone.
    assert(t->tag.attributes.length == 0);
    html_string_buffer_clear(&t->tag.buffer);
    t->tag.bufferStart = t->input.current;
    t->tag.bufferStartPosition = t->input.position;
    // The buffer holds the lowercased name, starting with this first character; its source start
    // is the current character.
    html_string_buffer_append_codepoint(parser, html_ascii_lower(c), &t->tag.buffer);
    t->tag.tag = HtmlTagUnknown;
    t->tag.attributes = HtmlVector{};
    t->tag.dropNextValue = false;
    t->tag.isSelfClosing = false;
    t->tag.isStartTag = isStartTag;
}

void html_finish_tag_name(HtmlTokenizerState* t) {
    // The name is looked up once, when it ends; an unknown name gives HtmlTagUnknown. The buffer
    // is then reset to collect the first attribute.
    t->tag.tag = html_tagn_enum(t->tag.buffer.data, t->tag.buffer.length);
    html_reset_tag_buffer(t);
}

namespace {

// The source from the buffer's start to the current character, without a trailing CR.
HtmlStringPiece sourceSinceBufferStart(const HtmlTokenizerState* t) {
    size_t length = static_cast<size_t>(t->input.current - t->tag.bufferStart);
    // The source runs up to, but not including, the current character.
    if (length > 0 && t->tag.bufferStart[length - 1] == '\r')
        --length;
    return HtmlStringPiece{t->tag.bufferStart, length};
}

}  // namespace

bool html_finish_attribute_name(HtmlParser* parser, HtmlTokenizerState* t) {
    // The function returns true for a duplicate name: it records an error, adds nothing, and sets
    // dropNextValue so the value that follows is discarded. Example: in <a x=1 x=2> the second x
    // reports firstIndex 0 and newIndex 1, and x keeps the value "1".
    t->tag.dropNextValue = false;
    HtmlVector* attributes = &t->tag.attributes;
    int existing = findAttribute(parser, t, t->tag.buffer.data, t->tag.buffer.length);
    if (existing >= 0) {
        if (HtmlParseError* error = html_add_error(parser)) {
            error->type = HtmlErrorDuplicateAttr;
            error->position = t->tag.bufferStartPosition;
            error->inputPointer = t->tag.bufferStart;
            error->v.duplicateAttribute.name = html_string_buffer_to_string(parser, &t->tag.buffer);
            error->v.duplicateAttribute.firstIndex = static_cast<uint32_t>(existing);
            error->v.duplicateAttribute.newIndex = attributes->length;
        }
        t->tag.dropNextValue = true;
        html_reset_tag_buffer(t);
        return true;
    }
    HtmlAttribute* attribute = static_cast<HtmlAttribute*>(html_parser_allocate(parser, sizeof(HtmlAttribute)));
    attribute->attributeNamespace = HtmlAttributeNamespaceNone;
    attribute->name = html_string_buffer_to_string(parser, &t->tag.buffer);
    // valueSource starts as the name's source, so an attribute with no value still has a source
    // piece.
    attribute->nameSource = sourceSinceBufferStart(t);
    attribute->value = nullptr;  // set by its value, or to "" when the tag is emitted
    attribute->valueSource = attribute->nameSource;
    attribute->nameStart = t->tag.bufferStartPosition;
    attribute->nameEnd = t->input.position;
    attribute->valueStart = HtmlSourcePosition{};
    attribute->valueEnd = HtmlSourcePosition{};
    // The vector is zeroed after each tag, so storage is created only when a tag gets its first
    // attribute.
    if (attributes->capacity == 0)
        html_vector_init(parser, 1, attributes);
    html_vector_add(parser, attribute, attributes);
    // A live index must cover every attribute. It is dropped once more than half full, which keeps
    // probing short and always leaves an empty slot.
    if (t->attributeIndex) {
        if (attributes->length * 2 > t->attributeIndexCapacity)
            dropAttributeIndex(parser, t);  // rebuilt larger on the next lookup
        else
            insertIntoAttributeIndex(t, attributes->length - 1);
    }
    html_reset_tag_buffer(t);
    return false;
}

void html_finish_attribute_value(HtmlParser* parser, HtmlTokenizerState* t) {
    // This skips the value of a duplicate attribute, which was never added, and then re-arms for
    // the next value.
    if (t->tag.dropNextValue) {
        t->tag.dropNextValue = false;
    } else if (t->tag.attributes.length) {
        // The value belongs to the last attribute added, which is the one just named, because
        // duplicates are not added.
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(t->tag.attributes.data[t->tag.attributes.length - 1]);
        // Any earlier value is freed before replacement; a null value is ignored by the
        // deallocator.
        html_parser_deallocate(parser, attribute->value);
        attribute->value = html_string_buffer_to_string(parser, &t->tag.buffer);
        attribute->valueSource = sourceSinceBufferStart(t);
        attribute->valueStart = t->tag.bufferStartPosition;
        attribute->valueEnd = t->input.position;
    }
    html_reset_tag_buffer(t);
}

void html_abandon_current_tag(HtmlParser* parser, HtmlTokenizerState* t) {
    // Like emitting, this leaves no attributes and no index behind, so html_start_new_tag's
    // precondition holds for the next tag.
    freeAttributes(parser, &t->tag.attributes);
    t->tag.attributes = HtmlVector{};
    if (t->attributeIndex)
        dropAttributeIndex(parser, t);
    html_string_buffer_clear(&t->tag.buffer);
}

bool html_is_appropriate_end_tag(const HtmlTokenizerState* t) {
    // Before any start tag has been emitted no end tag is appropriate. Otherwise the buffered
    // name's tag number must equal the last start tag's number.
    return t->tag.lastStartTag != HtmlTagNone &&
           t->tag.lastStartTag == html_tagn_enum(t->tag.buffer.data, t->tag.buffer.length);
}

}  // namespace velmo
