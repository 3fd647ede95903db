/*
 * Drives the application for tests. Finding walks the windows front-most first and each view tree
 * depth first. Acting lays the windows out, checks that a tap at the point would reach the view,
 * then sends a began and an ended touch through UIApplication and runs one step. Time moves the
 * stepped clock frame by frame, and each step runs the settle hook, the main queue, window layout,
 * animations and web pages, then logs newly shown toasts and alerts. Pictures compose the windows
 * over a white screen. The constructor and destructor reset the shared application and install or
 * remove the global clock.
 */
#include "ScreenDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIWebView.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace velmo::test {

using namespace platform;

namespace {

// One frame at 60 Hz, in seconds; advance turns it into llround(16666.67) = 16667 microseconds.
constexpr double kFrame = 1.0 / 60;

// Collects matches in pre-order: a view before its subviews, with children in subviews() order.
void collect(UIView& view, const std::function<bool(UIView&)>& test, std::vector<UIView*>& found) {
    if (test(view))
        found.push_back(&view);
    // A copy: a test may not change the tree, but the list must not move under us.
    std::vector<std::shared_ptr<UIView>> children = view.subviews();
    for (auto& child : children)
        collect(*child, test, found);
}

// Converts a point in the view's bounds to screen points: into the window's space first, then
// through the window's transform. A view in no window keeps its window-space point.
CGPoint toScreen(UIView& view, CGPoint local) {
    UIWindow* window = view.window();
    CGPoint inWindow = view.convertToWindow(local);
    return window ? CGPointApplyAffineTransform(inWindow, window->transformToSuperview()) : inWindow;
}

// Names a view in failure messages by the first non-empty of outlet name, accessibility
// identifier, layout class name and accessibility label, in quotes.
std::string describe(UIView& view) {
    std::string name = !view.outletName().empty() ? view.outletName()
                       : !view.accessibilityIdentifier().empty() ? view.accessibilityIdentifier()
                       : !view.layoutClassName().empty() ? view.layoutClassName()
                                                         : view.accessibilityLabel();
    return name.empty() ? "an unnamed view" : "\"" + name + "\"";
}

// A fresh application before the opener installs itself in it.
int64_t freshApplication(int64_t startMicros) {
    UIApplication::shared().reset();
    // Returns its argument unchanged, so the reset can run inside steppedClock's initialiser,
    // which is declared before opener and so runs before it.
    return startMicros;
}

}  // namespace

// The clock is built with 10'000'000 and startMicros holds the same number, so now() reads 0 at
// the start.
ScreenDriver::ScreenDriver(float width, float height, float scale, std::vector<std::string> installedSchemes)
    : steppedClock(freshApplication(10'000'000)), opener(std::move(installedSchemes)), startMicros(10'000'000) {
    Clock::setCurrent(&steppedClock);
    UIScreen::setMain(width, height, scale);
    // Drops blocks that earlier tests left queued, so they do not run in this driver's first step.
    MainQueue::discardAll();
}

ScreenDriver::~ScreenDriver() {
    UIView::tickAnimations();
    MainQueue::discardAll();
    UIApplication::shared().reset();
    // Clears the global clock, so nothing reads this driver's steppedClock once it is destroyed.
    Clock::setCurrent(nullptr);
}

// After advance(1.5) from the start, the clock reads 11,500,000 microseconds, so now() returns
// 1.5.
double ScreenDriver::now() const { return double(steppedClock.steadyNanos() / 1000 - startMicros) / 1e6; }

std::vector<UIView*> ScreenDriver::findAll(const std::function<bool(UIView&)>& test) const {
    std::vector<UIView*> found;
    std::vector<UIWindow*> windows = UIApplication::shared().windowsBackToFront();
    // Reverses the back-to-front list so the front-most window is searched first, and find()
    // returns the front-most match.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        collect(**it, test, found);
    return found;
}

UIView* ScreenDriver::find(const std::function<bool(UIView&)>& test) const {
    std::vector<UIView*> found = findAll(test);
    return found.empty() ? nullptr : found.front();
}

UIView* ScreenDriver::byOutlet(const std::string& outlet) const {
    return find([&](UIView& v) { return v.outletName() == outlet; });
}

UIView* ScreenDriver::byText(const std::string& text) const {
    return find([&](UIView& v) { return v.accessibilityLabel() == text; });
}

UIView* ScreenDriver::byClassName(const std::string& className) const {
    return find([&](UIView& v) { return v.layoutClassName() == className; });
}

UIView* ScreenDriver::byAccessibilityId(const std::string& identifier) const {
    return find([&](UIView& v) { return v.accessibilityIdentifier() == identifier; });
}

