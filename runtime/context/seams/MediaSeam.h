#pragma once
// What the native context's media holder needs of the audio engine: advanced once a tick, paused
// and resumed with the runtime. runtime/media implements it; without one the runtime is silent,
// not down. Main thread only.

namespace velmo {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual void update(float dt) {}
    virtual void pauseAll() {}
    virtual void resumeAll() {}
};

}  // namespace velmo
