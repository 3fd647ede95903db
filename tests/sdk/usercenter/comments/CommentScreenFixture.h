#pragma once
// The comment pages over their own loopback SDK server, as the user centre's tests have them
// (UserCentreFixture: the SDK's real bundle, a signed-in session, the stepped clock, the driver),
// with the icons drawn into the bundle as the build draws them, the emoji data manager
// registered as the SDK's start registers it, and the windows laid out before each step, as the
// host does each frame. A fixture of the 375 × 812 profile says so in screenSize.

#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/UIKeyboard.h"
#include "sdk/usercenter/UserCentreFixture.h"
#include "sdk/usercenter/comments/QxStickerDataManager.h"

namespace velmo::test {

class CommentScreenFixture : public UserCentreFixture {
protected:
    virtual platform::CGSize screenSize() const { return platform::CGSize{375, 667}; }
    float screenHeight() const override { return screenSize().height; }

    void SetUp() override {
        UserCentreFixture::SetUp();
        paintIcons();
        sdk::registerStickerDataManager();
        driver.setSettle([this] {
            waitForReplies();
            for (platform::UIWindow* window : platform::UIApplication::shared().windows())
                window->layoutIfNeeded();
        });
    }
    void TearDown() override {
        UserCentreFixture::TearDown();
        platform::resetKeyboardState();
    }

    // Whether the image shows the pixels of that bundle image.
    static bool showsImage(const std::shared_ptr<platform::UIImage>& image, const std::string& name) {
        std::shared_ptr<platform::UIImage> expected = sdk::sdkImageNamed(name);
        return image && expected && image->rgba() == expected->rgba() && image->width() == expected->width();
    }
};

}  // namespace velmo::test
