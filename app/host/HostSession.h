#pragma once
// What both hosts share: the application around the runtime (main screen, key window, root view
// controller, the facade and its game start), the shell-message transcript, scripted input and
// one display frame. A host adds only its screen: where presented pictures go, where time comes
// from, and where its events come from.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/host/HostOptions.h"
#include "app/host/SampleCanvas.h"
#include "platform/uikit/UIView.h"

namespace velmo::platform {
class EAGLPresentTarget;
}

namespace velmo {
class VelmoNativeIOS;
class VelmoNativePlayer_ios;
}  // namespace velmo

namespace velmo::host {

// One scripted input event, applied before the display frame of its number.
struct InputEvent {
    enum class Type {
        TouchBegan, TouchMoved, TouchEnded, TouchCancelled,
        Pause, Resume, Activate, Resign, Background, Foreground, MemoryWarning,
    };
    int frame = 0;
    Type type = Type::Pause;
    uint64_t id = 0;
    float x = 0, y = 0;  // window points
};

// Parses the input file's JSON array. False, with the reason, for anything malformed; nothing is
// applied then.
bool parseInputEvents(const std::string& json, std::vector<InputEvent>& events, std::string& error);

class HostSession {
public:
    HostSession();
    ~HostSession();

    // Sets the screen, makes the window and the runtime, starts the game and evaluates the
    // entry script. `screen` receives presented pictures.
    bool start(const HostOptions& options, platform::EAGLPresentTarget* screen, std::string& error);
    // One display frame at `timestamp` seconds: the main queue, the input of this frame, then
    // the display link.
    void runFrame(int frame, double timestamp);
    // Touches and application events from the host's own event source.
    void sendTouch(platform::UITouchPhase phase, uint64_t id, float x, float y, double timestamp);
    void apply(const InputEvent& event, double timestamp);
    // The window changed size, in points.
    void resize(float widthPoints, float heightPoints);
    void stop();

    VelmoNativePlayer_ios* player() const;
    // A line for the transcript: a shell message the runtime sent.
    void recordShellMessage(const std::string& name, const std::string& value);

private:
    std::unique_ptr<VelmoNativeIOS> facade;
    std::shared_ptr<platform::UIViewController> controller;
    std::vector<InputEvent> input;
    size_t nextInput = 0;
    FILE* transcript = nullptr;
    int currentFrame = 0;
    SampleCanvas sample;
    bool sampleOn = false;
};

}  // namespace velmo::host
