// UIView's block animations: tracks from the values before a block to the model after it, stepped
// on the process clock. Times are kept in the clock's nanoseconds, so an animation ends exactly
// at its end, not a rounding step before or after.

#include "platform/uikit/UIViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

namespace {

// The shared state of one animate call: running counts its tracks still live, finished turns false
// once any of them is cut short, and the group is queued for its completion when running reaches
// zero.
struct Group {
    UIView::Completion completion;
    int running = 0;
    bool finished = true;
};

// One view's move from `from` to `to` between start and end. It holds the view weakly, so a view
// released mid-animation only drops its track.
struct Track {
    std::weak_ptr<UIView> view;
    UIView::Presentation from, to;
    int64_t start = 0, end = 0;  // clock nanoseconds
    uint32_t options = 0;
    bool spring = false;
    float damping = 1, velocity = 0;
    std::shared_ptr<Group> group;
};

// The values each view had when it was first reported inside one animations block, one entry per
// view.
struct Recording {
    std::vector<std::pair<std::weak_ptr<UIView>, UIView::Presentation>> before;
};

struct AnimatorState {
    std::vector<Track> tracks;
    std::vector<std::shared_ptr<Group>> completing;  // groups whose block changed nothing
    std::vector<Recording*> recordings;               // open blocks, innermost last
};

// The animator lives in a function-local static, so its first use also registers reset with
// ProcessReset, once; the registered flag exists only to make that call.
AnimatorState& state() {
    static AnimatorState animator;
    static const bool registered = ProcessReset::add([] { UIViewAnimator::reset(); });
    (void)registered;
    return animator;
}

int64_t now() { return Clock::current().steadyNanos(); }

// The model values of a view, which are the end point of every new track.
UIView::Presentation modelOf(const UIView& view) {
    return UIView::Presentation{view.alpha(), view.center(), view.bounds(), view.transform()};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Blends field by field. A spring can give t outside 0..1, so alpha is clamped to stay valid,
// while center, bounds and transform may swing past their ends.
UIView::Presentation mix(const UIView::Presentation& a, const UIView::Presentation& b, float t) {
    UIView::Presentation p;
    p.alpha = std::clamp(lerp(a.alpha, b.alpha, t), 0.0f, 1.0f);
    p.center = CGPoint{lerp(a.center.x, b.center.x, t), lerp(a.center.y, b.center.y, t)};
    p.bounds = CGRect{{lerp(a.bounds.origin.x, b.bounds.origin.x, t), lerp(a.bounds.origin.y, b.bounds.origin.y, t)},
                      {lerp(a.bounds.size.width, b.bounds.size.width, t),
                       lerp(a.bounds.size.height, b.bounds.size.height, t)}};
    p.transform = CGAffineTransform{lerp(a.transform.a, b.transform.a, t),   lerp(a.transform.b, b.transform.b, t),
                                    lerp(a.transform.c, b.transform.c, t),   lerp(a.transform.d, b.transform.d, t),
                                    lerp(a.transform.tx, b.transform.tx, t), lerp(a.transform.ty, b.transform.ty, t)};
    return p;
}


// Maps the share x of the duration (0 at start, below 1 while the track runs) to eased progress,
// by a spring formula or by the curve chosen in options.
float progress(const Track& track, float x) {
    if (track.spring) {
        // A damped spring over the duration: damping 1 settles without overshoot, less swings
        // past the end and back; the start speed adds to the first swing.
        float zeta = std::clamp(track.damping, 0.05f, 1.0f);
        // With damping 1, decay is 8 and the critically damped branch runs. At x = 1 progress is 1
        // - 9e^-8, about 0.997; the last step to exactly 1 comes when tickAnimations drops the
        // track at its end.
        float decay = 8 * zeta;
        if (zeta >= 1)
            return 1 - (1 + (decay - track.velocity) * x) * std::exp(-decay * x);
        // With damping 0.5, decay is 4 and omega is 4·0.866/0.5, about 6.93 radians over the
        // duration, a little more than one full swing.
        float omega = decay * std::sqrt(1 - zeta * zeta) / zeta;
        return 1 - std::exp(-decay * x) * (std::cos(omega * x) + (decay - track.velocity) / omega * std::sin(omega * x));
    }
    // The curve is read from bits 16 and 17 of options; any masked value not matched below takes
    // the ease-in-out control points.
    switch (track.options & (3u << 16)) {
    case UIViewAnimationOptionCurveLinear: return x;
    case UIViewAnimationOptionCurveEaseIn: return cubicBezierTiming(x, 0.42f, 0, 1, 1);
    case UIViewAnimationOptionCurveEaseOut: return cubicBezierTiming(x, 0, 0, 0.58f, 1);
    default: return cubicBezierTiming(x, 0.42f, 0, 0.58f, 1);
    }
}

// Ends the view's track, if any, for its group (finished or replaced).
void endTrackOf(const UIView* view, bool finished) {
    auto& tracks = state().tracks;
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        // A view is matched through its weak pointer, so a track whose view is gone never matches.
        // run ends a view's old track before adding a new one, so stopping at the first match is
        // enough.
        if (it->view.lock().get() != view)
            continue;
        if (!finished)
            it->group->finished = false;
        --it->group->running;
        // The group's last track queues the group for the next tickAnimations instead of calling
        // the completion here, in the middle of a setter.
        if (it->group->running == 0)
            state().completing.push_back(it->group);
        tracks.erase(it);
        return;
    }
}

}  // namespace

