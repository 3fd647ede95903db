#pragma once
// The list screens over the user centre's fixture (the SDK's real bundle, its own loopback SDK
// server, the driver on the stepped clock, a signed-in player, a page hosted in a navigation
// controller), with the list classes registered, a host view for lone cells, and small stand-in
// pictures of one colour each for the images the tests look at.

#include <memory>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "app/icons/IconPainter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "sdk/usercenter/UserCentreFixture.h"
#include "sdk/usercenter/lists/ListScreens.h"

namespace velmo::test {

class ListScreenFixture : public UserCentreFixture {
protected:
    void SetUp() override {
        UserCentreFixture::SetUp();
        cellHost = std::make_shared<platform::UIViewController>();
        cellHost->loadViewIfNeeded();
        game->setRootViewController(cellHost);
    }
    void TearDown() override {
        game->setRootViewController(nullptr);
        cellHost.reset();
        UserCentreFixture::TearDown();
    }

    // A picture of `size` points at scale 1, of one colour, as the bundle's file `name`.
    void writePicture(const std::string& name, platform::CGSize size, platform::UIColor colour) {
        auto picture = platform::UIGraphicsImageRenderer::make(size, 1);
        ASSERT_TRUE(picture);
        picture->makeContext()->fillRect(platform::CGRect{{0, 0}, size}, colour);
        writeBundleFile("VaVAV.bundle/" + name, picture->pngData());
    }


    // The screen as the host composes it; what it shows passes the layout check.
    Picture screen() {
        EXPECT_EQ(ScreenDriver::layoutReport(""), "") << "the layout of the screen taken for a golden";
        Picture picture;
        std::string path = home / "screen.png";
        EXPECT_TRUE(driver.writePicture(path));
        EXPECT_TRUE(loadPNG(path, picture));
        return picture;
    }

    // A cell made from its layout file and shown in the host's view, laid out as a table lays it out.
    template <typename T>
    std::shared_ptr<T> cellFromLayout(const char* className) {
        std::shared_ptr<T> cell = sdk::ViewFromXib<T>(className);
        EXPECT_TRUE(cell) << className;
        if (cell) {
            cellHost->view()->addSubview(cell);
            cell->layoutIfNeeded();
        }
        return cell;
    }

    // A page of the user centre made by name, shown in a navigation controller, its first
    // request answered.
    template <typename T>
    std::shared_ptr<T> openPage(const char* name, sdk::PageArguments arguments = {}) {
        std::shared_ptr<platform::UIViewController> page = sdk::UserCentrePages::make(name, arguments, "test");
        EXPECT_TRUE(page) << name;
        if (!page)
            return nullptr;
        showInNavigation(page);
        driver.advance(0.1);
        return std::static_pointer_cast<T>(page);
    }

    // The journal's fields of a path's requests, each as {key: text}.
    std::vector<std::string> sentValues(const std::string& path, const std::string& key) const {
        std::vector<std::string> out;
        for (const platform::Value& entry : requestsTo(path)) {
            platform::Value value = field(entry, key);
            out.push_back(value.isNull() ? "<none>" : textOf(value));
        }
        return out;
    }

    std::shared_ptr<platform::UIViewController> cellHost;
};

}  // namespace velmo::test
