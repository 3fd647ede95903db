// Parsing speed of the runtime's HTML5 parser against Debian's libgumbo on the same page in the
// same run, and the cost of 50,000 unclosed <div> elements. Prints MB/s per parser and, for the
// divs, time and peak parser memory; and stray end tags under 20,000 open elements (shapes 0:
// unknown names, 1: inside SVG, 2: foster-parented out of a table). BM_PageSideBySide parses the
// page in turn through the document's arena (as the runtime's document parser does), through
// malloc and through gumbo, and prints gumbo's median time over each of ours (above 1: faster).
//
// The page is generated here, deterministically: about 1 MB of the markup a game portal's pages
// carry (head with meta, link, style and script; navigation, article text with inline formatting
// and character references, tables, lists, forms, images, comments, inline scripts, an SVG icon
// and Chinese text).

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/html/HtmlArena.h"
#include "runtime/html/HtmlParser.h"

namespace {

class Random {
public:
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }
    template <size_t N>
    const char* pick(const char* const (&items)[N]) {
        return items[below(N)];
    }

private:
    uint32_t state = 20240601u;
};

constexpr const char* kWords[] = {"game", "player", "level", "score", "server", "reward", "event", "guild",
                                  "battle", "quest", "season", "ranking", "update", "account", "friends", "shop"};
constexpr const char* kChinese[] = {"游戏", "玩家", "等级", "积分", "服务器", "奖励", "活动", "公会", "排行榜", "更新"};
constexpr const char* kClasses[] = {"item", "card", "row", "col-6", "title", "desc", "btn btn-primary", "nav-link",
                                    "hidden-xs", "icon"};
constexpr const char* kInline[] = {"b", "i", "em", "strong", "span", "a", "code", "small"};
constexpr const char* kEntities[] = {"&amp;", "&lt;", "&gt;", "&nbsp;", "&copy;", "&#8212;", "&#x4E2D;", "&quot;"};

void sentence(std::string& out, Random& random) {
    int words = 6 + static_cast<int>(random.below(14));
    for (int i = 0; i < words; ++i) {
        uint32_t roll = random.below(20);
        if (roll == 0) {
            const char* tag = random.pick(kInline);
            out += std::string("<") + tag + (tag[0] == 'a' && tag[1] == 0 ? " href=\"/news?id=" : " class=\"");
            out += std::to_string(random.below(1000)) + "\">" + random.pick(kWords) + "</" + tag + "> ";
        } else if (roll == 1) {
            out += random.pick(kEntities);
            out += ' ';
        } else if (roll < 5) {
            out += random.pick(kChinese);
        } else {
            out += random.pick(kWords);
            out += ' ';
        }
    }
    out += ".\n";
}

