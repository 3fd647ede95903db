/*
 * Shared helpers for the HTML parser tests. A counting allocator records live bytes, peak bytes,
 * allocations and frees, so tests can check memory growth and leaks. A serializer prints a parse
 * result in the html5lib tree format, and loaders read html5lib .dat files and an expected-failure
 * list. ParsedHtml runs html_parse once in its constructor and, when destroyed, checks that
 * freeing the output returned every counted byte. ManualParser sets up the output, the tokenizer
 * and optionally the tree-builder state so a test can drive the parser step by step; releaseOutput
 * tears the states down and hands the output back. Tree walks here use explicit stacks instead of
 * recursion, so very deep trees cannot exhaust the call stack.
 */
#include "HtmlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace velmo::test {

namespace {

// The header in front of every block records its size, so the deallocator can subtract the exact
// amount from liveBytes.
struct BlockHeader {
    size_t size;
    size_t padding;  // keeps the block 16-byte aligned
};

// Returns the address just past the header. peakBytes follows liveBytes upward only; for example,
// two live 100-byte blocks with one then freed leave liveBytes at 100 and peakBytes at 200.
void* countingAllocate(void* userData, size_t size) {
    auto* counter = static_cast<CountingAllocator*>(userData);
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    header->size = size;
    counter->liveBytes += size;
    counter->peakBytes = std::max(counter->peakBytes, counter->liveBytes);
    ++counter->allocations;
    return header + 1;
}

// A null block is ignored; otherwise the pointer steps back one header to reach the malloc'd
// address.
void countingDeallocate(void* userData, void* block) {
    if (!block)
        return;
    auto* counter = static_cast<CountingAllocator*>(userData);
    auto* header = static_cast<BlockHeader*>(block) - 1;
    counter->liveBytes -= header->size;
    ++counter->frees;
    std::free(header);
}

// Only A to Z are lowered, by setting bit 0x20; every other byte, UTF-8 included, is kept.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c | 0x20);
    }
    return out;
}

// Attribute namespace prefixes as the html5lib format prints them, trailing space included; other
// namespaces get none.
const char* attributePrefix(HtmlAttributeNamespace ns) {
    switch (ns) {
    case HtmlAttributeNamespaceXlink:
        return "xlink ";
    case HtmlAttributeNamespaceXml:
        return "xml ";
    case HtmlAttributeNamespaceXmlns:
        return "xmlns ";
    default:
        return "";
    }
}

// Each line is "| " followed by two spaces per level of depth.
void appendLine(std::string& out, size_t depth, std::string_view text) {
    out += "| ";
    out.append(depth * 2, ' ');
    out += text;
    out += '\n';
}

// Prints node and its subtree without recursion (trees may be tens of thousands deep).
void serializeSubtree(std::string& out, const HtmlNode* root, size_t rootDepth) {
    struct Frame {
        const HtmlNode* node;
        size_t depth;
    };
    // The stack starts with the root at the depth the caller gives.
    std::vector<Frame> stack{{root, rootDepth}};
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        const HtmlNode* node = frame.node;
        switch (node->type) {
        case HtmlNodeElement:
        case HtmlNodeTemplate: {
            const HtmlElement& element = node->v.element;
            std::string prefix = element.tagNamespace == HtmlNamespaceSvg      ? "svg "
                                 : element.tagNamespace == HtmlNamespaceMathml ? "math "
                                                                                : "";
            appendLine(out, frame.depth, "<" + prefix + elementName(node) + ">");
            std::vector<std::pair<std::string, std::string>> attributes;
            for (uint32_t i = 0; i < element.attributes.length; ++i) {
                auto* attribute = static_cast<const HtmlAttribute*>(element.attributes.data[i]);
                attributes.emplace_back(std::string(attributePrefix(attribute->attributeNamespace)) + attribute->name,
                                        attribute->value);
            }
            // Attributes are sorted by their prefixed name, so the output does not depend on their
            // order in the source.
            std::sort(attributes.begin(), attributes.end());
            for (const auto& [name, value] : attributes)
                appendLine(out, frame.depth + 1, name + "=\"" + value + "\"");
            size_t childDepth = frame.depth + 1;
            // A template's children are printed one level deeper, under a "content" line.
            if (node->type == HtmlNodeTemplate) {
                appendLine(out, frame.depth + 1, "content");
                ++childDepth;
            }
            // Children are pushed last to first, so the first child is popped first and the output
            // stays in document order.
            for (uint32_t i = element.children.length; i-- > 0;)
                stack.push_back({static_cast<const HtmlNode*>(element.children.data[i]), childDepth});
            break;
        }
        case HtmlNodeComment:
            appendLine(out, frame.depth, std::string("<!-- ") + node->v.text.text + " -->");
            break;
        // Every node type that is not an element, template or comment is printed as quoted text
        // from v.text.
        default:
            appendLine(out, frame.depth, std::string("\"") + node->v.text.text + "\"");
            break;
        }
    }
}

}  // namespace

