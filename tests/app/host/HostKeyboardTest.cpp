// Keyboard input from the headless host's input file reaches the first responder: a tap starts
// editing a text field, "text" events type into it, the editing keys move the caret and delete,
// and the return key reaches shouldReturn.

#include <gtest/gtest.h>

#include <fstream>

#include "TestTempDir.h"
#include "app/host/HostSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// Records each delegate callback as a string so the test can compare the exact sequence, and
// returns true from both so every edit and the return go through.
struct Typing : UITextFieldDelegate {
    std::vector<std::string> calls;
    bool shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& text) override {
        calls.push_back("change '" + text + "'");
        return true;
    }
    bool textFieldShouldReturn(UITextField& field) override {
        calls.push_back("return with '" + field.text() + "'");
        return true;
    }
};

// An application whose only window holds one text field.
class FieldApplication : public UIApplicationDelegate {
public:
    explicit FieldApplication(Typing& typing) : typing(typing) {}
    bool didFinishLaunching(const Value::Dictionary&) override {
        // The field's frame spans x 20..355 and y 100..144, so the tap at (40, 120) in the input
        // file lands inside it.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        field = std::make_shared<UITextField>(CGRectMake(20, 100, 335, 44));
        field->setDelegate(&typing);
        window->addSubview(field);
        window->makeKeyAndVisible();
        return true;
    }
    // The field keeps only a raw pointer to this delegate, so the Typing object must outlive the
    // session and the field, which is why the test declares it outside the session's scope.
    Typing& typing;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextField> field;
};

TEST(HostKeyboardTest, InputFileTypesAbReturnIntoATextField) {
    TempDir dir;
    std::string input = dir / "input.json";
    // The frame 1 text arrives before any field is editing and is dropped. After the tap, "a" and
    // "bc" give "abc". Backspace leaves "ab". Home then shift+right selects "a", and typing "x"
    // replaces it to give "xb". End then left puts the caret between "x" and "b", and delete
    // removes "b", leaving "x".
    std::ofstream(input) << R"([{"frame": 1, "type": "text", "text": "lost"},
                              {"frame": 2, "type": "touchBegan", "id": 1, "x": 40, "y": 120},
                              {"frame": 2, "type": "touchEnded", "id": 1, "x": 40, "y": 120},
                              {"frame": 3, "type": "text", "text": "a"},
                              {"frame": 3, "type": "text", "text": "bc"},
                              {"frame": 4, "type": "key", "key": "backspace"},
                              {"frame": 4, "type": "key", "key": "home"},
                              {"frame": 4, "type": "key", "key": "right", "shift": true},
                              {"frame": 4, "type": "text", "text": "x"},
                              {"frame": 4, "type": "key", "key": "up"},
                              {"frame": 4, "type": "key", "key": "down"},
                              {"frame": 4, "type": "key", "key": "home"},
                              {"frame": 4, "type": "key", "key": "end"},
                              {"frame": 4, "type": "key", "key": "left"},
                              {"frame": 4, "type": "key", "key": "delete"},
                              {"frame": 5, "type": "key", "key": "return"}])";
    Typing typing;
    // The factory lambda sets this when start creates the delegate, so the test can reach the
    // field afterwards; the session owns the object itself.
    FieldApplication* application = nullptr;
    {
        host::HostSession session;
        host::HostOptions options;
        options.inputPath = input;
        std::string error;
        ASSERT_TRUE(session.start(options, nullptr,
                                  [&]() -> std::unique_ptr<UIApplicationDelegate> {
                                      auto made = std::make_unique<FieldApplication>(typing);
                                      application = made.get();
                                      return made;
                                  },
                                  error))
            << error;
        // Runs frames 1 through 6 on a 60 Hz clock, one frame past the last event at frame 5, so
        // the return key has been delivered before the field text is checked.
        for (int frame = 1; frame <= 6; ++frame)
            session.runFrame(frame, frame / 60.0);
        ASSERT_TRUE(application);
        EXPECT_EQ(application->field->text(), "x");
    }
    // Backspace and forward delete both report an empty replacement, while home, end, left, up and
    // down report nothing. This check runs after the session has been destroyed, which works only
    // because typing outlives it.
    EXPECT_EQ(typing.calls, (std::vector<std::string>{"change 'a'", "change 'bc'", "change ''", "change 'x'",
                                                      "change ''", "return with 'x'"}))
        << "text before the tap reaches no one";
}

TEST(HostKeyboardTest, MalformedKeyboardEventsAreRefused) {
    // Each input either lacks the text string, gives it the wrong JSON type, names a key outside
    // the accepted set, or gives shift a non-boolean value.
    const char* cases[] = {
        R"([{"frame": 1, "type": "text"}])",
        R"([{"frame": 1, "type": "text", "text": 5}])",
        R"([{"frame": 1, "type": "key", "key": "escape"}])",
        R"([{"frame": 1, "type": "key", "key": "pageup"}])",
        R"([{"frame": 1, "type": "key", "key": "left", "shift": 1}])",
    };
    for (const char* json : cases) {
        std::vector<host::InputEvent> events;
        std::string error;
        // Parsing must reject every case and leave a non-empty message.
        EXPECT_FALSE(host::parseInputEvents(json, events, error)) << json;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace velmo::test
