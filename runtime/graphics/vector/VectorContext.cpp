/*
 * Keeps the canvas state stack and the current path as commands, and turns drawing calls into
 * back-end calls. Points are transformed by the top state's matrix as they are appended, while
 * lastX and lastY keep the untransformed last point for quadraticCurveTo. fill, stroke and clip
 * flatten only the commands added since the last flatten into the current path cache, expand it,
 * and hand its paths to the back end. fillRect and clearRect build their rectangle in a second
 * cache swapped in for the call, so the current path is untouched. create pushes and resets the
 * first state and sets the tolerances before the back end's create; beginFrame rebuilds the stack
 * the same way each frame.
 */
#include "runtime/graphics/vector/VectorContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "runtime/graphics/vector/VectorTransform.h"

namespace velmo {

namespace {

// Tolerances at pixel ratio 1, in pixels.
constexpr float kTessellationTolerance = 0.25f;
constexpr float kDistanceTolerance = 0.01f;
constexpr float kFringeWidth = 1.0f;
// An arc is drawn with one cubic per quarter turn or less, at most five.
constexpr int kMaxArcSegments = 5;
// 38 floats: 3 for the arc's opening MoveTo or LineTo and 7 for each of five cubics;
// appendCommands drops any longer append, and rect needs 13.
constexpr size_t kMaxArcFloats = 3 + kMaxArcSegments * 7;

// A source and a destination blend factor.
struct CompositeEntry {
    int src, dst;
};
// By operation number (canvas code - 1): source-over, source-in, source-out, source-atop,
// destination-over, destination-in, destination-out, destination-atop, lighter, copy, xor.
constexpr CompositeEntry kCompositeTable[] = {
    {kBlendOne, kBlendOneMinusSrcAlpha},         {kBlendDstAlpha, kBlendZero},
    {kBlendOneMinusDstAlpha, kBlendZero},        {kBlendDstAlpha, kBlendOneMinusSrcAlpha},
    {kBlendOneMinusDstAlpha, kBlendOne},         {kBlendZero, kBlendSrcAlpha},
    {kBlendZero, kBlendOneMinusSrcAlpha},        {kBlendOneMinusDstAlpha, kBlendSrcAlpha},
    {kBlendOne, kBlendOne},                      {kBlendOne, kBlendZero},
    {kBlendOneMinusDstAlpha, kBlendOneMinusSrcAlpha},
};
// Used for codes outside 1..11 and by clearRect.
constexpr CompositeEntry kCopy = {kBlendOne, kBlendZero};

// The same pair serves as both the colour and the alpha factors.
CompositeState compositeFor(CompositeEntry entry) {
    return {entry.src, entry.dst, entry.src, entry.dst};
}

// Any NaN or infinity makes it false; an empty list gives true.
bool finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Floats that follow a command's kind.
int commandArguments(int kind) {
    switch (kind) {
    case kCommandMoveTo:
    case kCommandLineTo:
        return 2;
    case kCommandBezierTo:
        return 6;
    case kCommandWinding:
        return 1;
    default:
        return 0;
    }
}

// Scales only the alpha of both colours; the colour channels stay as they are.
void multiplyAlpha(VectorPaint& paint, float alpha) {
    paint.innerColor.a *= alpha;
    paint.outerColor.a *= alpha;
}

}  // namespace

// ---- Creation and frames ----------------------------------------------------------------------

VectorContext::VectorContext(std::unique_ptr<VectorBackend> backend, bool edgeAntialias)
    : renderBackend(std::move(backend)), edgeAntialias(edgeAntialias), ramps(*renderBackend) {
    // Zeroes every state of the stack before the first save copies or resets one.
    memset(states, 0, sizeof(states));
}

std::unique_ptr<VectorContext> VectorContext::create(std::unique_ptr<VectorBackend> backend,
                                                     bool edgeAntialias) {
    // A null back end, a failed command reservation, an invalid cache or a failed back-end create
    // all give null, destroying the half-made context through its unique_ptr.
    if (!backend)
        return nullptr;
    std::unique_ptr<VectorContext> context(new VectorContext(std::move(backend), edgeAntialias));
    if (!context->commands.setCapacity(kInitialCommands) || !context->caches[0].valid() ||
        !context->caches[1].valid())
        return nullptr;
    // With no states, save pushes one, which reset then fills with the defaults.
    context->save();
    context->reset();
    context->setTolerances(1.0f);
    if (!context->renderBackend->create())
        return nullptr;
    return context;
}

VectorContext::~VectorContext() = default;

void VectorContext::setTolerances(float ratio) {
    // Tolerances shrink with the ratio: at 2 they become 0.125, 0.005 and 0.5.
    tol.tessTol = kTessellationTolerance / ratio;
    tol.distTol = kDistanceTolerance / ratio;
    tol.fringeWidth = kFringeWidth / ratio;
    pixelRatio = ratio;
}

void VectorContext::beginFrame(float width, float height, float ratio) {
    // Empties the stack and pushes one default state; clips of the previous frame are not popped
    // here.
    stateCount = 0;
    save();
    reset();
    setTolerances(ratio);
    renderBackend->viewport(width, height, ratio);
}

void VectorContext::endFrame(int flipY) {
    // Cleared so the next frame's first flatten starts from command 0; the path cache itself is
    // not cleared.
    commands.clear();
    flattenedCount = 0;
    renderBackend->flush(flipY);
    ramps.frameFlushed();
}

// ---- State ------------------------------------------------------------------------------------

void VectorContext::save() {
    // At kMaxStates the save is dropped and no state is pushed.
    if (stateCount >= kMaxStates)
        return;
    // The new state copies the one below: transform, paints and all.
    if (stateCount > 0)
        states[stateCount] = states[stateCount - 1];
    // The clips made so far belong to the state below; this one has made none yet.
    states[stateCount].clipCount = 0;
    stateCount++;
}

void VectorContext::restore() {
    VectorState& state = top();
    // Pops on the back end every clip this state made before the state goes; the bottom state's
    // clips are popped too, though the state stays.
    for (; state.clipCount > 0; state.clipCount--)
        renderBackend->popClip();
    if (stateCount > 1)
        stateCount--;
}

void VectorContext::reset() {
    VectorState& state = top();
    // Zeroes the whole top state, its clip count included, before the defaults are set.
    memset(&state, 0, sizeof(state));
    state.composite = compositeFor(kCompositeTable[0]);
    makeColorPaint(state.fill, {1, 1, 1, 1});
    makeColorPaint(state.stroke, {0, 0, 0, 1});
    state.strokeWidth = 1.0f;
    state.miterLimit = 10.0f;
    state.lineJoin = kLineMiter;
    state.lineCap = kLineButt;
    state.alpha = 1.0f;
    transformIdentity(state.xform);
    state.scissor.extent[0] = state.scissor.extent[1] = -1.0f;
    state.fontSize = 16.0f;
    state.letterSpacing = 0.0f;
    state.lineHeight = 1.0f;
    state.fontBlur = 0.0f;
    state.textAlign = 65;  // left | baseline
    state.fontId = 0;
}

void VectorContext::setTransform(float a, float b, float c, float d, float e, float f) {
    // A non-finite argument leaves the transform as it was; otherwise it replaces it rather than
    // combining with it.
    if (!finite({a, b, c, d, e, f}))
        return;
    transformIdentity(top().xform);
    transform(a, b, c, d, e, f);
}

void VectorContext::transform(float a, float b, float c, float d, float e, float f) {
    float m[6] = {a, b, c, d, e, f};
    if (!finite({a, b, c, d, e, f}))
        return;
    // m applies first, then the state's transform.
    transformMultiply(m, top().xform);
    // Example: translate(10, 0) then scale(2, 2) maps x to 2x + 10, the later scale reaching
    // points before the earlier translate.
    memcpy(top().xform, m, sizeof(m));
}

void VectorContext::translate(float x, float y) {
    transform(1, 0, 0, 1, x, y);
}

void VectorContext::rotate(float angle) {
    // A non-finite angle changes nothing.
    if (!std::isfinite(angle))
        return;
    float c = std::cos(angle), s = std::sin(angle);
    transform(c, s, -s, c, 0, 0);
}

void VectorContext::scale(float x, float y) {
    transform(x, 0, 0, y, 0, 0);
}

void VectorContext::setGlobalAlpha(float alpha) {
    // Any finite value is kept as given, even outside 0..1.
    if (std::isfinite(alpha))
        top().alpha = alpha;
}

void VectorContext::setCompositeOperation(int code) {
    // Code 0 wraps to a large unsigned value, so it and any code above 11 get kCopy; code 9,
    // lighter, becomes index 8, {One, One}.
    uint32_t op = uint32_t(code) - 1u;
    constexpr uint32_t count = sizeof(kCompositeTable) / sizeof(kCompositeTable[0]);
    top().composite = compositeFor(op < count ? kCompositeTable[op] : kCopy);
}

void VectorContext::setFillColor(uint32_t rgba) {
    makeColorPaint(top().fill, colorFromRGBA(rgba));
}

void VectorContext::setStrokeColor(uint32_t rgba) {
    makeColorPaint(top().stroke, colorFromRGBA(rgba));
}

void VectorContext::setGradient(VectorPaint& paint, int kind, const void* data,
                                size_t byteLength) {
    // The bytes go to makeGradientPaint as given, with the ramp store.
    makeGradientPaint(paint, kind, static_cast<const uint8_t*>(data), byteLength, ramps);
}

void VectorContext::setFillGradient(int kind, const void* data, size_t byteLength) {
    setGradient(top().fill, kind, data, byteLength);
}

void VectorContext::setStrokeGradient(int kind, const void* data, size_t byteLength) {
    setGradient(top().stroke, kind, data, byteLength);
}

void VectorContext::setLineWidth(float width) {
    // Negative widths are kept; stroke clamps them to 0.
    if (std::isfinite(width))
        top().strokeWidth = width;
}

void VectorContext::setLineCap(int cap) {
    // Any other value becomes butt.
    top().lineCap = cap == kLineRound || cap == kLineSquare ? cap : kLineButt;
}

// ---- Path commands ----------------------------------------------------------------------------

void VectorContext::appendCommands(const float* values, size_t n) {
    float moved[kMaxArcFloats];
    // An empty append, or one longer than an arc's 38 floats, adds nothing.
    if (n == 0 || n > kMaxArcFloats)
        return;
    // Points are transformed in the copy; `values` stays untransformed for lastX and lastY below.
    memcpy(moved, values, n * sizeof(float));
    const float* xform = top().xform;
    for (size_t i = 0; i < n;) {
        int kind = int(moved[i]);
        int args = commandArguments(kind);
        // The winding argument is a flag, not a coordinate, so it is left as is.
        if (kind != kCommandWinding) {
            for (int p = 0; p + 1 < args; p += 2) {
                float& x = moved[i + 1 + size_t(p)];
                float& y = moved[i + 2 + size_t(p)];
                // One non-finite point, before or after the transform, drops the whole append and
                // leaves lastX and lastY unchanged.
                if (!finite({x, y}))
                    return;
                transformPoint(x, y, xform, x, y);
                if (!finite({x, y}))
                    return;
            }
        }
        i += 1 + size_t(args);
    }
    // Grows to what is needed plus half the capacity (PodArray::ensure).
    if (!commands.ensure(uint64_t(commands.size()) + n, 0))
        return;
    // The last point given: the end of the last command with a point, or the start of the
    // sub-path a Close in the same append returns to (rect ends where it began).
    float startX = 0, startY = 0;
    bool started = false;
    // The room was ensured above, so the append below succeeds and lastX and lastY move only when
    // the commands are kept.
    for (size_t i = 0; i < n;) {
        int kind = int(values[i]);
        int args = commandArguments(kind);
        if (kind == kCommandMoveTo) {
            startX = values[i + 1];
            startY = values[i + 2];
            started = true;
        }
        if (kind == kCommandMoveTo || kind == kCommandLineTo || kind == kCommandBezierTo) {
            // values[i + args - 1] and values[i + args] are the command's last pair: the point of
            // a MoveTo or LineTo, the end of a BezierTo. They stay untransformed because
            // quadraticCurveTo's output is transformed again.
            lastX = values[i + size_t(args) - 1];
            lastY = values[i + size_t(args)];
        } else if (kind == kCommandClose && started) {
            lastX = startX;
            lastY = startY;
        }
        i += 1 + size_t(args);
    }
    commands.append(moved, n);
}

void VectorContext::beginPath() {
    // Clears the commands, the flatten position and the current cache together; lastX and lastY
    // are kept.
    commands.clear();
    flattenedCount = 0;
    cache->clear();
}

void VectorContext::closePath() {
    const float values[] = {float(kCommandClose)};
    appendCommands(values, 1);
}

void VectorContext::moveTo(float x, float y) {
    const float values[] = {float(kCommandMoveTo), x, y};
    appendCommands(values, 3);
}

void VectorContext::lineTo(float x, float y) {
    const float values[] = {float(kCommandLineTo), x, y};
    appendCommands(values, 3);
}

void VectorContext::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    const float values[] = {float(kCommandBezierTo), c1x, c1y, c2x, c2y, x, y};
    appendCommands(values, 7);
}

