#pragma once
// The headless host's input file: a JSON array of events, each applied before the display frame
// of its number (touches, the application's life cycle, the network, typed text and
// compositions, keys, the keyboard's frame, sensor readings, messages from the shell, and URLs
// another application opens this one with). Pure parsing; the session applies them.

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::host {

// One scripted input event, applied before the display frame of its number.
struct InputEvent {
    enum class Type {
        TouchBegan, TouchMoved, TouchEnded, TouchCancelled,
        Pause, Resume, Activate, Resign, Background, Foreground, MemoryWarning, Network,
        Text, Key, Compose, KeyboardFrame, Sensor, ShellMessage, OpenURL,
    };
    // The keys a "key" event names besides text: the return key types "\n"; Escape dismisses
    // the video shown over the game; the delete, arrow, Home and End keys edit and move the caret
    // (with `shift`, the selection's end).
    enum class Key { Return, Backspace, Escape, Delete, Left, Right, Home, End, Up, Down };
    int frame = 0;
    Type type = Type::Pause;
    uint64_t id = 0;
    float x = 0, y = 0;  // window points
    uint32_t reachability = 0;  // Network: the reachability flags of the new state
    // Text: what was typed; Compose: the marked text; Sensor: an error; ShellMessage: the JSON
    // text {"functionName", "value"} handed to the scripts' invokeCallback as the shell would;
    // OpenURL: the URL ("url")
    std::string text;
    // OpenURL: the application that opened it ("source", empty when the system names none)
    std::string source;
    Key key = Key::Return;      // Key
    bool shift = false;         // Key: held with shift
    // KeyboardFrame: the keyboard's end frame in screen points (x, y as x, y; width, height) and
    // the animation's seconds.
    float width = 0, height = 0;
    double duration = 0;
    // Sensor: the sensor (platform::MotionKind; the compass as kCompassSensor) and its values
    // (x, y, z; a heading's true and magnetic heading and accuracy), or `text` as its failure.
    static constexpr int kCompassSensor = -1;
    int sensor = 0;
    double values[3] = {0, 0, 0};
    bool failed = false;

    static InputEvent of(Type type) {
        InputEvent event;
        event.type = type;
        return event;
    }
};

// Parses the input file's JSON array. False, with the reason, for anything malformed; nothing is
// applied then.
bool parseInputEvents(const std::string& json, std::vector<InputEvent>& events, std::string& error);

}  // namespace velmo::host
