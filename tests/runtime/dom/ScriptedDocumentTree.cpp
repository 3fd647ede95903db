// The tree dumps of ScriptedDocument.h, apart so that the fuzzer links without the HTML tests'
// support.

#include "ScriptedDocument.h"
#include "runtime/html/HtmlTestSupport.h"

namespace velmo::test {

std::string ScriptedDocument::tree() const {
    return treeOf(document->parser());
}

std::string treeOf(DocumentParser* parser) {
    return parser && parser->output() ? serializeHtml5libTree(parser->output(), false) : std::string();
}

}  // namespace velmo::test
