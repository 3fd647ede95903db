#pragma once
// The engine's observer of the audio session and the application (the session handler): an
// interruption that begins pauses the engine; one that ends while the application is active
// resumes it at once, otherwise when the application next becomes active. Observes the default
// notification centre from construction to destroy. Main thread only.

#include "platform/foundation/NotificationCenter.h"

namespace velmo {

class AudioEngine;

class AudioSessionHandler {
public:
    explicit AudioSessionHandler(AudioEngine* engine);
    ~AudioSessionHandler();
    AudioSessionHandler(const AudioSessionHandler&) = delete;
    AudioSessionHandler& operator=(const AudioSessionHandler&) = delete;

    void handleInterruption(const platform::Notification& notification);
    // Stops observing; idempotent.
    void destroy();

private:
    AudioEngine* engine;
    bool resumeOnBecomingActive = false;
    platform::NotificationCenter::ObserverId interruptionObserver = 0;
    platform::NotificationCenter::ObserverId activeObserver = 0;
};

}  // namespace velmo
