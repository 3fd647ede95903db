#pragma once
// What the canvas contexts need of the native context that owns them: the window GL context
// that WebGL draws into or makes its children under, the runtime mode (a mini-game never draws
// straight into the window), and the main-canvas adoption that a canvas's first getContext
// offers. The native context implements it; tests implement it with small hosts of their own.
//
// There is one host at a time, reachable process-wide through `current()`, as the native
// context itself is: a host becomes current when it is constructed and stops being current when
// it is destroyed. Main thread only.

namespace velmo {

class GLContext;
class HTMLCanvasElement;

class GraphicsHost {
public:
    // The live host, or null.
    static GraphicsHost* current();

    // The window GL context (the root of every GL context); null before it exists.
    virtual GLContext* windowGLContext() = 0;
    // Runtime mode: 1 mini-game, 2 mini-game with the browser environment, else 0.
    virtual int runtimeMode() const = 0;
    // Offers `canvas` as the main canvas; true when the host had none (also when it then kept
    // this one from becoming main).
    virtual bool adoptMainCanvas(HTMLCanvasElement* canvas) = 0;
    // A canvas is being destroyed: the host forgets it if it was the main canvas.
    virtual void canvasDestroyed(HTMLCanvasElement* canvas) {}

protected:
    GraphicsHost();
    virtual ~GraphicsHost();
    GraphicsHost(const GraphicsHost&) = delete;
    GraphicsHost& operator=(const GraphicsHost&) = delete;
};

}  // namespace velmo