void VectorContext::quadraticCurveTo(float cx, float cy, float x, float y) {
    // The same curve as a cubic, from the last point given.
    float x0 = lastX, y0 = lastY;
    // The cubic's controls lie two thirds of the way from each end towards the control point.
    // Example: from (0,0) with control (3,3) to (6,0) they are (2,2) and (4,2).
    const float values[] = {float(kCommandBezierTo),
                            x0 + 2.0f / 3.0f * (cx - x0),
                            y0 + 2.0f / 3.0f * (cy - y0),
                            x + 2.0f / 3.0f * (cx - x),
                            y + 2.0f / 3.0f * (cy - y),
                            x,
                            y};
    appendCommands(values, 7);
}

void VectorContext::arc(float cx, float cy, float r, float a0, float a1, bool anticlockwise) {
    // Any non-finite argument draws nothing.
    if (!finite({cx, cy, r, a0, a1}))
        return;
    float da = a1 - a0;
    // The sweep becomes a full turn when it is already at least one; otherwise it is brought into
    // (-2π, 0] anticlockwise or [0, 2π) clockwise. Example: 0 to π/2 anticlockwise becomes -3π/2.
    if (anticlockwise) {
        if (std::fabs(da) >= 2 * std::numbers::pi_v<float>)
            da = -2 * std::numbers::pi_v<float>;
        else
            while (da > 0.0f)
                da -= 2 * std::numbers::pi_v<float>;
    } else {
        if (std::fabs(da) >= 2 * std::numbers::pi_v<float>)
            da = 2 * std::numbers::pi_v<float>;
        else
            while (da < 0.0f)
                da += 2 * std::numbers::pi_v<float>;
    }
    // Quarter turns rounded, at least 1: a full turn gives 4, 3π/2 gives 3 and a sweep of 0.1
    // gives 1.
    int segments = std::clamp(int(std::fabs(da) / (std::numbers::pi_v<float> * 0.5f) + 0.5f), 1, kMaxArcSegments);
    // Half of each segment's sweep.
    float hda = da / float(segments) / 2.0f;
    // The control-point distance of a cubic through 2·hda of a unit circle; an arc of no sweep
    // (sin 0) has none.
    float sinHalf = std::sin(hda);
    // 4/3·(1 - cos h)/sin h; for a quarter-turn segment (h = π/4) it is about 0.552. Negated
    // anticlockwise so the tangents follow the direction of travel.
    float kappa = sinHalf != 0.0f ? std::fabs(4.0f / 3.0f * (1.0f - std::cos(hda)) / sinHalf) : 0.0f;
    if (anticlockwise)
        kappa = -kappa;

    float values[kMaxArcFloats];
    size_t n = 0;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= segments; ++i) {
        float a = a0 + da * (float(i) / float(segments));
        float dx = std::cos(a), dy = std::sin(a);
        float x = cx + dx * r, y = cy + dy * r;
        // A tangent of length r·kappa perpendicular to the radius; each cubic leaves the previous
        // point along its tangent and reaches this one against its own.
        float tanx = -dy * r * kappa, tany = dx * r * kappa;
        if (i == 0) {
            // The start joins the current path with a LineTo once any command exists, else opens
            // one with a MoveTo.
            values[n++] = float(commands.size() > 0 ? kCommandLineTo : kCommandMoveTo);
            values[n++] = x;
            values[n++] = y;
        } else {
            values[n++] = float(kCommandBezierTo);
            values[n++] = px + ptanx;
            values[n++] = py + ptany;
            values[n++] = x - tanx;
            values[n++] = y - tany;
            values[n++] = x;
            values[n++] = y;
        }
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
    // At most 3 + 7 × 5 = 38 floats, within appendCommands' limit.
    appendCommands(values, n);
}

