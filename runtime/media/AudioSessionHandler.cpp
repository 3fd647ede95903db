/*
 * Turns audio session interruptions into pauses and resumes of the engine. The constructor
 * subscribes one handler to two notifications: the session's interruption and the application
 * becoming active. handleInterruption tells them apart by name. resumeOnBecomingActive carries an
 * ended interruption over to the next activation when the application was not active. destroy,
 * also run by the destructor, removes both observers.
 */
#include "runtime/media/AudioSessionHandler.h"

#include "platform/audio/AVAudioSession.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/media/AudioEngine.h"

namespace velmo {

AudioSessionHandler::AudioSessionHandler(AudioEngine* engine) : engine(engine) {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto handle = [this](const platform::Notification& n) { handleInterruption(n); };
    interruptionObserver = center.addObserver(platform::AVAudioSessionInterruptionNotification, handle);
    activeObserver = center.addObserver(platform::UIApplicationDidBecomeActiveNotification, handle);
}

AudioSessionHandler::~AudioSessionHandler() {
    destroy();
}

void AudioSessionHandler::handleInterruption(const platform::Notification& notification) {
    if (notification.name == platform::AVAudioSessionInterruptionNotification) {
        auto type = notification.userInfo.find(platform::AVAudioSessionInterruptionTypeKey);
        // A missing type key gives -1, which matches neither case below, so the notification is
        // ignored.
        int64_t kind = type == notification.userInfo.end() ? -1 : type->second.asInteger();
        if (kind == platform::AVAudioSessionInterruptionTypeBegan) {
            // A new interruption cancels a resume still waiting for activation, so the engine
            // stays paused until this one ends.
            resumeOnBecomingActive = false;
            engine->onInterruption(true);
        } else if (kind == platform::AVAudioSessionInterruptionTypeEnded) {
            if (platform::UIApplication::shared().applicationState() == platform::UIApplicationState::Active)
                engine->onInterruption(false);
            else
                resumeOnBecomingActive = true;
        }
        return;
    }
    if (notification.name == platform::UIApplicationDidBecomeActiveNotification && resumeOnBecomingActive) {
        resumeOnBecomingActive = false;
        engine->onInterruption(false);
    }
}

void AudioSessionHandler::destroy() {
    auto& center = platform::NotificationCenter::defaultCenter();
    if (interruptionObserver)
        center.removeObserver(interruptionObserver);
    if (activeObserver)
        center.removeObserver(activeObserver);
    // Zeroing the ids makes a second call, such as the destructor's after an explicit destroy,
    // remove nothing.
    interruptionObserver = activeObserver = 0;
}

}  // namespace velmo