// Starts from kHtmlDefaultOptions and routes all allocation through this counter. userData is
// this, so the counter must outlive every parse that uses these options.
HtmlParserOptions CountingAllocator::options(HtmlTag fragmentContext, HtmlNamespace fragmentNamespace) {
    HtmlParserOptions result = kHtmlDefaultOptions;
    result.allocator = countingAllocate;
    result.deallocator = countingDeallocate;
    result.userData = this;
    result.fragmentContext = fragmentContext;
    result.fragmentNamespace = fragmentNamespace;
    return result;
}

// Known tags print their normalized name. Unknown ones recover the name from the start tag's
// source text, lowered in ASCII, and a null text gives an empty name.
std::string elementName(const HtmlNode* node) {
    HtmlTag tag = node->v.element.tag;
    if (tag != HtmlTagUnknown)
        return html_normalized_tagname(tag);
    HtmlStringPiece text = node->v.element.startTagText;
    html_tag_from_original_text(&text);
    return lowerAscii(std::string_view(text.data ? text.data : "", text.length));
}

std::string serializeHtml5libTree(const HtmlParseOutput* output, bool fragment) {
    std::string out;
    // A fragment prints the root's children at depth 0 and has no doctype line.
    if (fragment) {
        const HtmlVector& children = output->root->v.element.children;
        for (uint32_t i = 0; i < children.length; ++i)
            serializeSubtree(out, static_cast<const HtmlNode*>(children.data[i]), 0);
        return out;
    }
    const HtmlDocument& document = output->document->v.document;
    if (document.hasDoctype) {
        std::string line = std::string("<!DOCTYPE ") + (document.name ? document.name : "");
        const char* publicId = document.publicIdentifier ? document.publicIdentifier : "";
        const char* systemId = document.systemIdentifier ? document.systemIdentifier : "";
        // The identifiers are printed only when at least one is non-empty, always as a quoted
        // pair, for example <!DOCTYPE html "p" "s">.
        if (*publicId || *systemId)
            line += std::string(" \"") + publicId + "\" \"" + systemId + "\"";
        appendLine(out, 0, line + ">");
    }
    for (uint32_t i = 0; i < document.children.length; ++i)
        serializeSubtree(out, static_cast<const HtmlNode*>(document.children.data[i]), 0);
    return out;
}

// Returns an empty string when VELMO_TEST_DATA is unset or empty, or when the directory is
// missing. The error_code overload keeps the filesystem check from throwing.
std::string html5libDirectory() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    if (!data || !*data)
        return "";
    std::string dir = std::string(data) + "/html5lib-tests";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : "";
}

