// Loading a page through the document parser (token by token, pausing for scripts) against
// html_parse of the same text, which the document's loop must stay close to (target: at most
// 1.2 times its time); and a page of 10,000 inline scripts, each writing a little markup. The
// script host reads the scripts as commands (tests/runtime/dom's ScriptedDocument), so the
// figures hold the parser's cost, not an engine's.

#include <benchmark/benchmark.h>

#include <string>

#include "runtime/dom/ScriptedDocument.h"
#include "runtime/html/HtmlParser.h"

namespace {

using namespace velmo;

// About 1 MB of ordinary markup without scripts: headings, paragraphs with inline formatting
// and references, lists, tables, forms and comments.
const std::string& page() {
    static const std::string text = [] {
        std::string out = "<!DOCTYPE html><html><head><meta charset=utf-8><title>Games</title>"
                          "<link rel=stylesheet href=/main.css></head><body>\n";
        for (int i = 0; out.size() < 1000000; ++i) {
            std::string n = std::to_string(i);
            out += "<section id=s" + n + " class=\"card wide\"><h2>Level " + n + "</h2>\n"
                   "<p>Collect <b>all</b> the <i>stars</i> &amp; gems before the timer ends &mdash; "
                   "<a href=\"/level/" + n + "\">play</a>.</p>\n<!-- level " + n + " -->\n"
                   "<ul><li>Score<li>Time<li>Lives</ul>\n<table><tr><td>" + n + "<td>42<td>ok</table>\n"
                   "<form><input name=q" + n + " value=\"\"><textarea>notes</textarea></form>\n"
                   "<div><span>\xe4\xb8\xad\xe6\x96\x87</span><img src=/i/" + n + ".png alt=\"\"></div></section>\n";
        }
        return out + "</body></html>\n";
    }();
    return text;
}

void BM_HtmlParse(benchmark::State& state) {
    const std::string& text = page();
    for (auto _ : state) {
        HtmlParseOutput* output = html_parse(&kHtmlDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        html_destroy_output(&kHtmlDefaultOptions, output);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HtmlParse)->Unit(benchmark::kMillisecond);

void BM_DocumentLoad(benchmark::State& state) {
    const std::string& text = page();
    for (auto _ : state) {
        test::ScriptedDocument d;
        d.load(text);
        benchmark::DoNotOptimize(d.document->parser()->output());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond);

void BM_TenThousandInlineScripts(benchmark::State& state) {
    std::string text = "<body>";
    for (int i = 0; i < 10000; ++i)
        text += "<script>write <b>" + std::to_string(i) + "</b></script>";
    for (auto _ : state) {
        test::ScriptedDocument d;
        d.host.quiet = true;
        d.load(text);
        benchmark::DoNotOptimize(d.host.evaluations);
    }
}
BENCHMARK(BM_TenThousandInlineScripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
