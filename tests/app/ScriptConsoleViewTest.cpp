// The shell's script console view: the lines it shows for the script console's records, the
// notifications it takes and drops, its bounds on lines, and how it looks.

#include <gtest/gtest.h>

#include "GoldenImage.h"
#include "LogCapture.h"
#include "TestTempDir.h"
#include "app/ScriptConsoleView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf8.h"

namespace velmo::test {
namespace {

using platform::CGRectMake;
using platform::UIColor;
using platform::Value;

// The three colours the cases expect: white for log, info and anything that is not a record,
// yellow for warn and red for error.
constexpr UIColor kWhite = UIColor::whiteColor();
constexpr UIColor kRed{1, 0.35f, 0.35f, 1};
constexpr UIColor kYellow{1, 0.8f, 0.2f, 1};

// Posts under the console's event name with the view, as a UIView pointer, as the sender; the test
// at the event test shows a view takes only events sent as itself, so a post without a sender or
// for another view leaves it untouched.
void post(const ScriptConsoleView& view, Value::Dictionary info) {
    platform::NotificationCenter::defaultCenter().post("VelmoJSConsoleEvent", std::move(info),
                                                       static_cast<const platform::UIView*>(&view));
}

// The well-formed event: op "addLog" with the record text as a string value.
void addLog(const ScriptConsoleView& view, const std::string& text) {
    post(view, {{"op", Value("addLog")}, {"value", Value(text)}});
}

TEST(ScriptConsoleViewTest, ShowsEachRecordAsItsArgumentsInTheColourOfItsType) {
    struct Case {
        const char* value;
        const char* text;
        UIColor color;
    };
    // Args come either as a plain JSON array or as an object whose "a" holds tagged values and
    // whose "o" holds objects. A {"t":6,"v":n} entry shows o[n], so v 0, 1 and 2 give "RangeError:
    // bad", "Array(3)" and {"x":1}, while v -1 and 9 fall outside the three entries and show
    // {...}. An error's non-empty stack follows on a new line, a record without args shows empty,
    // and text that is not a JSON object with "type" (plain words, an array, no type, cut-off
    // JSON) shows as it came.
    const Case cases[] = {
        {R"({"type":"log","args":{"a":["score",12,true,null,{"t":0},{"t":4,"v":"tick"}]}})",
         "score 12 true null undefined tick", kWhite},
        {R"({"type":"log","args":{"a":[{"t":6,"v":0},{"t":6,"v":1},{"t":6,"v":2},{"t":6,"v":-1},{"t":6,"v":9}],)"
         R"("o":[{"t":20,"n":"RangeError","m":"bad"},{"t":10,"l":3},{"p":{"x":1}}]}})",
         R"(RangeError: bad Array(3) {"x":1} {...} {...})", kWhite},
        {R"({"type":"log","args":["score",12,{"a":[1,true]},null]})", R"(score 12 {"a":[1,true]} null)", kWhite},
        {R"({"type":"warn","args":["slow"]})", "slow", kYellow},
        {R"({"type":"error","args":["TypeError: x"],"stack":"f@game.js:3"})", "TypeError: x\nf@game.js:3", kRed},
        {R"({"type":"error","args":["no stack"],"stack":""})", "no stack", kRed},
        {R"({"type":"info"})", "", kWhite},
        // Not a record: the text as it came.
        {"plain words", "plain words", kWhite},
        {R"([1,2])", "[1,2]", kWhite},
        {R"({"args":["no type"]})", R"({"args":["no type"]})", kWhite},
        {R"({"type":"log","args":[)", R"({"type":"log","args":[)", kWhite},
    };
    // The input is streamed into each failure so the failing case can be named.
    for (const Case& c : cases) {
        ScriptConsoleView::Line line = scriptConsoleLine(c.value);
        EXPECT_EQ(line.text, c.text) << c.value;
        EXPECT_EQ(line.color, c.color) << c.value;
    }
}

TEST(ScriptConsoleViewTest, ALongLineIsCutAtACharacterWithAnEllipsis) {
    std::string longText;
    longText += 'x';  // puts every two-byte letter across the byte limit
    for (int i = 0; i < 1500; ++i)
        longText += "\xC3\xA9";
    // One plain byte followed by 1500 two-byte sequences, 3001 bytes in all.
    ScriptConsoleView::Line line = scriptConsoleLine(longText);
    // The cut text plus the three-byte ellipsis must fit within the limit plus three.
    EXPECT_LE(line.text.size(), ScriptConsoleView::kMaxLineBytes + 3);
    // The cut must fall between characters, never inside a sequence.
    EXPECT_TRUE(platform::isValidUtf8(line.text));
    EXPECT_EQ(line.text.substr(line.text.size() - 3), "\xE2\x80\xA6");
    // A line of exactly the limit is kept whole, with no ellipsis.
    EXPECT_EQ(scriptConsoleLine(std::string(ScriptConsoleView::kMaxLineBytes, 'a')).text.size(),
              ScriptConsoleView::kMaxLineBytes);
}

TEST(ScriptConsoleViewTest, TakesItsOwnAddLogEventsInOrderAndDropsBadOnes) {
    LogCapture log;
    ScriptConsoleView view(CGRectMake(0, 0, 200, 100));
    ScriptConsoleView other(CGRectMake(0, 0, 200, 100));
    // The object form gives "one"; "two" is not JSON and shows as it came.
    addLog(view, R"({"type":"log","args":{"a":["one"]}})");
    addLog(view, "two");
    addLog(other, "for the other console");
    // No sender at all: neither view takes it.
    platform::NotificationCenter::defaultCenter().post("VelmoJSConsoleEvent",
                                                       {{"op", Value("addLog")}, {"value", Value("nobody's")}});
    // Each is dropped: empty, an unknown op, no value, a non-string value and a non-string op. The
    // log check below expects the same message once for every one of them.
    const Value::Dictionary bad[] = {
        {},
        {{"op", Value("clear")}, {"value", Value("x")}},
        {{"op", Value("addLog")}},
        {{"op", Value("addLog")}, {"value", Value(3)}},
        {{"op", Value(1)}, {"value", Value("x")}},
    };
    for (const Value::Dictionary& info : bad)
        post(view, info);
    addLog(view, "three");

    // Only the view's own three good events, in posting order, despite the posts between them.
    ASSERT_EQ(view.lines().size(), 3u);
    EXPECT_EQ(view.lines()[0].text, "one");
    EXPECT_EQ(view.lines()[1].text, "two");
    EXPECT_EQ(view.lines()[2].text, "three");
    EXPECT_EQ(other.lines().size(), 1u);
    EXPECT_EQ(log.count("script console: an event without the op"), std::size(bad));
    // The list's rows track the lines.
    EXPECT_EQ(view.list().numberOfRowsInSection(0), 3);
}

TEST(ScriptConsoleViewTest, KeepsTheNewestLinesAndFollowsTheEndUnlessScrolledBack) {
    ScriptConsoleView view(CGRectMake(0, 0, 200, 100));
    // Twenty more than the bound, so the oldest twenty go: the front is "20" and the back is
    // kMaxLines + 19.
    for (size_t i = 0; i < ScriptConsoleView::kMaxLines + 20; ++i)
        view.addLine(std::to_string(i));
    ASSERT_EQ(view.lines().size(), ScriptConsoleView::kMaxLines);
    EXPECT_EQ(view.lines().front().text, "20");
    EXPECT_EQ(view.lines().back().text, std::to_string(ScriptConsoleView::kMaxLines + 19));
    platform::UITableView& list = view.list();
    // While nobody has scrolled, each new line keeps the list at its end.
    EXPECT_FLOAT_EQ(list.contentOffset().y, list.maximumContentOffset().y);
    ASSERT_NE(list.cellForRowAtIndexPath({0, int(ScriptConsoleView::kMaxLines) - 1}), nullptr);

    // Scrolled back to the top, a new line must not pull the list to the end.
    list.setContentOffset(platform::CGPoint{0, 0});
    view.addLine("while reading the top");
    EXPECT_FLOAT_EQ(list.contentOffset().y, 0);
}

// The player's root view gives the console its size only when it shows the button, after the
// first lines may have come.
TEST(ScriptConsoleViewTest, LinesThatCameBeforeItsSizeShowFromTheTop) {
    // No frame yet, as when the root view has not given one.
    ScriptConsoleView view;
    view.addLine("early");
    view.addLine("early too");
    view.setFrame(CGRectMake(0, 0, 200, 100));
    view.layoutIfNeeded();
    platform::UITableView& list = view.list();
    // The two lines are shorter than the 100-point height, so the list stays at the top.
    EXPECT_FLOAT_EQ(list.contentOffset().y, 0);
    EXPECT_LT(list.contentSize().height, 100);
    EXPECT_NE(list.cellForRowAtIndexPath({0, 0}), nullptr);
}

TEST(ScriptConsoleViewTest, AWrappedLineTakesTheRowsItNeeds) {
    // A narrow width of 120 so the long line must wrap.
    ScriptConsoleView view(CGRectMake(0, 0, 120, 100));
    view.addLine("short");
    view.addLine("a much longer line of console text that cannot fit in one row of this narrow list");
    platform::UITableView& list = view.list();
    float one = list.rectForRowAtIndexPath({0, 0}).size.height;
    float wrapped = list.rectForRowAtIndexPath({0, 1}).size.height;
    EXPECT_GT(one, 0);
    EXPECT_GE(wrapped, 2 * one - 8);  // less the padding counted once per row
}

// The console with a few lines over a picture's clear background, as the player shows it.
TEST(ScriptConsoleViewTest, DrawsItsLines) {
    ScriptConsoleView view(CGRectMake(0, 0, 200, 90));
    addLog(view, R"({"type":"log","args":{"a":["game started",1]}})");
    addLog(view, R"({"type":"warn","args":{"a":["texture is large"]}})");
    addLog(view, R"({"type":"error","args":["TypeError: a is undefined"],"stack":"update@main.js:12"})");
    view.layoutIfNeeded();
    TempDir dir;
    std::string path = dir.path() + "/console.png";
    // Renders at scale 1 into a temporary PNG, then loads it back for the golden comparison.
    ASSERT_TRUE(platform::writeViewPNG(view, path, 1));
    Picture picture;
    ASSERT_TRUE(loadPNG(path, picture));
    // Text edges may fall differently with another pango or freetype.
    EXPECT_TRUE(matchesGolden(picture, "script_console.png", 2, 0.01));
}

}  // namespace
}  // namespace velmo::test