void VectorContext::rect(float x, float y, float w, float h) {
    // Runs (x, y), (x, y + h), (x + w, y + h), (x + w, y), for which pathArea gives +w·h, so for
    // positive w and h preparePaths leaves it in order.
    const float values[] = {float(kCommandMoveTo), x,     y,     float(kCommandLineTo), x,
                            y + h,                 float(kCommandLineTo), x + w, y + h,
                            float(kCommandLineTo), x + w, y,     float(kCommandClose)};
    if (!finite({x, y, w, h}))
        return;
    appendCommands(values, sizeof(values) / sizeof(values[0]));
}

// ---- Drawing ----------------------------------------------------------------------------------

void VectorContext::flatten() {
    // flattenCommands advances flattenedCount to the end, so each command is flattened once while
    // preparePaths still runs over every path.
    flattenCommands(*cache, tol, commands.data(), flattenedCount, commands.size());
}

VectorPaint VectorContext::transformedFillPaint() const {
    const VectorState& state = top();
    // The paint's own transform combined with the state's, then the global alpha applied.
    VectorPaint paint = state.fill;
    transformMultiply(paint.xform, state.xform);
    multiplyAlpha(paint, state.alpha);
    return paint;
}

void VectorContext::fill() {
    const VectorState& state = top();
    VectorPaint paint = transformedFillPaint();
    flatten();
    // No fringe without edge antialiasing; a failed expansion draws nothing.
    if (!expandFill(*cache, tol, edgeAntialias ? tol.fringeWidth : 0.0f))
        return;
    renderBackend->fill(paint, state.composite, state.scissor, tol.fringeWidth, cache->bounds,
                        cache->paths.data(), int(cache->paths.size()));
}