std::string ScreenDriver::textOf(const UIView& view) { return view.accessibilityLabel(); }

std::string ScreenDriver::tapObstacle(UIView& view, CGPoint point) const {
    UIWindow* window = view.window();
    if (!window)
        return describe(view) + " is in no window";
    // Walks from the view up through each ancestor. The view itself may take no touches, because
    // the hit test below passes such a tap on to what holds it, but no ancestor may refuse
    // touches.
    for (UIView* v = &view; v; v = v->superview()) {
        if (v->isHidden())
            return describe(view) + " is hidden";
        // Alpha below 0.01 counts as invisible.
        if (v->alpha() < 0.01f)
            return describe(view) + " is transparent";
        if (!v->isUserInteractionEnabled() && v != &view)
            return describe(view) + " is inside a view that takes no touches";
    }
    if (!view.isEnabledForInteraction())
        return describe(view) + " is disabled";
    // The view the application would give the touch to.
    UIView* hit = UIApplication::shared().viewAt(point);
    if (!hit)
        return describe(view) + " takes no touches there";
    // A view that takes no touches itself (a label in a cell) passes the tap to what holds it.
    if (hit == &view || hit->isDescendantOfView(&view) || view.isDescendantOfView(hit))
        return {};
    return describe(view) + " is covered by " + describe(*hit);
}

void ScreenDriver::touch(UITouchPhase phase, CGPoint point) {
    // Each touch carries the current nextTouch id and the time. A tap's began and ended share one
    // id because callers bump nextTouch only after both.
    UIApplication::shared().sendTouches(phase, {UITouch(nextTouch, point, now())});
}

bool ScreenDriver::tapAt(UIView& view, CGPoint local) {
    // The player taps what was drawn, and drawing lays the windows out first (a cell's content
    // takes its size there).
    for (UIWindow* window : UIApplication::shared().windowsBackToFront())
        window->layoutIfNeeded();
    CGPoint point = toScreen(view, local);
    failure = tapObstacle(view, point);
    if (!failure.empty())
        return false;
    touch(UITouchPhase::Began, point);
    touch(UITouchPhase::Ended, point);
    ++nextTouch;
    // Runs a single step without moving the clock, so blocks the tap queued run, but timed effects
    // wait for advance.
    runDue();
    return true;
}

bool ScreenDriver::tap(UIView& view) {
    CGRect b = view.bounds();
    return tapAt(view, CGPoint{b.midX(), b.midY()});
}

bool ScreenDriver::tapText(const std::string& text) {
    UIView* view = byText(text);
    if (!view) {
        failure = "nothing shows \"" + text + "\"";
        return false;
    }
    return tap(*view);
}

// Unlike tap, this checks only that the text is in sight and that something takes a touch at its
// centre, not that the found view receives it. A label's tap can therefore reach the button
// beneath it.
bool ScreenDriver::tapOn(const std::string& text, UIView* within) {
    for (UIWindow* window : UIApplication::shared().windowsBackToFront())
        window->layoutIfNeeded();
    UIView* shown = find([&](UIView& v) {
        // With `within` set, the first match in window order that lies inside it is taken.
        return v.accessibilityLabel() == text && (!within || v.isDescendantOfView(within));
    });
    if (!shown) {
        failure = "nothing shows \"" + text + "\"";
        return false;
    }
    for (UIView* v = shown; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01f) {
            failure = "\"" + text + "\" is not in sight";
            return false;
        }
    }
    CGRect b = shown->bounds();
    CGPoint point = toScreen(*shown, CGPoint{b.midX(), b.midY()});
    if (!UIApplication::shared().viewAt(point)) {
        failure = "nothing takes a touch on \"" + text + "\"";
        return false;
    }
    touch(UITouchPhase::Began, point);
    touch(UITouchPhase::Ended, point);
    ++nextTouch;
    runDue();
    // Cleared here because this path never runs tapObstacle, which is what empties failure on
    // tapAt's success.
    failure.clear();
    return true;
}

bool ScreenDriver::tapRow(UITableView& table, NSIndexPath path) {
    // Out-of-range sections or rows are refused before the table is asked for a rect.
    if (path.section < 0 || path.section >= table.numberOfSections() || path.row < 0 ||
        path.row >= table.numberOfRowsInSection(path.section)) {
        failure = "the table has no such row";
        return false;
    }
    // Scrolls without animation and runs one step before the row's rect is read, so the tap point
    // uses the scrolled bounds.
    table.scrollToRowAtIndexPath(path, false);
    runDue();
    CGRect row = table.rectForRowAtIndexPath(path);
    return tapAt(table, CGPoint{row.midX(), row.midY()});
}

