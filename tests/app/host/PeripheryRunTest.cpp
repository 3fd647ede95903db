// The text input box and the sensors in a headless run driven by an input file: what the game's
// scripts hear.

#include <gtest/gtest.h>

#include <fstream>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "HostRunSupport.h"
#include "TestTempDir.h"
#include "app/host/HostSession.h"
#include "platform/foundation/AppFolders.h"

namespace velmo::test {
namespace {

// Each input event lands at its frame as the game's scripts would hear it, and the transcript's
// "@onTips" messages are the record checked at the end.
TEST(PeripheryRunTest, TypedTextAndSensorReadingsReachTheGame) {
    keepMesaDriverLoaded();
    AppHome home;
    // The script wraps the shell's invokeCallback: "RTGlobalEvent" messages become tips, and
    // anything else goes on to the previous callback, if there was one. It opens the box with code
    // 1 and the value 42, and starts the sensor.
    std::string script = home / "entry.js";
    std::ofstream(script) << kTipsScript << R"(
        var shellCallback = velmo_native.invokeCallback;
        velmo_native.invokeCallback = function (json) {
            var message = JSON.parse(json);
            if (message.functionName === 'RTGlobalEvent')
                tip(message.value);
            else if (shellCallback)
                shellCallback.call(velmo_native, json);
        };
        input.show(1, 42, JSON.stringify({x: 10, y: 20, w: 200, h: 30, maxLength: -1, font_size: 16}));
        velmo_native.startSensor(1, 1);
    )";
    std::string input = home / "input.json";
    // Text arrives in two pieces, at frames 3 and 4, so the box's value grows from "a" to "abc".
    // The return key comes next, then one reading from each sensor.
    std::ofstream(input) << R"([
        {"frame": 3, "type": "text", "text": "a"},
        {"frame": 4, "type": "text", "text": "bc"},
        {"frame": 5, "type": "key", "key": "return"},
        {"frame": 6, "type": "sensor", "kind": "accelerometer", "values": [0, -1, 0]},
        {"frame": 7, "type": "sensor", "kind": "gyroscope", "values": [1, 2, 3]}
    ])";
    std::string transcript = home / "transcript.jsonl";
    // Ten frames cover every event above, and the last one is at frame 7.
    std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                      "--size", "320x480", "--frames", "10", "--input", input,
                                      "--transcript", transcript};
    ASSERT_EQ(runProgramHere(args), 0);
    // Return is heard as notify code 2 with the box's 42. Only the accelerometer reading comes
    // back, as an AccelerometerChange command; the gyroscope reading at frame 7 adds no tip.
    EXPECT_EQ(shellTips(transcript), (std::vector<std::string>{
                                    "notify 1 a",
                                    "notify 1 abc",
                                    "notify 2 42",
                                    R"({"cmd": "AccelerometerChange","data":{"x":0.0,"y":-1.0,"z":0.0}})",
                                }));
}

// The open box over the game's picture: the typed text in the box's colour with the caret after
// it, at the script's place.
TEST(PeripheryRunTest, TheOpenBoxShowsOverTheGame) {
    keepMesaDriverLoaded();
    AppHome home;
    std::string script = home / "entry.js";
    std::ofstream(script) << R"(
        var canvas = velmo_native.createCanvas(true);
        var ctx = canvas.getContext('2d');
        ctx.fillStyle = '#336699';
        ctx.fillRect(0, 0, 4000, 4000);
        velmo_native.textInput.show(1, 1, JSON.stringify({x: 20, y: 40, w: 200, h: 30, maxLength: -1,
                                                          font_size: 18, font_color: 0xffffff}));
    )";
    std::string input = home / "input.json";
    // The text comes at frame 3, three frames before the dump at frame 6.
    std::ofstream(input) << R"([{"frame": 3, "type": "text", "text": "abc"}])";
    std::string shot = home / "box.png";
    // "--scale 1" makes the dumped picture 120 x 80 pixels, the same as the points given to
    // "--size".
    std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                      "--size", "120x80", "--scale", "1", "--frames", "6", "--input", input,
                                      "--dump-frame", "6:" + shot};
    ASSERT_EQ(runProgramHere(args), 0);
    Picture picture;
    ASSERT_TRUE(loadPNG(shot, picture));
    // Text edges may fall differently with another pango or freetype: a few edge pixels may.
    EXPECT_TRUE(matchesGolden(picture, "textinput_open_box.png", 2, 0.01));
}

// Each bad event must make the whole parse fail, and the error must hold that case's reason. The
// well-formed list after the loop shows what parses.
TEST(PeripheryRunTest, MalformedPeripheryEventsAreRefusedWithTheirReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // In order, the cases are: compose without text; a keyboard frame without height; a height of
    // 1e9; a negative duration; an unknown sensor kind; two values; a string among the values; and
    // a numeric "error".
    const Case cases[] = {
        {R"([{"frame": 1, "type": "compose"}])", "wants \"text\""},
        {R"([{"frame": 1, "type": "keyboardFrame", "x": 0, "y": 1, "width": 2}])", "x, y, width and height"},
        {R"([{"frame": 1, "type": "keyboardFrame", "x": 0, "y": 1, "width": 2, "height": 1e9}])", "width and height"},
        {R"([{"frame": 1, "type": "keyboardFrame", "x": 0, "y": 1, "width": 2, "height": 3, "duration": -1}])",
         "duration"},
        {R"([{"frame": 1, "type": "sensor", "kind": "barometer", "values": [1, 2, 3]}])", "a sensor event wants"},
        {R"([{"frame": 1, "type": "sensor", "kind": "gyroscope", "values": [1, 2]}])", "a sensor event wants"},
        {R"([{"frame": 1, "type": "sensor", "kind": "gyroscope", "values": [1, "2", 3]}])", "a sensor event wants"},
        {R"([{"frame": 1, "type": "sensor", "kind": "gyroscope", "error": 5}])", "a sensor event wants"},
    };
    for (const Case& k : cases) {
        std::vector<host::InputEvent> events;
        std::string error;
        EXPECT_FALSE(host::parseInputEvents(k.json, events, error)) << k.json;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.json << ": " << error;
    }
    // These are the accepted forms of the same kinds: a compass reading, an "error" given as a
    // string, a full keyboard frame with a duration, and compose with text.
    std::vector<host::InputEvent> events;
    std::string error;
    ASSERT_TRUE(host::parseInputEvents(
        R"([{"frame": 1, "type": "sensor", "kind": "compass", "values": [-1, 42, 5]},
            {"frame": 2, "type": "sensor", "kind": "gyroscope", "error": "broken"},
            {"frame": 3, "type": "keyboardFrame", "x": 0, "y": 260, "width": 320, "height": 220, "duration": 0.25},
            {"frame": 4, "type": "compose", "text": "ni"}])",
        events, error))
        << error;
    // Events keep the order of the list, so index 0 is the compass, 1 the failed gyroscope, 2 the
    // keyboard frame and 3 the compose.
    EXPECT_EQ(events[0].sensor, host::InputEvent::kCompassSensor);
    EXPECT_DOUBLE_EQ(events[0].values[1], 42);
    // A sensor event with a string "error" parses as a failure, and that string becomes the
    // event's text.
    EXPECT_TRUE(events[1].failed);
    EXPECT_EQ(events[1].text, "broken");
    EXPECT_FLOAT_EQ(events[2].height, 220);
    EXPECT_DOUBLE_EQ(events[2].duration, 0.25);
    EXPECT_EQ(events[3].text, "ni");
}

}  // namespace
}  // namespace velmo::test