void block(std::string& out, Random& random) {
    switch (random.below(8)) {
    case 0:
    case 1:
    case 2:
        out += "<div class=\"";
        out += random.pick(kClasses);
        out += "\" id=\"b" + std::to_string(random.below(100000)) + "\" data-index=" + std::to_string(random.below(99)) +
               ">\n  <h3>";
        out += random.pick(kWords);
        out += "</h3>\n  <p>";
        sentence(out, random);
        out += "  <p>";
        sentence(out, random);
        out += "</div>\n";
        break;
    case 3: {
        out += "<table class=\"ranking\">\n<thead><tr><th>#<th>Name<th>Score</thead>\n<tbody>\n";
        int rows = 3 + static_cast<int>(random.below(6));
        for (int r = 0; r < rows; ++r) {
            out += "<tr><td>" + std::to_string(r + 1) + "</td><td>" + random.pick(kChinese) + random.pick(kWords) +
                   "</td><td align=right>" + std::to_string(random.below(99999)) + "</td></tr>\n";
        }
        out += "</tbody></table>\n";
        break;
    }
    case 4: {
        out += "<ul class='list'>\n";
        int items = 2 + static_cast<int>(random.below(6));
        for (int i = 0; i < items; ++i) {
            out += "  <li><a href=\"/item/" + std::to_string(random.below(5000)) + "\" title='";
            out += random.pick(kWords);
            out += "'><img src=\"/img/i" + std::to_string(random.below(300)) + ".png\" alt=\"\" width=32 height=32>";
            out += random.pick(kWords);
            out += "</a>\n";
        }
        out += "</ul>\n";
        break;
    }
    case 5:
        out += "<!-- section " + std::to_string(random.below(1000)) + " -->\n<form action=\"/search\" method=post>"
               "<input type=text name=q placeholder=\"搜索\"><select name=s><option value=1>One<option value=2 "
               "selected>Two</select><button type=submit class=\"btn\">Go</button></form>\n";
        break;
    case 6:
        out += "<script>\n(function(){var list=[1,2,3];for(var i=0;i<list.length;i++){if(list[i]<2&&i>0)"
               "{console.log('a<b>'+i);}}window.cfg={\"id\":" +
               std::to_string(random.below(1000)) + ",\"name\":\"x\"};})();\n</script>\n";
        break;
    default:
        out += "<span class=\"icon\"><svg viewBox=\"0 0 24 24\" width=\"24\" height=\"24\"><path d=\"M12 2L2 7l10 "
               "5 10-5-10-5z\" fill=\"#333\"/><circle cx=\"12\" cy=\"12\" r=\"3\"/></svg></span>\n";
        break;
    }
}

const std::string& page() {
    static const std::string text = [] {
        Random random;
        std::string out =
            "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>游戏中心 &mdash; "
            "Game Center</title>\n<link rel=\"stylesheet\" href=\"/css/main.css?v=3\">\n<style>\nbody{margin:0;font:"
            "14px/1.5 sans-serif}.item>.title{color:#333}\n</style>\n<script src=\"/js/app.js\" defer></script>\n"
            "</head>\n<body class=\"home\">\n<nav><a href=\"/\">Home</a> | <a href=\"/news\">News</a> | "
            "<a href=\"/shop\">Shop</a></nav>\n<main>\n";
        while (out.size() < 1000000)
            block(out, random);
        out += "</main>\n<footer>&copy; 2024</footer>\n</body>\n</html>\n";
        return out;
    }();
    return text;
}

std::string unclosedDivs(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<div>";
    return out;
}

struct PeakCounter {
    size_t live = 0;
    size_t peak = 0;
};

void* countAllocate(void* userData, size_t size) {
    auto* counter = static_cast<PeakCounter*>(userData);
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    *block = size;
    counter->live += size;
    counter->peak = counter->live > counter->peak ? counter->live : counter->peak;
    return reinterpret_cast<char*>(block) + 16;
}

void countFree(void* userData, void* block) {
    if (!block)
        return;
    auto* header = reinterpret_cast<size_t*>(static_cast<char*>(block) - 16);
    static_cast<PeakCounter*>(userData)->live -= *header;
    std::free(header);
}

