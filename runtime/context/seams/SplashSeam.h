#pragma once
// The start-up logo, drawn over the window after the main canvas. Main thread, inside the
// runtime's GL context scope.

namespace velmo {

class GLContext;

class ContextSplash {
public:
    virtual ~ContextSplash() = default;
    virtual void draw(GLContext* window, float dt) {}
    virtual void finish() {}
    virtual void pause() {}
    virtual void resume() {}
};

}  // namespace velmo