void VectorContext::stroke() {
    const VectorState& state = top();
    // Scaled by the transform's average scale and clamped to [0, kMaxStrokeWidth].
    float width = std::clamp(state.strokeWidth * transformAverageScale(state.xform), 0.0f,
                             kMaxStrokeWidth);
    VectorPaint paint = state.stroke;
    transformMultiply(paint.xform, state.xform);
    // Example: width 0.5 with fringe 1 gives coverage 0.5, so alpha × 0.25, drawn one fringe wide.
    if (width < tol.fringeWidth) {
        // Thinner than a pixel: drawn one fringe wide, its coverage folded into the alpha.
        float coverage = std::clamp(width / tol.fringeWidth, 0.0f, 1.0f);
        multiplyAlpha(paint, coverage * coverage);
        width = tol.fringeWidth;
    }
    multiplyAlpha(paint, state.alpha);
    flatten();
    // Example: width 2 with antialiasing and fringe 1 gives a half width of 1.5.
    float halfWidth = width * 0.5f + (edgeAntialias ? tol.fringeWidth * 0.5f : 0.0f);
    if (!expandStroke(*cache, tol, halfWidth, state.lineCap, state.lineJoin, state.miterLimit))
        return;
    renderBackend->stroke(paint, state.composite, state.scissor, tol.fringeWidth, width,
                          cache->paths.data(), int(cache->paths.size()));
}

