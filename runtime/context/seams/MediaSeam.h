#pragma once
// What the native context's media holder needs of the audio engine: advanced once a tick, paused
// and resumed with the runtime. runtime/media implements it; without one the runtime is silent,
// not down. Main thread only.

namespace velmo {

class ContextAudioEngine {
public:
    virtual ~ContextAudioEngine() = default;
    // Once a tick: the engine's own clock decides how much sound has passed.
    virtual void update() {}
    virtual void pauseAll() {}
    virtual void resumeAll() {}
};

}  // namespace velmo
