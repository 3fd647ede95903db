#include "runtime/dom/HTMLCanvasElement.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/dom/DocumentParser.h"
#include "runtime/dom/DomParser.h"
#include "runtime/html/HtmlNode.h"
#include "runtime/script/ScriptMemory.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

CanvasContextFactory gContextFactories[CanvasRenderingContext::kTypeCount] = {};
CanvasPictureEncoder gPictureEncoder = nullptr;

constexpr int32_t kDefaultWidth = 300;
constexpr int32_t kDefaultHeight = 150;

// An attribute's value read as HTML reads a non-negative integer (leading blanks, an optional
// "+", digits up to the first other character); -1 when it has no digits, is negative or is past
// what a size holds.
int32_t nonNegativeInteger(const char* text) {
    if (!text)
        return -1;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\f' || *text == '\r')
        ++text;
    if (*text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return -1;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT_MAX)
            return -1;
    }
    return int32_t(value);
}

// The size an attribute of the element's gives, or the side's default.
int32_t sideFromAttribute(HtmlNode* node, const char* name, int32_t fallback) {
    if (!node || node->type != HtmlNodeElement)
        return fallback;
    const HtmlAttribute* attribute = html_get_attribute(&node->v.element.attributes, name);
    int32_t value = nonNegativeInteger(attribute ? attribute->value : nullptr);
    return value >= 0 ? value : fallback;
}

// The largest blank picture toDataURL encodes (64 MiB of pixels); a canvas set larger answers
// "data:," as an empty one does, instead of asking for gigabytes.
constexpr int64_t kMaxBlankPicturePixels = int64_t(1) << 24;

}  // namespace

void setCanvasContextFactory(uint32_t type, CanvasContextFactory make) {
    if (type < CanvasRenderingContext::kTypeCount)
        gContextFactories[type] = make;
}

void setCanvasPictureEncoder(CanvasPictureEncoder encode) {
    gPictureEncoder = encode;
}

CanvasContextFactory canvasContextFactory(uint32_t type) {
    return type < CanvasRenderingContext::kTypeCount ? gContextFactories[type] : nullptr;
}

namespace {

// Offers the canvas as the main canvas, which tells the screen metrics its size: one sized
// before it became main (an engine often sizes its canvas before adding it) and one left at its
// default size alike, or the screen would scale it to nothing.
void adoptAsMain(HTMLCanvasElement* canvas) {
    CanvasHost* host = CanvasHost::current();
    if (!host || canvas->isMain || !host->adoptMainCanvas(canvas) || !canvas->isMain)
        return;
    ScreenMetrics::setCanvasWidth(canvas->width);
    ScreenMetrics::setCanvasHeight(canvas->height);
}

}  // namespace

HTMLCanvasElement::HTMLCanvasElement(DomParser* document, HtmlNode* node) : ScriptClass(document, node) {
    width = sideFromAttribute(node, "width", kDefaultWidth);
    height = sideFromAttribute(node, "height", kDefaultHeight);
}

HTMLCanvasElement::~HTMLCanvasElement() {
    if (CanvasHost* host = CanvasHost::current())
        host->canvasDestroyed(this);
}

bool HTMLCanvasElement::prepareFrame() {
    if (!added)
        onAddToDocument();
    if (!context)
        return false;
    context->prepareFrame();
    return true;
}

void HTMLCanvasElement::onAddToDocument() {
    if (JSObjectRef object = scriptObject())
        ScriptObject{scriptContext(), object}.callMethod("onAddToDocument", 0, nullptr);
    adoptAsMain(this);
    added = true;
}

namespace {

// What a new context holds besides its script object, roughly: a 2D context's caches and a WebGL
// context's GL context and buffers measured about 1 MiB and 2.5 MiB, and the picture's pixels
// come on top.
size_t nativeBytesOfContext(const HTMLCanvasElement& canvas, uint32_t type) {
    const size_t base = type == 0 ? size_t(1) << 20 : size_t(5) << 19;
    return base + size_t(std::max(canvas.width, 0)) * size_t(std::max(canvas.height, 0)) * 4;
}

}  // namespace

