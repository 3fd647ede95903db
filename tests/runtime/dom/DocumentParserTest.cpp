// The document parser over a host that reads scripts as commands (ScriptedDocument.h): script
// order, written text, downloads, and the trees that come out, as html5lib's tests print them.

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScriptedDocument.h"
#include "runtime/html/HtmlTestSupport.h"

namespace velmo::test {
namespace {

using Log = std::vector<std::string>;

TEST(DocumentParserTest, WrittenMarkupIsFoundAtOnceAndPrecedesTheRestOfThePage) {
    ScriptedDocument d;
    d.load("<body><script>write <p id=a>new</p>\nfind a</script><div>later</div>");
    EXPECT_EQ(d.host.log, (Log{"eval 1: write <p id=a>new</p>", "find a: 25", "loaded"}));
    EXPECT_EQ(d.tree(), "| <html>\n|   <head>\n|   <body>\n|     <script>\n"
                        "|       \"write <p id=a>new</p>\nfind a\"\n"
                        "|     <p>\n|       id=\"a\"\n|       \"new\"\n|     <div>\n|       \"later\"\n");
}

TEST(DocumentParserTest, WritesBeforeTheNextStepParseAsOneText) {
    ScriptedDocument d;
    d.load("<body><script>write <b>\nwrite x</b></script>y");
    EXPECT_EQ(d.tree(), "| <html>\n|   <head>\n|   <body>\n|     <script>\n"
                        "|       \"write <b>\nwrite x</b>\"\n|     <b>\n|       \"x\"\n|     \"y\"\n");
}

TEST(DocumentParserTest, ScriptElementsRunInOrderWithTheirLines) {
    struct Case {
        const char* page;
        Log log;
    };
    const Case cases[] = {
        // src and text: only src; whitespace-only text evaluates nothing.
        {"<script src=a.js>find x</script><script> \n </script>", {"load a.js"}},
        // A script in svg runs when its end tag closes it.
        {"<svg><script>find q</script></svg>", {"eval 1: find q", "find q: none", "loaded"}},
        // A stray script end tag is an ordinary token.
        {"</script><p id=p>", {"loaded"}},
        // Lines count from 1 in the page and from 0 in written text.
        {"\n<script>write <script>find w<\\/script></script>",
         {"eval 2: write <script>find w<\\/script>", "eval 0: find w", "find w: none", "loaded"}},
    };
    for (const Case& c : cases) {
        ScriptedDocument d;
        d.load(c.page);
        EXPECT_EQ(d.host.log, c.log) << c.page;
    }
}

TEST(DocumentParserTest, DownloadsPauseParsingUntilTheyEnd) {
    const std::string page = "<script src=a.js></script><p id=after>";
    {  // Loaded: the script runs, then the page goes on.
        ScriptedDocument d;
        d.document->onScriptEngineReady();
        d.host.scripts["a.js"] = "find after";
        d.load(page);
        EXPECT_TRUE(d.document->parser()->isWaitingForScript());
        EXPECT_EQ(d.tree().find("<p>"), std::string::npos);
        d.host.downloads[0].second->onLoaded("a.js");
        EXPECT_EQ(d.host.log, (Log{"load a.js", "run a.js", "find after: none", "loaded"}));
    }
    for (int outcome = 0; outcome < 3; ++outcome) {  // error, time-out, abort: skipped
        ScriptedDocument d;
        d.document->onScriptEngineReady();
        d.load(page);
        ScriptLoadCallback& callback = *d.host.downloads[0].second;
        if (outcome == 0)
            callback.onError("{\"code\":404}");
        else if (outcome == 1)
            callback.onTimeout("{}");
        else
            callback.onAbort();
        EXPECT_EQ(d.host.log, (Log{"load a.js", "loaded"})) << outcome;
        EXPECT_NE(d.tree().find("id=\"after\""), std::string::npos);
        callback.onLoaded("a.js");  // a late second answer changes nothing
        EXPECT_EQ(d.host.log.size(), 2u);
    }
}

TEST(DocumentParserTest, AnEarlyDownloadWaitsForTheEngine) {
    ScriptedDocument d;
    d.load("<script src=a.js></script><p id=after>");
    d.host.downloads[0].second->onLoaded("a.js");
    EXPECT_EQ(d.host.log, (Log{"load a.js"}));
    d.document->onScriptEngineReady();
    EXPECT_EQ(d.host.log, (Log{"load a.js", "run a.js", "loaded"}));
}

TEST(DocumentParserTest, AWrittenScriptWithSrcPausesThenTheRestFollows) {
    ScriptedDocument d;
    d.document->onScriptEngineReady();
    d.load("<body><script>write <script src=b.js><\\/script><i>w</i></script><u>page</u>");
    EXPECT_EQ(d.tree().find("|     <i>"), std::string::npos);
    d.host.downloads.at(0).second->onLoaded("b.js");
    std::string tree = d.tree();
    size_t i = tree.find("|     <i>"), u = tree.find("|     <u>");
    ASSERT_NE(i, std::string::npos);
    ASSERT_NE(u, std::string::npos);
    EXPECT_LT(i, u);
    EXPECT_EQ(d.host.log.back(), "loaded");
}

TEST(DocumentParserTest, EmptyAndUnreadablePagesAreEmptyDocumentsThatLoad) {
    for (const char* page : {"", "\xff\xfe\x00"}) {
        ScriptedDocument d;
        d.load(std::string_view(page, page[0] ? 3 : 0));
        EXPECT_EQ(d.host.log, (Log{"loaded"}));
        EXPECT_NE(d.tree().find("<body>"), std::string::npos);
        const HtmlDocument& doc = d.document->parser()->output()->document->v.document;
        EXPECT_STREQ(doc.name, "");  // never null after the end
        EXPECT_STREQ(doc.publicIdentifier, "");
        EXPECT_STREQ(doc.systemIdentifier, "");
    }
    ScriptedDocument d;
    d.document->load("http://game.test/", "/nonexistent/index.html", "");
    EXPECT_EQ(d.host.log, (Log{"loaded"}));
}

// The end of a written text is no end of file: a meta written in the head leaves the head open.
TEST(DocumentParserTest, AMetaWrittenInTheHeadKeepsTheHeadOpen) {
    ScriptedDocument d;
    d.load("<head><script>write <meta name=a></script><title>t</title></head><body>x");
    EXPECT_EQ(d.tree(), "| <html>\n|   <head>\n|     <script>\n|       \"write <meta name=a>\"\n"
                        "|     <meta>\n|       name=\"a\"\n|     <title>\n|       \"t\"\n"
                        "|   <body>\n|     \"x\"\n");
}

TEST(DocumentParserTest, TextWrittenAfterTheEndIsDropped) {
    ScriptedDocument d;
    d.load("<p id=a>");
    std::string before = d.tree();
    LogCapture log;
    d.host.runCommands("write <p id=late>\nfind late");
    EXPECT_EQ(d.host.log, (Log{"loaded", "find late: none"}));
    EXPECT_EQ(d.tree(), before);
    EXPECT_TRUE(log.contains("WARNING")) << log.lines().size();
}

TEST(DocumentParserTest, WrittenTextPassesWholeAndWaitsForTheNextStep) {
    ScriptedDocument d;
    d.document->onScriptEngineReady();
    d.load("<body><script src=a.js></script>");
    // Written while a download is under way (from a timer, say): parsed when parsing resumes.
    d.document->write(std::string_view("<p id=n>a\0b</p>", 15));
    EXPECT_EQ(d.tree().find("<p>"), std::string::npos);
    d.host.downloads[0].second->onError("");
    // The NUL cut nothing (the body's rules drop the NUL itself).
    EXPECT_NE(d.tree().find("\"ab\""), std::string::npos) << d.tree();
}

void* parseManyScripts(void* argument) {
    auto* d = static_cast<ScriptedDocument*>(argument);
    std::string page = "<body>";
    for (int i = 0; i < 10000; ++i)
        page += "<script>write <b></b></script>";
    d->host.quiet = true;
    d->load(page);
    return nullptr;
}

// The resumption after each script is a loop, not a nested call.
TEST(DocumentParserTest, TenThousandInlineScriptsRunInConstantStack) {
    ScriptedDocument d;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &parseManyScripts, &d), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(d.host.evaluations, 10000u);
    EXPECT_EQ(d.host.log, (Log{"loaded"}));
    EXPECT_EQ(d.document->getElementsByTagName("b").size(), 10000u);
}

// A frameset drops the body: wrappers scripts hold stay valid, detached.
TEST(DocumentParserTest, ABodyHandedOutBeforeAFramesetStaysAValidDetachedNode) {
    ScriptedDocument d;
    d.document->onScriptEngineReady();
    d.load("<p id=q></p><script src=x.js></script><frameset></frameset>");
    ObjectRef<Node> body(d.document->getElementsByTagName("body").at(0));
    ObjectRef<Node> p(d.document->getElementById("q"));
    d.host.downloads[0].second->onError("");
    EXPECT_NE(d.tree().find("<frameset>"), std::string::npos);
    EXPECT_EQ(d.tree().find("<body>"), std::string::npos);
    ASSERT_TRUE(body->node);
    EXPECT_FALSE(body->isInDocument());
    EXPECT_EQ(p->parentNode(), body.get());
    EXPECT_EQ(body->childNodes().size(), 2u);  // p and the script
    d.document->reset();
    EXPECT_EQ(body->node, nullptr);  // the teardown ends the wrappers' nodes
    EXPECT_EQ(body->childNodes().size(), 0u);
}

TEST(DocumentParserTest, EditsThatWouldBreakTheTreeAreRefused) {
    ScriptedDocument d;
    d.load("<div id=a><span id=b>t</span></div>");
    Node* a = d.document->getElementById("a");
    Node* b = d.document->getElementById("b");
    Node* text = b->childNodes().at(0);
    std::string before = d.tree();
    text->appendChild(a);       // a text node has no children
    a->appendChild(a);          // itself
    b->appendChild(a);          // its ancestor
    b->insertBefore(a, text);
    EXPECT_EQ(d.tree(), before);
    a->appendChild(text);  // a legal move still works
    EXPECT_EQ(b->childNodes().size(), 0u);
    EXPECT_EQ(a->childNodes().size(), 2u);
}

TEST(DocumentParserTest, ScriptsEditTheTreeWhileItParses) {
    ScriptedDocument d;
    d.load("<body><div id=a></div><script>create canvas c\nappend a c\nremove a\nfind a</script><p>");
    EXPECT_EQ(d.host.log.back(), "loaded");
    EXPECT_EQ(d.host.log.at(1), "find a: none");
    EXPECT_EQ(d.tree().find("<div>"), std::string::npos);
    EXPECT_EQ(d.document->parser()->detached().size(), 1u);  // the div with the canvas
}

}  // namespace
}  // namespace velmo::test
