#pragma once
// What a canvas element knows of the drawing context it makes: its type, its size, its picture as
// a data URL, and what it does once a frame as the main canvas's context. The graphics floor
// implements it (the WebGL context, the 2D context); the canvas finds how to make a context of a
// type in a table that each kind of context registers itself in at start-up, so the DOM needs
// nothing of the graphics code.
//
// The context holds its canvas (both counts); the canvas points at its context without a count,
// and the context clears that pointer when it is destroyed. Main thread only.

#include <cstdint>
#include <string>

#include "runtime/script/CoreObject.h"

namespace velmo {

class HTMLCanvasElement;

class CanvasRenderingContext : public CoreObject {
    VELMO_NATIVE_CLASS(CanvasRenderingContext, CoreObject)

    // The context types getContext knows.
    enum Type : uint32_t { kType2d = 0, kTypeWebGL = 1 };
    static constexpr uint32_t kTypeCount = 2;

    virtual uint32_t contextType() const = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
    virtual std::string toDataURL() = 0;
    // The main canvas's context, once a frame: a 2D context flushes its drawing, attaches itself
    // to the window GL context and hands it its surface texture; a WebGL context draws into the
    // window (a child context has its picture presented by the window).
    virtual void prepareFrame() = 0;
};

// Makes a context of one type for the canvas with the attribute bits (one reference for the
// caller); null when it cannot.
using CanvasContextFactory = CanvasRenderingContext* (*)(HTMLCanvasElement* canvas,
                                                           uint32_t attributes);

// The factory of each context type, set at start-up by the code that builds that type (null:
// canvases make no context of that type).
void setCanvasContextFactory(uint32_t type, CanvasContextFactory make);
CanvasContextFactory canvasContextFactory(uint32_t type);

// Encodes RGBA pixels as a PNG data URL: what toDataURL answers for a canvas without a context
// (its size, every pixel transparent). Set at start-up by the image code (null: such a canvas
// answers "").
using CanvasPictureEncoder = std::string (*)(const uint8_t* rgba, int32_t width, int32_t height);
void setCanvasPictureEncoder(CanvasPictureEncoder encode);

}  // namespace velmo