ObjectRef<CanvasRenderingContext> HTMLCanvasElement::getContext(HTMLCanvasElement* canvas,
                                                                int32_t type, uint32_t attributes) {
    if (!canvas)
        return {};
    // A canvas of the page asked for a context before its first frame added it is added now: a
    // WebGL context that draws straight into the window at once (made in a timer, say) must be
    // placed by the canvas's style, not by its buffer size alone until the next frame.
    if (!canvas->added && canvas->isInDocument())
        canvas->onAddToDocument();
    if (canvas->context) {
        if (canvas->context->contextType() == uint32_t(type))
            return ObjectRef<CanvasRenderingContext>(canvas->context);
        return {};
    }
    CanvasContextFactory make = type >= 0 ? canvasContextFactory(uint32_t(type)) : nullptr;
    if (!make && type >= 0 && uint32_t(type) < CanvasRenderingContext::kTypeCount)
        VELMO_LOGW("HTMLCanvasElement::getContext: no context of type %d in this build", type);
    CanvasRenderingContext* made = make ? make(canvas, attributes) : nullptr;
    canvas->context = made;
    if (made)
        reportNativeMemory(canvas->scriptContext(), nativeBytesOfContext(*canvas, uint32_t(type)));
    return ObjectRef<CanvasRenderingContext>::adopt(made);
}

namespace {

// One side of the canvas: stored, shown by its attribute `shownAs` (none when null: the
// attribute was what changed), told to the screen metrics for the main canvas, and passed to the
// context as the new size.
void setSide(HTMLCanvasElement* canvas, int32_t value, int32_t HTMLCanvasElement::*side, const char* shownAs,
             void (*tellMetrics)(int)) {
    if (!canvas || value < 0 || value == canvas->*side)
        return;
    canvas->*side = value;
    // Straight into the tree: the element's own setAttribute would come back here.
    DocumentParser* parser = shownAs && canvas->document && canvas->node ? canvas->document->parser() : nullptr;
    if (parser)
        parser->setAttribute(canvas->node, shownAs, std::to_string(value).c_str());
    if (canvas->isMain)
        tellMetrics(value);
    if (canvas->context)
        canvas->context->resize(canvas->width, canvas->height);
}

}  // namespace

void HTMLCanvasElement::setWidth(HTMLCanvasElement* canvas, int32_t value) {
    setSide(canvas, value, &HTMLCanvasElement::width, "width", &ScreenMetrics::setCanvasWidth);
}

void HTMLCanvasElement::setHeight(HTMLCanvasElement* canvas, int32_t value) {
    setSide(canvas, value, &HTMLCanvasElement::height, "height", &ScreenMetrics::setCanvasHeight);
}

void HTMLCanvasElement::onAttributeChanged(const std::string& name) {
    if (name == "width")
        setSide(this, sideFromAttribute(node, "width", kDefaultWidth), &HTMLCanvasElement::width, nullptr,
                &ScreenMetrics::setCanvasWidth);
    else if (name == "height")
        setSide(this, sideFromAttribute(node, "height", kDefaultHeight), &HTMLCanvasElement::height, nullptr,
                &ScreenMetrics::setCanvasHeight);
}

std::string HTMLCanvasElement::toDataURL(HTMLCanvasElement* canvas) {
    if (!canvas)
        return {};
    if (canvas->context)
        return canvas->context->toDataURL();
    if (!gPictureEncoder)
        return {};
    int64_t pixels = int64_t(canvas->width) * canvas->height;
    if (pixels <= 0 || pixels > kMaxBlankPicturePixels) {
        if (pixels > 0)
            VELMO_LOGW("HTMLCanvasElement::toDataURL: %dx%d is too large for a blank picture",
                       canvas->width, canvas->height);
        return "data:,";
    }
    std::vector<uint8_t> transparent(size_t(pixels) * 4, 0);
    return gPictureEncoder(transparent.data(), canvas->width, canvas->height);
}

}  // namespace velmo