bool ScreenDriver::tapAlertButton(const std::string& title) {
    const std::vector<UIAlertController*>& alerts = UIAlertController::presentedAlerts();
    // Searches the presented alerts from the end of the list backwards, and the first alert with a
    // matching button wins.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        if (!(*it)->view())
            continue;
        std::vector<UIView*> found;
        // Besides matching the title, a view must be enabled and keepsTapsFromRecognizers must
        // hold. A view with the same words that fails either test is passed over.
        collect(*(*it)->view(), [&](UIView& v) { return v.accessibilityLabel() == title && v.isEnabledForInteraction() &&
                                                        v.keepsTapsFromRecognizers(); },
                found);
        if (!found.empty())
            return tap(*found.front());
    }
    failure = "no alert shows a button \"" + title + "\"";
    return false;
}

bool ScreenDriver::type(UITextInputView& field, const std::string& text) {
    // A field already editing is not tapped again. Otherwise the tap must succeed and must make
    // the field first responder.
    if (!field.isFirstResponder() && !tap(field))
        return false;
    if (!field.isFirstResponder()) {
        failure = describe(field) + " did not start editing";
        return false;
    }
    // The text goes through the application to whatever is first responder, not straight into the
    // field.
    UIApplication::shared().insertText(text);
    runDue();
    return true;
}