// Outside any block a change is immediate: the view drops its presentation and its track ends
// unfinished, so the screen jumps to the new model.
void UIViewAnimator::willChange(UIView& view) {
    AnimatorState& animator = state();
    if (animator.recordings.empty()) {
        if (view.presented) {
            view.presented.reset();
            endTrackOf(&view, false);
        }
        return;
    }
    // With nested blocks only the innermost one records, and its run call turns those records into
    // tracks when the block returns.
    Recording& recording = *animator.recordings.back();
    std::weak_ptr<UIView> weak = view.weak_from_this();
    if (weak.expired())
        return;  // a view nobody shares cannot be followed; it changes at once
    // Only the first report per view is kept, so several setter calls in one block still animate
    // from the value before the block.
    for (auto& [known, before] : recording.before) {
        if (known.lock().get() == &view)
            return;
    }
    // A view already animating starts from what it shows now, not from its model, so a new
    // animation continues from mid-flight.
    recording.before.emplace_back(weak, view.presented ? *view.presented : modelOf(view));
}

void UIViewAnimator::run(double duration, double delay, uint32_t options, bool spring, float damping, float velocity,
         const UIView::Animations& animations, UIView::Completion completion) {
    AnimatorState& animator = state();
    Recording recording;
    // The recording lives on this stack frame and is popped right after the block, before the
    // frame ends.
    animator.recordings.push_back(&recording);
    if (animations)
        animations();
    animator.recordings.pop_back();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    // Delay and duration become nanoseconds, and negative or non-finite values count as 0. A delay
    // of 0.25 s puts start 250,000,000 ns after now.
    int64_t start = now() + int64_t(std::llround(std::max(0.0, std::isfinite(delay) ? delay : 0.0) * 1e9));
    int64_t length = int64_t(std::llround(std::max(0.0, std::isfinite(duration) ? duration : 0.0) * 1e9));
    for (auto& [weak, before] : recording.before) {
        std::shared_ptr<UIView> view = weak.lock();
        if (!view)
            continue;
        UIView::Presentation after = modelOf(*view);
        // Any running track of the view ends unfinished first, so its old group's completion gets
        // false and the view keeps a single track.
        endTrackOf(view.get(), false);
        // With zero duration the model change stands at once and no track is made.
        if (length == 0)
            continue;
        // Until the first tick the view shows its before value, so it does not flash to the model
        // between the block and the first step.
        view->presented = std::make_unique<UIView::Presentation>(before);
        view->setNeedsDisplay();
        animator.tracks.push_back(Track{weak, before, after, start, start + length, options, spring, damping, velocity, group});
        ++group->running;
    }
    // A block that animated nothing still gets its completion called, with true, on the next
    // tickAnimations.
    if (group->running == 0)
        animator.completing.push_back(group);
}

