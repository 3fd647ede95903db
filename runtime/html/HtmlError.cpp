/*
 * Creates parse-error records in the parser's output list, capped by the maxErrors option. It also
 * frees a record together with whatever its type-specific detail owns.
 */
#include "runtime/html/HtmlError.h"

#include "runtime/html/HtmlParser.h"

namespace velmo {

HtmlParseError* html_add_error(HtmlParser* parser) {
    HtmlVector* errors = &parser->output->errors;
    int32_t limit = parser->options->maxErrors;
    // A negative maxErrors means no cap. Zero means no error is ever recorded. The caller gets
    // null and skips filling a record.
    if (limit >= 0 && errors->length >= static_cast<uint32_t>(limit))
        return nullptr;
    HtmlParseError* error = static_cast<HtmlParseError*>(html_parser_allocate(parser, sizeof(HtmlParseError)));
    *error = HtmlParseError{};
    html_vector_add(parser, error, errors);
    return error;
}

void html_error_destroy(HtmlParser* parser, HtmlParseError* error) {
    // Only the tree-construction types keep an allocated tag stack, and only a duplicate attribute
    // keeps an allocated name. Every other detail is plain values or pointers into the input.
    switch (error->type) {
    case HtmlErrorParser:
    case HtmlErrorUnacknowledgedSelfClosingTag:
        html_vector_destroy(parser, &error->v.parser.tagStack);
        break;
    case HtmlErrorDuplicateAttr:
        html_parser_deallocate(parser, error->v.duplicateAttribute.name);
        break;
    default:
        break;
    }
    html_parser_deallocate(parser, error);
}

}  // namespace velmo
