#pragma once
// Stands for AVFoundation's AVAudioSession as the audio engine uses it: the shared session, its
// category and its activation, and the interruption notification. A Linux desktop has no system
// that arbitrates sound between applications, so the session only records what it was told:
// the category, whether it is active, and how often each call came. Nothing here ever begins an
// interruption; a host or a test posts AVAudioSessionInterruptionNotification on the default
// notification centre with the type under AVAudioSessionInterruptionTypeKey (1 began, 0 ended),
// as the system would. Tests can make the calls fail with a description, to see the engine log
// it. Reset with the process. Main thread only.

#include <cstdint>
#include <string>

namespace velmo::platform {

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionInterruptionNotification =
    "AVAudioSessionInterruptionNotification";
inline constexpr const char* AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr int64_t AVAudioSessionInterruptionTypeEnded = 0;
inline constexpr int64_t AVAudioSessionInterruptionTypeBegan = 1;
inline constexpr uint32_t AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1;

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    // setCategory:error:. False with the error's description when failing.
    bool setCategory(const std::string& category, std::string& error);
    // setActive:withOptions:error: (setActive:error: is options 0).
    bool setActive(bool active, uint32_t options, std::string& error);

    const std::string& category() const { return currentCategory; }
    bool isActive() const { return active; }
    uint32_t lastActiveOptions() const { return activeOptions; }
    int activationCount() const { return activations; }
    int deactivationCount() const { return deactivations; }

    // Tests: every call fails with this description while it is not empty.
    void setFailure(const std::string& description) { failure = description; }
    // A new session: no category, inactive, no counts, no failure.
    void reset();

private:
    std::string currentCategory;
    std::string failure;
    uint32_t activeOptions = 0;
    int activations = 0;
    int deactivations = 0;
    bool active = false;
};

}  // namespace velmo::platform