void ScreenDriver::drag(CGPoint from, CGPoint to, int steps) {
    // Steps below 1 become 1. With steps 4 from x 0 to 100, the moves land at 25, 50, 75 and 100,
    // each one frame after the last.
    steps = std::max(1, steps);
    touch(UITouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
        advance(kFrame);
        float t = float(i) / float(steps);
        touch(UITouchPhase::Moved, CGPoint{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    // The lift happens at the last move's point, with no time passing before it.
    touch(UITouchPhase::Ended, to);
    ++nextTouch;
    runDue();
}

bool ScreenDriver::dragOn(const std::string& text, CGPoint move) {
    UIView* shown = byText(text);
    if (!shown) {
        failure = "nothing shows \"" + text + "\"";
        return false;
    }
    CGRect b = shown->bounds();
    CGPoint at = toScreen(*shown, CGPoint{b.midX(), b.midY()});
    // Thirty moves take half a second at 60 Hz; the extra second lets the content settle.
    drag(at, CGPoint{at.x + move.x, at.y + move.y}, 30);
    advance(1);
    return true;
}

bool ScreenDriver::pull(UIScrollView& view, float distance) {
    CGRect b = view.bounds();
    CGPoint middle = toScreen(view, CGPoint{b.midX(), b.midY()});
    failure = tapObstacle(view, middle);
    if (!failure.empty())
        return false;
    // Slowly, so that the content is not thrown on after the finger lifts.
    drag(CGPoint{middle.x, middle.y - distance / 2}, CGPoint{middle.x, middle.y + distance / 2}, 30);
    return true;
}

bool ScreenDriver::page(UIScrollView& view, int direction) {
    CGRect b = view.bounds();
    CGPoint middle = toScreen(view, CGPoint{b.midX(), b.midY()});
    failure = tapObstacle(view, middle);
    if (!failure.empty())
        return false;
    // Any positive direction counts as +1; zero or negative counts as -1. On a 375-point-wide
    // view, reach is 112.5, so the finger moves leftwards from middle + 112.5 to middle - 112.5 in
    // four frames.
    float reach = b.size.width * 0.3f * float(direction > 0 ? 1 : -1);
    drag(CGPoint{middle.x + reach, middle.y}, CGPoint{middle.x - reach, middle.y}, 4);
    advance(0.5);
    return true;
}

void ScreenDriver::step() {
    // The hook runs first, so handlers of settled replies can queue blocks that drain in this same
    // step. observe runs last, so it sees what the step showed.
    if (settleHook)
        settleHook();
    MainQueue::drain();
    // As the host's frame does: the windows' layout first, so taps meet views at their sizes.
    for (UIWindow* window : UIApplication::shared().windows())
        window->layoutIfNeeded();
    UIView::tickAnimations();
    UIWebView::tickPages();
    observe();
}

void ScreenDriver::runDue() { step(); }

void ScreenDriver::advance(double seconds) {
    // Negative seconds count as zero; end is in the clock's microseconds.
    int64_t end = steppedClock.steadyNanos() / 1000 + int64_t(std::llround(std::max(0.0, seconds) * 1e6));
    int64_t frame = int64_t(std::llround(kFrame * 1e6));
    // advance(0.05) from 10,000,000 ends at 10,050,000, stepping at 10,016,667 and 10,033,334,
    // then 10,050,000, the last step cut short to land on end.
    while (steppedClock.steadyNanos() / 1000 < end) {
        int64_t next = std::min(end, steppedClock.steadyNanos() / 1000 + frame);
        steppedClock.setMicros(next);
        step();
    }
    // This final step runs even for zero seconds, so advance(0) acts like runDue.
    step();
}

void ScreenDriver::observe() {
    // Toasts are matched by identity through weak pointers, so one toast shown over many steps is
    // logged once. Its entry is the first labelled view under it, depth first, or "" when there is
    // none.
    for (UIView* view : findAll([](UIView& v) { return v.accessibilityIdentifier() == "toast"; })) {
        bool seen = std::any_of(seenToasts.begin(), seenToasts.end(), [&](const auto& w) { return w.lock().get() == view; });
        if (seen)
            continue;
        seenToasts.push_back(view->weak_from_this());
        std::vector<UIView*> texts;
        collect(*view, [](UIView& v) { return !v.accessibilityLabel().empty(); }, texts);
        toastLog.push_back(texts.empty() ? std::string() : texts.front()->accessibilityLabel());
    }
    for (UIAlertController* alert : UIAlertController::presentedAlerts()) {
        bool seen = std::any_of(seenAlerts.begin(), seenAlerts.end(), [&](const auto& w) { return w.lock().get() == alert; });
        if (seen)
            continue;
        seenAlerts.push_back(alert->weak_from_this());
        // Each alert's title is logged once, when it is first seen presented.
        alertLog.push_back(alert->title());
    }
}

const std::vector<host::LayoutException>& ScreenDriver::layoutExceptions() {
    // The table is read once per process, on first use; a failed read aborts the whole run.
    static const std::vector<host::LayoutException> table = [] {
        std::vector<host::LayoutException> read;
        // It says why on standard error.
        if (!host::readLayoutExceptions(std::string(VELMO_SOURCE_ROOT) + "/tests/data/sdk/layout-exceptions.json", read))
            abort();
        return read;
    }();
    return table;
}

std::vector<std::string> ScreenDriver::checkLayout() {
    // The check looks at what a frame would show: laid out, animations at the clock's time.
    UIView::tickAnimations();
    return host::checkLayout(layoutExceptions());
}

namespace {
std::vector<uint8_t> composeScreen(int& width, int& height);
}

std::string ScreenDriver::layoutReport(const std::string& screen) {
    std::string report;
    for (const std::string& line : checkLayout())
        report += line + "\n";
    // Writes only when the variable is set and a screen name is given. A 667-point-high screen
    // named "login" writes "667 login.png".
    if (const char* folder = getenv("VELMO_LAYOUT_PICTURES"); folder && !screen.empty()) {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = composeScreen(width, height);
        std::string path = std::string(folder) + "/" + std::to_string(int(UIScreen::mainBounds().size.height)) + " " +
                           screen + ".png";
        if (width > 0)
            stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
    }
    return report;
}

// An empty pasteboard reads as "".
std::string ScreenDriver::pasteboard() const { return Pasteboard::general().string().value_or(""); }

std::vector<Value> ScreenDriver::journal() const { return journalSource ? journalSource() : std::vector<Value>(); }

namespace {

// The windows over a white screen, as the host composes them.
std::vector<uint8_t> composeScreen(int& width, int& height) {
    // Sizes in pixels: 375 x 667 points at scale 2 give 750 x 1334, and the buffer starts with
    // every byte 255, opaque white.
    CGRect screen = UIScreen::mainBounds();
    float scale = UIScreen::mainScale();
    width = int(std::lround(screen.size.width * scale));
    height = int(std::lround(screen.size.height * scale));
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 255);
    UIScreenPicture picture{rgba.data(), width, height};
    UIApplication::shared().composeWindows(picture);
    return rgba;
}

}  // namespace

bool ScreenDriver::writePicture(const std::string& path) const {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba = composeScreen(width, height);
    return width > 0 && stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

std::vector<uint8_t> ScreenDriver::pixelAt(CGPoint point) const {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba = composeScreen(width, height);
    float scale = UIScreen::mainScale();
    // The point converts to pixels by scale with truncation: (10.7, 3) at scale 2 reads pixel (21,
    // 6). A point off the screen returns an empty vector.
    int x = int(point.x * scale), y = int(point.y * scale);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace velmo::test