std::string readFile(const std::string& path) {
    // Read in binary mode so every byte, CR included, reaches the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each line that is not blank or a comment gives the case id as its first field and the deviation
// as its second; a repeated id keeps the last line. Without VELMO_SOURCE_DIR the map is empty.
std::map<std::string, std::string> loadExpectedFailures() {
    std::map<std::string, std::string> expected;
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    if (!source)
        return expected;
    std::istringstream lines(readFile(std::string(source) + "/tests/runtime/html/html5lib-expected-failures.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string id, deviation;
        fields >> id >> deviation;
        if (!id.empty())
            expected[id] = deviation;
    }
    return expected;
}

std::string html5libCaseKey(std::string_view kind, std::string_view input, std::string_view start,
                            std::string_view expected) {
    // FNV-1a over length-prefixed fields: inputs may hold any byte, NUL included.
    uint64_t hash = 14695981039346656037ull;
    // Prefixing each field with its decimal length and a colon keeps ("ab","c") and ("a","bc")
    // from hashing alike.
    auto mix = [&](std::string_view bytes) {
        for (unsigned char c : std::to_string(bytes.size()) + ":")
            hash = (hash ^ c) * 1099511628211ull;
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211ull;
    };
    mix(input);
    mix(start);
    mix(expected);
    char hex[17];
    // The key is the kind, a colon and 16 lower-case hex digits.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(kind) + ":" + hex;
}

ParsedHtml::ParsedHtml(std::string_view text, HtmlTag fragmentContext, HtmlNamespace fragmentNamespace,
                       int32_t maxErrors)
    : source(text), options(counter.options(fragmentContext, fragmentNamespace)),
      fragment(fragmentContext != HtmlTagNone) {
    // maxErrors must be set before html_parse, since the limit applies while parsing.
    options.maxErrors = maxErrors;
    parsed = html_parse(&options, source.data(), source.size());
}

// Every ParsedHtml is also a leak check: after the output is freed, the counter must be back at
// zero.
ParsedHtml::~ParsedHtml() {
    html_destroy_output(&options, parsed);
    EXPECT_EQ(counter.liveBytes, 0u) << "parser memory left after destroying the output of: " << source;
}

std::string ParsedHtml::tree() const {
    return serializeHtml5libTree(parsed, fragment);
}

// Searches the whole tree depth-first in document order. nth counts only the matching elements,
// because the decrement is reached only once the tag matches; 0 returns the first match.
HtmlNode* ParsedHtml::find(HtmlTag tag, int nth) const {
    std::vector<HtmlNode*> stack{parsed->document};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (html_node_is_element(node) && node->v.element.tag == tag && nth-- == 0)
            return node;
        if (HtmlVector* children = html_node_children(node)) {
            for (uint32_t i = children->length; i-- > 0;)
                stack.push_back(static_cast<HtmlNode*>(children->data[i]));
        }
    }
    return nullptr;
}

// The pointers lead into the parse output and stay valid only while this ParsedHtml exists.
std::vector<const HtmlParseError*> ParsedHtml::errorsOfType(HtmlErrorType type) const {
    std::vector<const HtmlParseError*> found;
    for (uint32_t i = 0; i < parsed->errors.length; ++i) {
        auto* error = static_cast<const HtmlParseError*>(parsed->errors.data[i]);
        if (error->type == type)
            found.push_back(error);
    }
    return found;
}

// The output comes first, then the tokenizer state, then the tree-builder state when asked for.
ManualParser::ManualParser(std::string text, bool withTreeBuilder)
    : source(std::move(text)), parserOptions(counter.options()) {
    parser.options = &parserOptions;
    html_output_init(&parser);
    html_tokenizer_state_init(&parser, source.data(), source.size());
    if (withTreeBuilder)
        html_parser_state_init(&parser);
}

// When the output was released, the caller owns it and must destroy it before this check, or the
// leak check fails.
ManualParser::~ManualParser() {
    if (!released)
        html_destroy_output(&parserOptions, releaseOutput());
    EXPECT_EQ(counter.liveBytes, 0u) << "parser memory left for: " << source;
}

// Steps until the parser reports finished, then runs the finishing pass.
void ManualParser::parseToEnd() {
    HtmlToken token{};
    while (!html_parse_step(&parser, &token).finished) {
    }
    html_finish_parsing(&parser);
}

// Tears down the tree-builder state before the tokenizer state and marks the output as handed
// over.
HtmlParseOutput* ManualParser::releaseOutput() {
    html_parser_state_destroy(&parser);
    html_tokenizer_state_destroy(&parser);
    released = true;
    return parser.output;
}

// Returns copies of the error records rather than pointers into the output.
std::vector<HtmlParseError> ManualParser::errors() const {
    std::vector<HtmlParseError> copies;
    for (uint32_t i = 0; i < parser.output->errors.length; ++i)
        copies.push_back(*static_cast<const HtmlParseError*>(parser.output->errors.data[i]));
    return copies;
}

// Returns nullptr for a node without children or an index past the end, so loops can follow a
// chain of first children until it ends.
HtmlNode* childAt(const HtmlNode* node, uint32_t index) {
    HtmlVector* children = html_node_children(const_cast<HtmlNode*>(node));
    return children && index < children->length ? static_cast<HtmlNode*>(children->data[index]) : nullptr;
}

uint32_t childCount(const HtmlNode* node) {
    HtmlVector* children = html_node_children(const_cast<HtmlNode*>(node));
    return children ? children->length : 0;
}

// Splits the file into lines; each case starts at a "#data" line and gets an id of the file name
// plus its 1-based case number.
std::vector<TreeCase> readDatFile(const std::string& path, const std::string& fileName) {
    std::vector<TreeCase> cases;
    std::istringstream in(readFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i] != "#data") {
            ++i;
            continue;
        }
        TreeCase test;
        test.id = fileName + ":" + std::to_string(cases.size() + 1);
        std::string section = "#data";
        std::vector<std::string> data, document;
        for (++i; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // A "#data" line ends the case only after a blank line in the document section, so
            // "#data" appearing inside input text is kept.
            if (line == "#data" && section == "#document" && !document.empty() && document.back().empty())
                break;
            // Past the data section, only these exact header lines switch sections; other lines
            // starting with '#' are content.
            if (section != "#data" && !line.empty() && line[0] == '#' &&
                (line == "#errors" || line == "#new-errors" || line == "#document-fragment" || line == "#document" || line == "#script-on" ||
                 line == "#script-off")) {
                section = line;
                if (line == "#script-on")
                    test.scriptOn = true;
                continue;
            }
            // Inside the data section only "#errors" ends it, so any other '#' line there is part
            // of the input.
            if (section == "#data" && line == "#errors") {
                section = line;
                continue;
            }
            if (section == "#data")
                data.push_back(line);
            else if (section == "#errors")
                ++test.expectedErrors;
            else if (section == "#document-fragment")
                test.fragmentContext = line;
            else if (section == "#document")
                document.push_back(line);
        }
        // Trailing blank lines are separators between cases, not part of the expected tree.
        while (!document.empty() && document.back().empty())
            document.pop_back();
        // Data lines are joined with newlines and no trailing newline; expected lines each end
        // with one.
        for (size_t k = 0; k < data.size(); ++k)
            test.data += (k ? "\n" : "") + data[k];
        for (const std::string& line : document)
            test.expected += line + "\n";
        cases.push_back(std::move(test));
    }
    return cases;
}

}  // namespace velmo::test
