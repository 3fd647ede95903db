// Any byte sequence must parse without a crash, a leak or undefined behaviour: as a document, as
// a fragment in one of several contexts, and through the tokenizer alone from each text state.
// The first byte picks the way; the rest is the page.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "runtime/html/HtmlParser.h"

namespace {

using namespace velmo;

// The element and namespace that a fragment parse is given as its context.
struct FragmentContext {
    HtmlTag tag;
    HtmlNamespace ns;
};

// Fourteen contexts, picked by (selector / 3) % 14 when selector % 3 is 1. Selector 4 gives 4 / 3
// = 1, the table context; selector 43 gives 14 % 14 = 0, the body context.
constexpr FragmentContext kContexts[] = {
    {HtmlTagBody, HtmlNamespaceHtml},   {HtmlTagTable, HtmlNamespaceHtml}, {HtmlTagTr, HtmlNamespaceHtml},
    {HtmlTagTd, HtmlNamespaceHtml},     {HtmlTagSelect, HtmlNamespaceHtml}, {HtmlTagTemplate, HtmlNamespaceHtml},
    {HtmlTagTitle, HtmlNamespaceHtml},  {HtmlTagScript, HtmlNamespaceHtml}, {HtmlTagFrameset, HtmlNamespaceHtml},
    {HtmlTagHtml, HtmlNamespaceHtml},   {HtmlTagSvg, HtmlNamespaceSvg},     {HtmlTagUnknown, HtmlNamespaceSvg},
    {HtmlTagMi, HtmlNamespaceMathml},   {HtmlTagAnnotationXml, HtmlNamespaceMathml},
};

// Start states for the tokenizer-only path, picked by (selector / 3) % 5: selector 5 gives 5 / 3 =
// 1, RCDATA.
constexpr HtmlLexState kTextStates[] = {HtmlLexData, HtmlLexRcdata, HtmlLexRawtext, HtmlLexScriptData,
                                        HtmlLexPlaintext};

// Drives the lexer with no tree builder: only the output and the tokenizer state are set up, the
// start state is forced, and a last start tag is set so that end tags met in the text states have
// one to be compared with.
void tokenizeOnly(const char* text, size_t length, HtmlLexState state, bool foreign) {
    HtmlParser parser{};
    parser.options = &kHtmlDefaultOptions;
    html_output_init(&parser);
    html_tokenizer_state_init(&parser, text, length);
    parser.tokenizerState->state = state;
    parser.tokenizerState->tag.lastStartTag = HtmlTagTextarea;
    // Each token is destroyed before html_lex fills it again, and the loop stops once the EOF
    // token has come.
    for (HtmlToken token{};;) {
        html_tokenizer_set_is_current_node_foreign(&parser, foreign);
        html_lex(&parser, &token);
        html_token_destroy(&parser, &token);
        if (token.type == HtmlTokenEof)
            break;
    }
    html_tokenizer_state_destroy(&parser);
    html_destroy_output(&kHtmlDefaultOptions, parser.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    HtmlParserOptions options = kHtmlDefaultOptions;
    switch (selector % 3) {
    case 0:
        break;
    case 1: {
        const FragmentContext& context = kContexts[(selector / 3) % std::size(kContexts)];
        options.fragmentContext = context.tag;
        options.fragmentNamespace = context.ns;
        break;
    }
    default:
        tokenizeOnly(text, length, kTextStates[(selector / 3) % std::size(kTextStates)], (selector & 0x80) != 0);
        return 0;
    }
    // Bit 0x40 limits the parse to 3 errors, and otherwise -1 is passed. The same bit also feeds
    // selector / 3, so it changes the chosen context too.
    options.maxErrors = (selector & 0x40) ? 3 : -1;
    HtmlParseOutput* output = html_parse(&options, text, length);
    html_destroy_output(&options, output);
    return 0;
}
