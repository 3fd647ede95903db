#pragma once
// What canvas elements need of the native context: the main-canvas rule. The native context
// implements it (and owns the rule); tests implement it with small hosts of their own. There is
// one host at a time (`current()`). Main thread only.

#include "runtime/core/CurrentInstance.h"

namespace velmo {

class HTMLCanvasElement;

class CanvasHost : public CurrentInstance<CanvasHost> {
public:
    // Offers `canvas` as the main canvas (it was added to the document, or got its first
    // context while in it); true when the host had none, also when it then kept this one from
    // becoming main.
    virtual bool adoptMainCanvas(HTMLCanvasElement* canvas) = 0;
    // A canvas is being destroyed: the host forgets it if it was the main canvas.
    virtual void canvasDestroyed(HTMLCanvasElement* canvas) {}

protected:
    CanvasHost() = default;
    virtual ~CanvasHost() = default;
};

}  // namespace velmo
