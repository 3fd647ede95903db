#pragma once
// A script world with the "TextInput" class and an InputBoxImp on a root view of its own: the
// script's `log` lists every "notify" and "wxnotify" call as "n<code>:<value>" / "wx<code>:<value>".
// The screen is 320 x 480 points; a script pixel is a view point.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/overlays/InputBoxes.h"
#include "runtime/overlays/TextInput.h"
#include "runtime/overlays/VelmoWXKeyboard.h"
#include "runtime/script/ScriptTestContext.h"
#include "ViewsTestContext.h"

namespace velmo::test {

class FakeTextInputPlayer final : public TextInputPlayer {
public:
    explicit FakeTextInputPlayer(std::shared_ptr<platform::UIView> root, std::vector<KeyboardOffset>* offsets)
        : root(std::move(root)), offsets(offsets) {}
    std::shared_ptr<platform::UIView> rootView() override { return root; }
    float contentScaleFactor() override { return 2; }
    void offsetForKeyBoard(float offset, bool visible) override { offsets->push_back({offset, visible}); }

private:
    std::shared_ptr<platform::UIView> root;
    std::vector<KeyboardOffset>* offsets;
};

class TextInputTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        platform::UIScreen::setMain(320, 480, 2);
        ScreenMetrics::setViewSize(2, 320, 480);
        root = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, 480));
        // Five views under the boxes, as the root view holds the container and its kin.
        for (int i = 0; i < 5; ++i)
            root->addSubview(std::make_shared<platform::UIView>());
        system = std::make_unique<TextInputSystem>(std::make_unique<FakeTextInputPlayer>(root, &offsets));
        system->create();
        registerTextInputClass(ctx, global());
        setGlobal("ti", getScriptObject(ctx, system->scriptObject()));
        eval(R"(
            var log = [];
            ti.notify = function (code, value) { log.push('n' + code + ':' + value); };
            ti.wxnotify = function (code, value) { log.push('wx' + code + ':' + value); };
        )");
    }
    void TearDown() override {
        system.reset();
        root.reset();
        platform::MainQueue::discardAll();
        ScriptTest::TearDown();
        platform::ProcessReset::runAll();
    }

    // The script's log since the last call, joined with "|".
    std::string takeLog() {
        std::string text = evalString("log.join('|')");
        eval("log = []");
        return text;
    }
    // The options reach the script as a string of their own, whatever they hold.
    void show(int kind, int id, const std::string& options) {
        setGlobal("options", makeJsStringValue(ctx, options));
        eval("ti.show(" + std::to_string(kind) + ", " + std::to_string(id) + ", options)");
    }
    void type(const std::string& text) { platform::UIApplication::shared().insertText(text); }
    InputBoxImp& imp() { return system->inputBox(); }
    VelmoInputBoxIOS& boxes() { return *imp().manager(); }
    VelmoWXKeyboard& bar() { return *imp().keyboardBar(); }

    std::shared_ptr<platform::UIView> root;
    std::vector<KeyboardOffset> offsets;
    std::unique_ptr<TextInputSystem> system;
};

}  // namespace velmo::test
