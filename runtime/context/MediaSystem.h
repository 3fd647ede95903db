#pragma once
// The native context's holder of the audio engine: made by init (through the start-up factory),
// advanced once a tick, paused and resumed with the runtime, deleted with the system. Without an
// audio engine (none built, or no device) every call does nothing: the runtime goes silent, not
// down. Main thread only.

#include <memory>

#include "runtime/context/ContextSubsystem.h"

namespace velmo {

class ContextAudioEngine;
class GLContext;

class MediaSystem final : public ContextSubsystem {
public:
    explicit MediaSystem(NativeContext* context);
    ~MediaSystem() override;

    // Makes the audio engine when there is none; whether one exists.
    bool init() override;
    void update(float dt) override;
    // Draws media over the finished frame (a video); true when something was drawn.
    bool drawOverlay(GLContext* window);
    void pause();
    void resume();
    ContextAudioEngine* getAudioEngine() const { return audioEngine.get(); }

private:
    std::unique_ptr<ContextAudioEngine> audioEngine;
};

}  // namespace velmo