void VectorContext::clip() {
    VectorState& state = top();
    flatten();
    // Counted only when the back end received a clip, so restore pops exactly these; an empty path
    // makes none.
    if (!expandClip(*cache) || cache->paths.empty())
        return;
    state.clipCount++;
    renderBackend->clip(state.composite, cache->paths.data(), int(cache->paths.size()));
}

void VectorContext::fillScratchRect(float x, float y, float w, float h, const VectorPaint& paint,
                                    const CompositeState& composite) {
    const float* xform = top().xform;
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    float points[4][2];
    for (int i = 0; i < 4; ++i) {
        // Any non-finite corner draws nothing.
        transformPoint(points[i][0], points[i][1], xform, corners[i][0], corners[i][1]);
        if (!finite({points[i][0], points[i][1]}))
            return;
    }
    // A rectangle whose edges lie on pixel edges covers every pixel wholly or not at all, so an
    // antialiasing fringe adds nothing to it; on a rectangle one pixel wide and high the fringe's
    // corners overlapped and painted the pixel twice (alpha 0.5 stored as 0.75).
    bool onPixels = true;
    for (const auto& point : points)
        for (float side : point)
            onPixels = onPixels && side * pixelRatio == std::round(side * pixelRatio);
    // Edges parallel to the axes in either corner order, which also covers a quarter-turn
    // rotation.
    const bool upright = (points[0][1] == points[1][1] && points[1][0] == points[2][0] &&
                          points[2][1] == points[3][1] && points[3][0] == points[0][0]) ||
                         (points[0][0] == points[1][0] && points[1][1] == points[2][1] &&
                          points[2][0] == points[3][0] && points[3][1] == points[0][1]);
    const float fringe = edgeAntialias && !(onPixels && upright) ? tol.fringeWidth : 0.0f;
    // The rectangle goes into the scratch cache so the current path's cache and flatten position
    // survive; it is swapped back whether or not anything is drawn.
    std::swap(cache, scratch);
    cache->clear();
    cache->addPath();
    for (const auto& point : points)
        cache->addPoint(point[0], point[1], kPointCorner, tol.distTol);
    if (VectorPath* path = cache->lastPath())
        path->closed = path->closedByCommand = 1;
    // The points are already transformed and in place, so only preparation runs, not
    // flattenCommands.
    preparePaths(*cache, tol);
    if (expandFill(*cache, tol, fringe))
        renderBackend->fill(paint, composite, top().scissor, tol.fringeWidth, cache->bounds,
                            cache->paths.data(), int(cache->paths.size()));
    std::swap(cache, scratch);
}

