/*
 * Forwards the context's init, tick, overlay, pause and resume calls to the audio engine that the
 * shared factory makes. Every call does nothing when no engine exists.
 */
#include "runtime/context/MediaSystem.h"

#include "runtime/context/NativeContextFactories.h"

namespace velmo {

MediaSystem::MediaSystem(NativeContext* context) : ContextSubsystem(context) {}

MediaSystem::~MediaSystem() = default;

bool MediaSystem::init() {
    // A second init keeps the engine it already has. With no factory registered, the engine stays
    // null and init returns false.
    if (!audioEngine && NativeContextFactories::shared().audioEngine)
        audioEngine = NativeContextFactories::shared().audioEngine(*context);
    return audioEngine != nullptr;
}

void MediaSystem::update(float dt) {
    if (audioEngine)
        audioEngine->update();
}

bool MediaSystem::drawOverlay(GLContext* window) {
    return audioEngine && audioEngine->drawOverlay(window);
}

void MediaSystem::pause() {
    if (audioEngine)
        audioEngine->pauseAll();
}

void MediaSystem::resume() {
    if (audioEngine)
        audioEngine->resumeAll();
}

}  // namespace velmo
