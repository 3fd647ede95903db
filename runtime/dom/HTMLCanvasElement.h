#pragma once
// The canvas element: its size, its main-canvas mark, and the rendering context that
// getContext makes on first request (a 2D context or a WebGL context, never both). The context
// holds the canvas (its reference count only); the canvas points at its context without a count, and the
// context clears that pointer when it is destroyed, after which a new getContext may make
// another. A canvas becomes the native context's main canvas at most once: when it is made as
// the main canvas, or when it is added to the document, which a canvas of the page is at its first
// getContext if no frame added it before.

#include <cstdint>
#include <string>

#include "runtime/dom/CanvasRenderingContext.h"
#include "runtime/dom/Node.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class HTMLCanvasElement : public ScriptClass<HTMLCanvasElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLCanvasElement, HTMLElement)

    // A detached canvas (no document, no node), 300 × 150: the form the native API's
    // createCanvas makes.
    HTMLCanvasElement() : HTMLCanvasElement(nullptr, nullptr) {}
    // A canvas of the page takes its size from its "width" and "height" attributes, as a
    // browser's does: games written for browsers size their canvas in the markup.
    HTMLCanvasElement(DomParser* document, HtmlNode* node);
    // The host forgets a main canvas that goes.
    ~HTMLCanvasElement() override;

    // As the main canvas, each tick: runs the pending add to the document, then lets the context
    // prepare the frame. False without a context: nothing is presented this frame.
    bool prepareFrame();

    // The script class "HTMLCanvasElement" (width and height with setters, toDataURL).
    static JSClassRef scriptClass();

    // Calls the script object's "onAddToDocument", offers the canvas as the main canvas, and
    // marks it added.
    void onAddToDocument() override;
    // "width" and "height" set or removed by a script size the canvas (an absent or unreadable
    // value is the default 300 or 150), with or without a context.
    void onAttributeChanged(const std::string& name) override;

    // The canvas's context of `type` (0 2D, 1 WebGL) with one reference for the caller, made on
    // the first request with the attribute bits (1 alpha, 2 antialias, 4 depth, 8 stencil; WebGL
    // only); null when the canvas already has a context of another type or the type is unknown.
    static ObjectRef<CanvasRenderingContext> getContext(HTMLCanvasElement* canvas, int32_t type,
                                                        uint32_t attributes);
    // A negative value or the current one changes nothing; otherwise the size is stored (and
    // shown by the element's attribute), a main canvas tells the screen metrics, and a context is
    // resized to the new size.
    static void setWidth(HTMLCanvasElement* canvas, int32_t value);
    static void setHeight(HTMLCanvasElement* canvas, int32_t value);
    // The context's picture as a data URL; without a context, a PNG of the canvas's size with
    // every pixel transparent ("data:," for an empty canvas or one over 2^24 pixels).
    static std::string toDataURL(HTMLCanvasElement* canvas);

    bool isMain = false;
    bool added = false;
    int32_t width = 300;
    int32_t height = 150;
    CanvasRenderingContext* context = nullptr;  // not counted
};

}  // namespace velmo
