#include "app/host/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::host {

using namespace platform;

namespace {

// Rounding of the views' float geometry, not a fault.
constexpr float kSlack = 0.5f;
// The share of a line at its top and at its foot that holds no glyph.
constexpr float kLineRoom = 0.1f;
// A view over this share of a container's visible area stands over it as a whole, on purpose.
constexpr float kOverlaid = 0.9f;

bool holds(CGRect outer, CGRect inner) {
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string number(float value) {
    char text[32];
    // + 0: no "-0".
    snprintf(text, sizeof text, "%g", std::round(value * 10) / 10 + 0.0f);
    return text;
}

std::string rect(CGRect r) {
    return "(" + number(r.origin.x) + ", " + number(r.origin.y) + ", " + number(r.size.width) + ", " +
           number(r.size.height) + ")";
}

std::string point(CGPoint p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }

// What a view is called in a path: its outlet, identifier or layout class, else the text it
// shows (cut short), else nothing.
std::string nameOf(const UIView& view) {
    if (!view.outletName().empty())
        return view.outletName();
    if (!view.accessibilityIdentifier().empty())
        return view.accessibilityIdentifier();
    if (!view.layoutClassName().empty())
        return view.layoutClassName();
    std::string text = view.accessibilityLabel();
    if (text.empty())
        return {};
    // At most twelve characters, never cutting one.
    size_t end = 0;
    for (int count = 0; end < text.size() && count < 12; ++count) {
        ++end;
        while (end < text.size() && (uint8_t(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return "\"" + text.substr(0, end) + (end < text.size() ? "…" : "") + "\"";
}

std::string pathOf(const UIView& view) {
    std::vector<std::string> names;
    for (const UIView* v = &view; v; v = v->superview()) {
        std::string name = nameOf(*v);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : " > ") + *it;
    return path.empty() ? "an unnamed view" : path;
}

bool hasTapRecognizer(const UIView& view) {
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(),
                       [](const auto& r) { return r->isEnabled(); });
}

// A view in a scroll view that passes its touches to it: a row of a table, a page of a pager, a
// refresh control. A tap on it must reach it (the scroll view tells taps from drags).
bool passesToScrollView(UIView& view) {
    return view.passesTouchesUp() && view.superview() && view.superview()->asScrollView();
}

// A view that takes taps of its own: a control, or one with a tap recogniser.
bool isControl(const UIView& view) { return view.keepsTapsFromRecognizers() || hasTapRecognizer(view); }

// What a tap at the view's centre should reach.
bool isTapTarget(UIView& view) {
    return isControl(view) || passesToScrollView(view);
}

// Whether every part of `box` that lies outside `around` lies inside `cover`.
bool outsideOnlyUnder(CGRect box, CGRect around, CGRect cover) {
    if (cover.isEmpty())
        return false;
    std::vector<CGRect> parts;
    if (box.minY() < around.minY() - kSlack)
        parts.push_back(CGRectMake(box.minX(), box.minY(), box.size.width, around.minY() - box.minY()));
    if (box.maxY() > around.maxY() + kSlack)
        parts.push_back(CGRectMake(box.minX(), around.maxY(), box.size.width, box.maxY() - around.maxY()));
    float top = std::max(box.minY(), around.minY()), bottom = std::min(box.maxY(), around.maxY());
    if (box.minX() < around.minX() - kSlack && bottom > top)
        parts.push_back(CGRectMake(box.minX(), top, around.minX() - box.minX(), bottom - top));
    if (box.maxX() > around.maxX() + kSlack && bottom > top)
        parts.push_back(CGRectMake(around.maxX(), top, box.maxX() - around.maxX(), bottom - top));
    return !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](CGRect part) { return holds(cover, part); });
}

class Checker {
public:
    explicit Checker(const std::vector<LayoutException>& exceptions) : exceptions(exceptions) {}

    void checkWindow(UIWindow& window) {
        if (window.isHidden() || window.alpha() < 0.01f)
            return;
        CGRect screen = UIScreen::mainBounds();
        CGRect onScreen = CGRectApplyAffineTransform(window.bounds(), window.transformToSuperview());
        if (!holds(screen, onScreen))
            report("outside", window, "the window " + rect(onScreen) + " leaves the screen " + rect(screen));
        // The keyboard in the window's points.
        keyboard = keyboardFrameOnScreen();
        if (!keyboard.isEmpty())
            keyboard = CGRectApplyAffineTransform(keyboard, CGAffineTransformInvert(window.transformToSuperview()));
        visit(window, window, window.bounds());
    }

    std::vector<std::string> lines;

private:
    // `clip`: the part of the window the view's clipping ancestors leave, in window points.
    void visit(UIView& view, UIWindow& window, CGRect clip) {
        if (view.isHidden() || view.alpha() < 0.01f)
            return;
        CGRect box = view.convertRectToWindow(view.bounds());
        CGRect seen = CGRectIntersection(box, clip);
        bool looked = !seen.isEmpty() && !view.bounds().isEmpty();
        if (looked && &view != &window) {
            bool target = isTapTarget(view) && interactiveChain(view);
            if (view.drawsSomething() || target)
                checkInside(view, box);
            if (const UILabel* label = view.asLabel())
                checkText(view, *label);
            if (target)
                checkTap(view, window, seen);
        } else if (&view != &window && !view.bounds().isEmpty() && isControl(view) && interactiveChain(view)) {
            checkClippedAway(view, box);
        }
        if (view.clipsToBounds())
            clip = CGRectIntersection(clip, box);
        std::vector<std::shared_ptr<UIView>> children = view.subviews();
        for (auto& child : children)
            visit(*child, window, clip);
    }

    // Whether every view from the window down lets touches through to it.
    static bool interactiveChain(UIView& view) {
        for (UIView* v = &view; v; v = v->superview())
            if (!v->isUserInteractionEnabled())
                return false;
        return true;
    }

    // The view within each ancestor up to the first that clips (which cuts it on purpose), and
    // within what a scroll view that clips it scrolls to.
    void checkInside(UIView& view, CGRect box) {
        UIView* up = view.superview();
        for (; up && !up->clipsToBounds(); up = up->superview()) {
            CGRect around = up->convertRectToWindow(up->bounds());
            if (!holds(around, box)) {
                // What reaches past its holder only where the keyboard lies, as the white strip
                // under a comment bar does down to the screen's foot, cannot be seen there.
                if (outsideOnlyUnder(box, around, keyboard))
                    return;
                if (carried(view, up))
                    return;
                std::string what = up->superview() ? "its superview " + pathOf(*up) : "its window";
                report("outside", view, rect(box) + " leaves " + what + " " + rect(around));
                return;
            }
        }
        if (UIScrollView* scroller = up ? up->asScrollView() : nullptr)
            checkReach(view, *scroller, box);
    }

    // A control no part of which is seen: a scroll view (a pager) that clips it away while it lies
    // past all the scroll view reaches can never bring it into sight, as a bar left under a
    // pager's foot. One merely scrolled out of sight, or cut by another clipping view, is fine.
    void checkClippedAway(UIView& view, CGRect box) {
        UIView* up = view.superview();
        while (up && !up->clipsToBounds())
            up = up->superview();
        if (UIScrollView* scroller = up ? up->asScrollView() : nullptr)
            checkReach(view, *scroller, box);
    }

    void checkReach(UIView& view, UIScrollView& scroller, CGRect box) {
        UIEdgeInsets inset = scroller.contentInset();
        CGSize size = scroller.bounds().size;
        CGSize content = scroller.contentSize();
        CGRect reach = CGRectMake(-inset.left, -inset.top,
                                  std::max(content.width + inset.left + inset.right, size.width),
                                  std::max(content.height + inset.top + inset.bottom, size.height));
        CGRect inContent = scroller.convertRectFromWindow(box);
        if (!holds(reach, inContent) && !carried(view, &scroller))
            report("outside", view, rect(inContent) + " lies past what " + pathOf(scroller) + " scrolls to " + rect(reach));
    }

    // One line for a view that leaves `up`, not one more for each view it carries along: true
    // when a view between was reported; else the view is noted as reported.
    bool carried(UIView& view, UIView* up) {
        for (UIView* v = view.superview(); v && v != up; v = v->superview())
            if (std::find(outside.begin(), outside.end(), v) != outside.end())
                return true;
        outside.push_back(&view);
        return false;
    }

    // Shorter than a line of its text, or ending through a line of the lines it has (a label
    // cut at a whole line, as a folded text is, shows whole lines).
    void checkText(UIView& view, const UILabel& label) {
        float line = label.lineHeight();
        float height = view.bounds().size.height;
        if (line <= 0)
            return;
        if (height + kSlack < line) {
            report("clipped", view,
                   number(height) + " pt high, a line of its text " + number(line) + " (font " +
                       number(label.font().pointSize) + ")");
            return;
        }
        // A line's top and foot are room above and below its glyphs: an edge there cuts nothing.
        float needed = label.sizeThatFits(CGSize{view.bounds().size.width, 0}).height;
        float cut = std::fmod(height, line);
        if (height + kSlack < needed && cut > kLineRoom * line && line - cut > kLineRoom * line)
            report("clipped", view,
                   number(height) + " pt high, through line " + std::to_string(int(height / line) + 1) + " of its " +
                       number(needed) + " (lines of " + number(line) + ")");
    }

    void checkTap(UIView& target, UIWindow& window, CGRect seen) {
        CGPoint local{seen.midX(), seen.midY()};
        CGPoint at = CGPointApplyAffineTransform(local, window.transformToSuperview());
        if (underKeyboard(target, local, at))
            return;
        UIWindow* hitWindow = nullptr;
        UIView* hit = UIApplication::shared().viewAt(at, &hitWindow);
        if (!hit) {
            report("covered", target, "a tap at " + point(at) + " reaches nothing");
            return;
        }
        if (hit == &target)
            return;
        if (!hit->isDescendantOfView(&target)) {
            // Under a window in front, or under a view over its whole window (a dimming cover and
            // what stands on it): covered on purpose.
            if (hitWindow != &window && inFront(*hitWindow, window))
                return;
            if (hitWindow == &window && overlaid(target, *hit, window))
                return;
            report("covered", target,
                   "a tap at " + point(at) + " reaches " + pathOf(*hit) + " " + rect(hit->convertRectToWindow(hit->bounds())));
            return;
        }
        // A recogniser takes a tap that ends on any view inside its own unless a control keeps it.
        bool byRecognizer = !target.keepsTapsFromRecognizers() && hasTapRecognizer(target) && !target.passesTouchesUp();
        for (UIView* v = hit; v && v != &target; v = v->superview()) {
            // A control inside takes its own taps, and is looked at as a target of its own.
            // So does a scroll view inside, which tells its own taps from drags.
            if (v->keepsTapsFromRecognizers() || hasTapRecognizer(*v) || v->asScrollView())
                return;
            if (!byRecognizer && !v->passesTouchesUp()) {
                if (std::find(stoppers.begin(), stoppers.end(), v) != stoppers.end())
                    return;
                stoppers.push_back(v);
                report("stopped", target, "a tap at " + point(at) + " stops at " + pathOf(*v) + ", which keeps it");
                return;
            }
        }
    }

    // The keyboard is the window's input view and lies over what is under it (a tab bar, the
    // rows of a list): covered on purpose, but for the keyboard's own keys and for what edits
    // with it (the view that holds the field being edited, as a comment bar holds its field and
    // send button), which must stand above it. True when the target is not to be looked at
    // further; a line for an editing view under the keyboard.
    bool underKeyboard(UIView& target, CGPoint local, CGPoint at) {
        if (keyboard.isEmpty() || !keyboard.contains(local))
            return false;
        UIView* keys = keyboardView();
        if (keys && (&target == keys || target.isDescendantOfView(keys)))
            return false;
        UIView* editing = UIView::firstResponder();
        UIView* bar = editing && editing->superview() ? editing->superview() : editing;
        if (bar && (&target == bar || target.isDescendantOfView(bar)))
            report("covered", target, "a tap at " + point(at) + " lies under the keyboard " + rect(keyboard));
        return true;
    }

    static bool inFront(UIWindow& a, UIWindow& b) {
        std::vector<UIWindow*> order = UIApplication::shared().windowsBackToFront();
        return std::find(order.begin(), order.end(), &a) > std::find(order.begin(), order.end(), &b);
    }

    // Whether what the tap reached stands on a view laid over the whole window, or over nearly all
    // of what is seen of a view that holds the target (the target's side of their common
    // ancestor, or that ancestor when the target is its child): a cover, a sheet, a form over a
    // form. A view over just the control, or over a strip of the screen (a bar), is a fault.
    static bool overlaid(UIView& target, UIView& hit, UIWindow& window) {
        UIView* common = &hit;
        while (common && !target.isDescendantOfView(common))
            common = common->superview();
        UIView* targetSide = &target;
        while (targetSide->superview() && targetSide->superview() != common)
            targetSide = targetSide->superview();
        // A control straight in the container: the container's part.
        UIView* held = targetSide != &target || !common ? targetSide : common;
        CGRect under = CGRectIntersection(held->convertRectToWindow(held->bounds()), window.bounds());
        for (UIView* up = held->superview(); up; up = up->superview())
            if (up->clipsToBounds())
                under = CGRectIntersection(under, up->convertRectToWindow(up->bounds()));
        for (UIView* v = &hit; v && v != common; v = v->superview()) {
            if (takesEveryTap(*v, window))
                return true;
            // A backdrop that closes a menu when tapped is a control over the whole window.
            CGRect over = v->convertRectToWindow(v->bounds());
            if (holds(over, window.bounds()))
                return true;
            CGRect both = CGRectIntersection(over, under);
            if (!v->keepsTapsFromRecognizers() && !under.isEmpty() &&
                both.size.width * both.size.height >= kOverlaid * under.size.width * under.size.height)
                return true;
        }
        return false;
    }

    // Whether the view takes taps all over the window, past its own box (a comment bar that, while
    // it edits, takes every tap to end the editing): a cover as far as taps go.
    static bool takesEveryTap(const UIView& view, const UIWindow& window) {
        CGRect all = window.bounds();
        const CGPoint corners[] = {{all.minX(), all.minY()},
                                   {all.maxX() - 1, all.minY()},
                                   {all.minX(), all.maxY() - 1},
                                   {all.maxX() - 1, all.maxY() - 1}};
        for (CGPoint corner : corners)
            if (!view.pointInside(view.convertFromWindow(corner)))
                return false;
        return true;
    }

    void report(const char* fault, const UIView& view, const std::string& detail) {
        std::string path = pathOf(view);
        for (const LayoutException& e : exceptions)
            if (e.fault == fault && path.find(e.view) != std::string::npos)
                return;
        // A row and its content view name the same path: one line for both.
        std::string line = std::string(fault) + ": " + path + ": " + detail;
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(std::move(line));
    }

    const std::vector<LayoutException>& exceptions;
    // The keyboard standing on the screen, in the points of the window looked at (empty: none).
    CGRect keyboard;
    // Views already reported as outside.
    std::vector<const UIView*> outside;
    // Views already reported for keeping a tap (a card over a row and its content alike).
    std::vector<const UIView*> stoppers;
};

}  // namespace

bool parseLayoutExceptions(std::string_view json, std::vector<LayoutException>& out, std::string& error) {
    Value table;
    if (!Value::fromJson(json, table, &error))
        return false;
    if (!table.array()) {
        error = "the exceptions are no array";
        return false;
    }
    std::vector<LayoutException> read;
    for (const Value& row : *table.array()) {
        const Value::Dictionary* fields = row.dictionary();
        LayoutException e;
        for (auto [key, into] : {std::pair{"fault", &e.fault}, std::pair{"view", &e.view}, std::pair{"reason", &e.reason}}) {
            auto it = fields ? fields->find(key) : Value::Dictionary::const_iterator();
            if (!fields || it == fields->end() || !it->second.string() || it->second.string()->empty()) {
                error = "exception " + std::to_string(read.size() + 1) + " has no " + key;
                return false;
            }
            *into = *it->second.string();
        }
        if (e.fault != "outside" && e.fault != "covered" && e.fault != "stopped" && e.fault != "clipped") {
            error = "exception " + std::to_string(read.size() + 1) + " names no fault the check knows: " + e.fault;
            return false;
        }
        read.push_back(std::move(e));
    }
    out = std::move(read);
    return true;
}

bool readLayoutExceptions(const std::string& path, std::vector<LayoutException>& out) {
    if (path.empty())
        return true;
    std::string table, error = "it cannot be read";
    if (platform::readFileText(path, table) && parseLayoutExceptions(table, out, error))
        return true;
    fprintf(stderr, "velmo: the layout check's exceptions cannot be read from %s: %s\n", path.c_str(), error.c_str());
    return false;
}

bool screensAnimating() {
    for (UIWindow* window : UIApplication::shared().windowsBackToFront())
        if (!window->isHidden() && UIViewAnimator::treeAnimating(*window))
            return true;
    return false;
}

std::vector<std::string> checkLayout(const std::vector<LayoutException>& exceptions) {
    Checker checker(exceptions);
    for (UIWindow* window : UIApplication::shared().windowsBackToFront()) {
        window->layoutIfNeeded();
        checker.checkWindow(*window);
    }
    return std::move(checker.lines);
}

}  // namespace velmo::host
