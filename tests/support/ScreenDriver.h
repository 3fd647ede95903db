#pragma once
// Drives screens as a player would, headless: finds views by outlet name, text, class or
// accessibility identifier; taps through UIApplication's touches at a view's centre (a hidden,
// disabled or covered view is not tapped, and the reason is kept); types by tapping a field and
// then sending the text, so the delegates run in their order; drags, pulls and pages scroll
// views (a tap on a view that takes no touches, such as a label, reaches what holds it); and advances the stepped clock in 1/60 s steps, draining the main queue and the
// animations at each, with the test's loopback replies settled first. It keeps logs of what the
// screens showed or handed on: toasts (views whose accessibility identifier is "toast"), alerts,
// opened URLs, the pasteboard, and the blocks a test records; the server's journal comes from a
// source the test gives. Main thread only; one driver at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/LayoutCheck.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/RecordingURLOpener.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

namespace velmo::test {

class ScreenDriver {
public:
    // A screen of that size in points and scale, a stepped clock, a fresh application with a
    // recording URL opener (the given schemes installed).
    explicit ScreenDriver(float width = 375, float height = 667, float scale = 2,
                          std::vector<std::string> installedSchemes = {"http", "https"});
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    platform::SteppedClock& clock() { return steppedClock; }
    // Seconds since the driver started.
    double now() const;

    // ---- Finding: every window, front-most first, each tree depth first; null when none.
    platform::UIView* byOutlet(const std::string& outlet) const;
    // A label's text, a button's current title, a field's or text view's text (or placeholder).
    platform::UIView* byText(const std::string& text) const;
    platform::UIView* byClassName(const std::string& className) const;
    platform::UIView* byAccessibilityId(const std::string& identifier) const;
    platform::UIView* find(const std::function<bool(platform::UIView&)>& test) const;
    std::vector<platform::UIView*> findAll(const std::function<bool(platform::UIView&)>& test) const;
    // The text a view shows, as byText reads it.
    static std::string textOf(const platform::UIView& view);

    // ---- Acting. Each returns false, with the reason in lastFailure(), when it could not act.
    bool tap(platform::UIView& view);
    bool tapText(const std::string& text);
    // A finger on the words: a tap at the centre of the view showing `text` (the front-most, or
    // the first inside `within`), which goes to whatever takes touches there (the row's button
    // under a label). False when the text is not in sight or nothing takes the touch.
    bool tapOn(const std::string& text, platform::UIView* within = nullptr);
    // A table's row: scrolled into sight first, then tapped at its centre.
    bool tapRow(platform::UITableView& table, platform::NSIndexPath path);
    // The button of that title on the front-most alert showing one.
    bool tapAlertButton(const std::string& title);
    // Taps the field, then types the text ("\n" is the return key).
    bool type(platform::UITextInputView& field, const std::string& text);
    // A finger from one point of the screen to another in `steps` moves, 1/60 s apart.
    void drag(platform::CGPoint from, platform::CGPoint to, int steps = 10);
    // A finger put down on the words (the front-most view showing them) and moved slowly by
    // `move` points, then a second for the content to settle. False when nothing shows them.
    bool dragOn(const std::string& text, platform::CGPoint move);
    // Pulls the scroll view's content down (a refresh) or up by `distance` points, from its middle.
    bool pull(platform::UIScrollView& view, float distance);
    // Flicks a paging scroll view one page on (+1) or back (-1), horizontally.
    bool page(platform::UIScrollView& view, int direction);
    const std::string& lastFailure() const { return failure; }

    // ---- Time: the clock moves in 1/60 s steps; at each, the settle hook, the main queue and
    // the animations.
    void advance(double seconds);
    // Runs what is due now without moving the clock.
    void runDue();
    // Called before each step: a test with loopback requests in flight waits for their replies.
    void setSettle(std::function<void()> settle) { settleHook = std::move(settle); }

    // ---- The screens' layout check (app/host/LayoutCheck.h) over what the windows show now,
    // less the exceptions of its one table (tests/data/sdk/layout-exceptions.json): a line per
    // fault, none when every view lies inside what holds it, every control and row a tap at its
    // centre reaches, and every label shows whole lines.
    static std::vector<std::string> checkLayout();
    static const std::vector<host::LayoutException>& layoutExceptions();
    // The faults one to a line, "" when there are none. With VELMO_LAYOUT_PICTURES set to a
    // folder, the screen's picture is written there too as "<height> <screen>.png", for a person
    // to look at.
    static std::string layoutReport(const std::string& screen);

    // ---- Logs.
    const std::vector<std::string>& toasts() const { return toastLog; }
    const std::vector<std::string>& alerts() const { return alertLog; }
    const std::vector<std::string>& openedURLs() const { return opener.opened(); }
    platform::RecordingURLOpener& urlOpener() { return opener; }
    std::string pasteboard() const;
    std::vector<std::string>& blocks() { return blockLog; }
    void setJournal(std::function<std::vector<platform::Value>()> source) { journalSource = std::move(source); }
    std::vector<platform::Value> journal() const;
    // The windows composed as the host shows them, written as a PNG; false when not written.
    bool writePicture(const std::string& path) const;
    // The composed screen's pixel (RGBA) at a point.
    std::vector<uint8_t> pixelAt(platform::CGPoint point) const;

private:
    // Why a tap on the view at `point` (screen points) would not reach it; empty when it would.
    std::string tapObstacle(platform::UIView& view, platform::CGPoint point) const;
    void touch(platform::UITouchPhase phase, platform::CGPoint point);
    // A tap at a point of the view's bounds, unless something keeps it from the view.
    bool tapAt(platform::UIView& view, platform::CGPoint local);
    void step();
    void observe();

    mutable platform::SteppedClock steppedClock;
    platform::RecordingURLOpener opener;
    std::function<void()> settleHook;
    std::function<std::vector<platform::Value>()> journalSource;
    std::vector<std::string> toastLog;
    std::vector<std::weak_ptr<platform::UIView>> seenToasts;
    std::vector<std::string> alertLog;
    std::vector<std::weak_ptr<platform::UIViewController>> seenAlerts;
    std::vector<std::string> blockLog;
    std::string failure;
    int64_t startMicros;
    uint64_t nextTouch = 1;
};

}  // namespace velmo::test