void VectorContext::fillRect(float x, float y, float w, float h) {
    if (!finite({x, y, w, h}))
        return;
    fillScratchRect(x, y, w, h, transformedFillPaint(), top().composite);
}

void VectorContext::clearRect(float x, float y, float w, float h) {
    if (!finite({x, y, w, h}))
        return;
    // Transparent black written over whatever is there (copy), whatever the paint and blending.
    VectorPaint paint = top().fill;
    paint.innerColor = paint.outerColor = {0, 0, 0, 0};
    fillScratchRect(x, y, w, h, paint, compositeFor(kCopy));
}

void VectorContext::drawText(std::unique_ptr<TextDrawCommand> command) {
    if (!command)
        return;
    const VectorState& state = top();
    // The fill paint with the global alpha but not the state's transform; the back end takes
    // ownership of the command.
    VectorPaint paint = state.fill;
    multiplyAlpha(paint, state.alpha);
    renderBackend->textCommand(std::move(command), state.composite, paint, state.scissor);
}

void VectorContext::drawImage(std::unique_ptr<ImageDrawCommand> command) {
    if (!command)
        return;
    const VectorState& state = top();
    VectorPaint paint = state.fill;
    multiplyAlpha(paint, state.alpha);
    renderBackend->imageCommand(std::move(command), state.composite, paint, state.scissor);
}

}  // namespace velmo
