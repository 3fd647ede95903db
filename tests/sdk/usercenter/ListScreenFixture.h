#pragma once
// The list screens over the account screens' world (LoginScreenFixture: the SDK's real bundle,
// its own loopback SDK server, a 375 × 667 screen and the driver on the stepped clock), with the
// list classes registered, a signed-in player, and small stand-in pictures of one colour each
// for the images the tests look at.

#include <memory>
#include <string>

#include "platform/uikit/UIGraphicsContext.h"
#include "sdk/account/LoginScreenFixture.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/usercenter/ListScreens.h"

namespace velmo::test {

class ListScreenFixture : public LoginScreenFixture {
protected:
    void SetUp() override {
        LoginScreenFixture::SetUp();
        sdk::registerListClasses();
        sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
        host = std::make_shared<platform::UIViewController>();
        host->loadViewIfNeeded();
        game->setRootViewController(host);
    }
    void TearDown() override {
        game->setRootViewController(nullptr);
        host.reset();
        LoginScreenFixture::TearDown();
    }

    // A picture of `size` points at scale 1, of one colour, as the bundle's file `name`.
    void writePicture(const std::string& name, platform::CGSize size, platform::UIColor colour) {
        auto picture = platform::UIGraphicsImageRenderer::make(size, 1);
        ASSERT_TRUE(picture);
        picture->makeContext()->fillRect(platform::CGRect{{0, 0}, size}, colour);
        writeBundleFile("VaVAV.bundle/" + name, picture->pngData());
    }

    // A cell made from its layout file and shown in the host's view at the width of the screen,
    // laid out as a table lays it out.
    template <typename T>
    std::shared_ptr<T> cellFromLayout(const char* className) {
        std::shared_ptr<T> cell = sdk::ViewFromXib<T>(className);
        EXPECT_TRUE(cell) << className;
        if (cell) {
            host->view()->addSubview(cell);
            cell->layoutIfNeeded();
        }
        return cell;
    }

    std::shared_ptr<platform::UIViewController> host;
};

}  // namespace velmo::test