bool UIViewAnimator::treeAnimating(const UIView& root) {
    for (const Track& track : state().tracks) {
        std::shared_ptr<UIView> view = track.view.lock();
        if (view && view->isDescendantOfView(&root))
            return true;
    }
    return false;
}

// Drops tracks and queued completions without calling them; nothing here touches the views.
void UIViewAnimator::reset() {
    AnimatorState& animator = state();
    animator.tracks.clear();
    animator.completing.clear();
}

void UIView::animate(double duration, double delay, uint32_t options, Animations animations, Completion completion) {
    UIViewAnimator::run(duration, delay, options, false, 1, 0, animations, std::move(completion));
}

void UIView::animateWithSpring(double duration, double delay, float damping, float velocity, uint32_t options,
                               Animations animations, Completion completion) {
    UIViewAnimator::run(duration, delay, options, true, damping, velocity, animations, std::move(completion));
}

// Steps every track to the current time, then runs the completions queued so far. It returns
// whether tracks remain, which tells the caller to keep ticking, and tracks started by completions
// count.
bool UIView::tickAnimations() {
    AnimatorState& animator = state();
    int64_t time = now();
    std::vector<Track> ended;
    for (auto it = animator.tracks.begin(); it != animator.tracks.end();) {
        std::shared_ptr<UIView> view = it->view.lock();
        // A released view's track leaves its group without clearing finished.
        if (!view) {
            if (--it->group->running == 0)
                animator.completing.push_back(it->group);
            it = animator.tracks.erase(it);
            continue;
        }
        view->setNeedsDisplay();
        // At or past the end the presentation is dropped, so the view shows its model exactly
        // rather than a last interpolated step.
        if (time >= it->end) {
            view->presented.reset();
            if (--it->group->running == 0)
                animator.completing.push_back(it->group);
            it = animator.tracks.erase(it);
            continue;
        }
        // Before a delayed start x stays 0. With start 0, end 300,000,000 and time 150,000,000, x
        // is 0.5; the subtraction is done in int64 and the division in double, which keeps
        // nanosecond precision.
        float x = time <= it->start ? 0 : float(double(time - it->start) / double(it->end - it->start));
        *view->presented = mix(it->from, it->to, progress(*it, x));
        ++it;
    }
    // Completions may start new animations: run them from a copy.
    std::vector<std::shared_ptr<Group>> done;
    // Swapping empties the queue first, so a completion that ends animations queues into a fresh
    // list that is handled on the next tick.
    done.swap(animator.completing);
    for (auto& group : done) {
        if (group->completion)
            group->completion(group->finished);
    }
    return !animator.tracks.empty();
}

float UIView::presentationAlpha() const { return presented ? presented->alpha : viewAlpha; }

CGRect UIView::presentationBounds() const { return presented ? presented->bounds : boundsRect; }

// Rebuilds the view's placement from the presented values: the bounds' centre goes to the origin,
// the transform applies, then the result moves to center. Bounds {0,0,100,50} with center
// (200,300) and the identity transform put the bounds' origin at (150,275).
CGAffineTransform UIView::presentationTransformToSuperview() const {
    if (!presented)
        return transformToSuperview();
    const Presentation& p = *presented;
    CGAffineTransform t = CGAffineTransformMakeTranslation(-p.bounds.origin.x - p.bounds.size.width / 2,
                                                           -p.bounds.origin.y - p.bounds.size.height / 2);
    t = CGAffineTransformConcat(t, p.transform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(p.center.x, p.center.y));
}

// Finds by bisection the curve parameter s whose x equals the given x, then returns y at that s.
// This relies on the x curve rising over 0..1, which holds for control x values within 0..1;
// thirty halvings narrow s to about 1e-9.
float cubicBezierTiming(float x, float x1, float y1, float x2, float y2) {
    auto at = [](float p1, float p2, float s) {
        float u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1, s = x;
    for (int i = 0; i < 30; ++i) {
        s = (lo + hi) / 2;
        (at(x1, x2, s) < x ? lo : hi) = s;
    }
    return at(y1, y2, s);
}

}  // namespace velmo::platform