void setThroughput(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Both parsers run with their default allocators (malloc); only the parse is timed, freeing the
// tree is not.
void BM_VelmoParsePage(benchmark::State& state) {
    const std::string& text = page();
    for (auto _ : state) {
        velmo::HtmlParseOutput* output = velmo::html_parse(&velmo::kHtmlDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        state.PauseTiming();
        velmo::html_destroy_output(&velmo::kHtmlDefaultOptions, output);
        state.ResumeTiming();
    }
    setThroughput(state, text.size());
}
BENCHMARK(BM_VelmoParsePage)->Unit(benchmark::kMillisecond);

void BM_GumboParsePage(benchmark::State& state) {
    const std::string& text = page();
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        state.PauseTiming();
        gumbo_destroy_output(&kGumboDefaultOptions, output);
        state.ResumeTiming();
    }
    setThroughput(state, text.size());
}
BENCHMARK(BM_GumboParsePage)->Unit(benchmark::kMillisecond);

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One parse timed (ms); freeing the result is not.
template <typename Parse, typename Free>
double timedParse(Parse parse, Free release) {
    auto start = std::chrono::steady_clock::now();
    auto* output = parse();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(output);
    release(output);
    return ms;
}

void BM_PageSideBySide(benchmark::State& state) {
    const std::string& text = page();
    std::vector<double> arenaMs, mallocMs, gumboMs;
    for (auto _ : state) {
        {
            velmo::HtmlArena arena;
            velmo::HtmlParserOptions options = velmo::kHtmlDefaultOptions;
            options.allocator = &velmo::HtmlArena::allocateHook;
            options.deallocator = &velmo::HtmlArena::deallocateHook;
            options.userData = &arena;
            // The document goes with its arena: nothing is freed node by node.
            arenaMs.push_back(timedParse([&] { return velmo::html_parse(&options, text.data(), text.size()); },
                                         [](velmo::HtmlParseOutput*) {}));
        }
        mallocMs.push_back(
            timedParse([&] { return velmo::html_parse(&velmo::kHtmlDefaultOptions, text.data(), text.size()); },
                       [](velmo::HtmlParseOutput* output) {
                           velmo::html_destroy_output(&velmo::kHtmlDefaultOptions, output);
                       }));
        gumboMs.push_back(timedParse(
            [&] { return gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size()); },
            [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); }));
    }
    double arena = medianOf(arenaMs), malloced = medianOf(mallocMs), gumbo = medianOf(gumboMs);
    state.counters["arena_ms"] = arena;
    state.counters["malloc_ms"] = malloced;
    state.counters["gumbo_ms"] = gumbo;
    state.counters["gumbo/arena"] = arena > 0 ? gumbo / arena : 0;
    state.counters["gumbo/malloc"] = malloced > 0 ? gumbo / malloced : 0;
}
BENCHMARK(BM_PageSideBySide)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_VelmoUnclosedDivs(benchmark::State& state) {
    std::string text = unclosedDivs(static_cast<int>(state.range(0)));
    PeakCounter counter;
    velmo::HtmlParserOptions options = velmo::kHtmlDefaultOptions;
    options.allocator = countAllocate;
    options.deallocator = countFree;
    options.userData = &counter;
    for (auto _ : state) {
        velmo::HtmlParseOutput* output = velmo::html_parse(&options, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        velmo::html_destroy_output(&options, output);
    }
    state.counters["peak_MB"] = static_cast<double>(counter.peak) / 1e6;
}
BENCHMARK(BM_VelmoUnclosedDivs)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Gumbo's time grows with the square of the count; 50,000 takes minutes, so the figures stop at
// 10,000 to show the trend.
void BM_GumboUnclosedDivs(benchmark::State& state) {
    std::string text = unclosedDivs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
}
BENCHMARK(BM_GumboUnclosedDivs)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Stray end tags with names nothing open carries, under 20,000 open elements that are not
// special (about 140 KB): by unknown names, inside SVG, and foster-parented out of a table. Each
// end tag's search for its element must not walk the whole stack.
std::string strayEndTags(int shape) {
    constexpr int kCount = 20000;
    const char* prefix[] = {"", "<svg>", "<table>"};
    const char* open[] = {"<x>", "<g>", "<x>"};
    std::string text = prefix[shape];
    for (int i = 0; i < kCount; ++i)
        text += open[shape];
    for (int i = 0; i < kCount; ++i)
        text += "</y>";
    return text;
}

void BM_VelmoStrayEndTags(benchmark::State& state) {
    std::string text = strayEndTags(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        velmo::HtmlParseOutput* output = velmo::html_parse(&velmo::kHtmlDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(output);
        velmo::html_destroy_output(&velmo::kHtmlDefaultOptions, output);
    }
}
BENCHMARK(BM_VelmoStrayEndTags)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
