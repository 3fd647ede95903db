#pragma once
// What the native context's media holder needs of the audio engine: advanced once a tick, paused
// and resumed with the runtime, and its video drawn over the finished frame. runtime/media
// implements it; without one the runtime is silent, not down. Main thread only.

namespace velmo {

class GLContext;

class ContextAudioEngine {
public:
    virtual ~ContextAudioEngine() = default;
    // Once a tick: the engine's own clock decides how much sound has passed.
    virtual void update() {}
    // After the game's frame and the splash: draws what media shows over the game (a video);
    // true when it drew, so the window is presented this tick.
    virtual bool drawOverlay(GLContext* window) { return false; }
    virtual void pauseAll() {}
    virtual void resumeAll() {}
};

}  // namespace velmo
